// A tap (or a click) that brings the keyboard to a field holding a value
// selects the value, so that what is typed takes its place, as in a
// spreadsheet's cell: typing 5 over 2 gives 5, not 25. A tap in the field
// that holds the keyboard already places the caret, to correct a part.
// The selection is made as the tap ends: made as the field takes the focus,
// Chromium and WebKit put the caret back where the tap ended.

/** @param {HTMLInputElement} field */
export function selectOnTap(field) {
  let arriving = false;
  field.addEventListener('mousedown', () => {
    arriving = field.ownerDocument.activeElement !== field;
  });
  field.addEventListener('mouseup', (event) => {
    if (arriving && field.value !== '') {
      event.preventDefault();
      field.select();
    }
    arriving = false;
  });
}
