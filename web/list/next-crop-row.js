// The row for the next crop: an empty row after the last crop, opened by
// Next or a kind tap on the last crop. It is no crop until something is
// typed in it or a kind is tapped there: until then it is not in the count,
// the cost, the file or a Download, and it goes as the keyboard leaves it.
// So a Next too many leaves no stray empty crop that holds the cost back.
export class NextCropRow {
  // Whether the row is shown.
  #open = false;

  get isOpen() {
    return this.#open;
  }

  open() {
    this.#open = true;
  }

  close() {
    this.#open = false;
  }

  // The rows' view of `list` (an EditedList) with the crop row buttons act
  // on (`current`): its crops with their worths (a CropWorths), and this row
  // after them if it is open, as the crop it would become shows
  // (EditedList.nextRow()), with no worth yet.
  rowsView(list, current, worths) {
    const count = list.count;
    const open = this.#open;
    return {
      count: count + (open ? 1 : 0),
      row: (/** @type {number} */ i) => (open && i === count ? list.nextRow() : list.row(i)),
      worth: (/** @type {number} */ i) => worths.of(list, i),
      current,
      next: open ? count : -1,
    };
  }
}
