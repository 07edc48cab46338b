// The list's own fields and buttons: the two rain values with why each is
// no value, the crop count, the row buttons, which name the crop they act
// on, and Go to crop. What they show is the list's, given to show(); what
// is typed or pressed goes to the list's handlers.
import { rainAdvice, rainProblem } from '../program/list-input.js';
import { amount, crops } from './list-notice.js';
import { selectOnTap } from './select-on-tap.js';

const RAIN_KEYS = ['pre', 'prepre'];

// The crop a Go to crop field's text names, 1 to `count`, or why it names none.
export function cropNumber(text, count) {
  const typed = text.replace(/[\s,]/g, '');
  const n = /^\d+$/.test(typed) ? Number(typed) : NaN;
  if (n >= 1 && n <= count) {
    return n;
  }
  return count === 0
    ? 'There are no crops yet to go to.'
    : `There is no crop ${text.trim() || 'of that number'}: the crops are 1 to ${amount(count)}.`;
}

export class ListForm {
  #document;
  // The rain fields by key, the crop count, and the buttons.
  #rain;
  #count;
  #buttons;
  // Go to crop, shown for a list longer than its box.
  #goTo;
  // What the rain fields last showed (showRain's view), shown again as one
  // is left.
  #shown = null;

  // `handlers` take what the person does: onRain(key, text), onRainDone()
  // (Enter or Next from the second rain value), onAdd(), onDuplicate(),
  // onMove(by), onRemove(), onClear() and onGoTo(text).
  constructor(document, handlers) {
    this.#document = document;
    const get = (id) => document.getElementById(id);
    this.#rain = Object.fromEntries(RAIN_KEYS.map((key) => [key, get(key)]));
    this.#count = get('crops-count');
    this.#buttons = {
      add: get('add-crop'),
      duplicate: get('duplicate-crop'),
      up: get('move-up'),
      down: get('move-down'),
      remove: get('remove-crop'),
      download: get('download-input'),
      share: get('share-list'),
      clear: get('clear-list'),
    };
    for (const key of RAIN_KEYS) {
      const field = this.#rain[key];
      field.addEventListener('input', () => handlers.onRain(key, field.value));
      field.addEventListener('blur', () => this.#shown && this.showRain(this.#shown, { outside: false }));
      selectOnTap(field);
    }
    // Enter (a phone's Next) goes on as it does from a crop: from the first
    // rain value to the second, selected to be typed over, and from there
    // on to the crops.
    this.#rain.pre.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        this.#rain.prepre.focus();
        this.#rain.prepre.select();
      }
    });
    this.#rain.prepre.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        handlers.onRainDone();
      }
    });
    const b = this.#buttons;
    b.add.addEventListener('click', () => handlers.onAdd());
    b.duplicate.addEventListener('click', () => handlers.onDuplicate());
    b.up.addEventListener('click', () => handlers.onMove(-1));
    b.down.addEventListener('click', () => handlers.onMove(1));
    b.remove.addEventListener('click', () => handlers.onRemove());
    b.clear.addEventListener('click', () => handlers.onClear());
    const goField = get('go-to-crop');
    this.#goTo = get('go-form');
    this.#goTo.addEventListener('submit', (event) => {
      event.preventDefault();
      handlers.onGoTo(goField.value);
    });
  }

  // A rain value typed while the kept list is read is put back.
  restoreRain(key, value) {
    this.#rain[key].value = value;
  }

  // The rain values, and why each is no value. `outside`: the list changed
  // other than through the field being typed in, so each field shows it.
  showRain(view, { outside }) {
    const { list, loading, typing } = view;
    this.#shown = view;
    for (const key of RAIN_KEYS) {
      const field = this.#rain[key];
      if ((outside || this.#document.activeElement !== field) && field.value !== list[key]) {
        field.value = list[key];
        // What WebKit's reset after the back-forward cache gives it back.
        field.defaultValue = list[key];
      }
      field.readOnly = loading && !typing;
      // An empty field being typed in is not wrong yet: it is once it is
      // left empty (blur shows the values again).
      const emptied = this.#document.activeElement === field && field.value === '';
      const problem = emptied ? null : rainProblem(list[key]);
      field.setAttribute('aria-invalid', problem ? 'true' : 'false');
      // A hint is said where nothing is wrong: the cost is still shown.
      this.#document.getElementById(`${key}-why`).textContent = emptied ? '' : (rainAdvice(list[key]) ?? '');
    }
  }

  // The crop count, and the buttons for the crop they act on (`current`).
  // `long`: the list is longer than its box shows at once, so Go to crop
  // is of use.
  showButtons({ list, current, loading, long }) {
    this.#goTo.hidden = !long;
    // The crop count the program is given: the rows' number.
    this.#count.textContent = loading
      ? 'Reading the kept list…'
      : list.count === 0
        ? 'No crops yet: add one.'
        : crops(list.count);
    const none = loading || current < 0 || current >= list.count;
    // The buttons name the crop they act on, marked on its row.
    const n = none ? '' : ` crop ${amount(current + 1)}`;
    const b = this.#buttons;
    // Add names where it adds: after the crop the buttons act on, or at the end.
    b.add.textContent = none ? 'Add a crop' : `Add a crop after${n}`;
    b.duplicate.textContent = `Duplicate${n}`;
    b.remove.textContent = `Remove${n}`;
    b.up.textContent = `Move${n} up`;
    b.down.textContent = `Move${n} down`;
    b.duplicate.disabled = none;
    b.remove.disabled = none;
    b.up.disabled = none || current === 0;
    b.down.disabled = none || current === list.count - 1;
    for (const button of [b.add, b.clear, b.download, b.share]) {
      button.disabled = loading;
    }
    const group = b.add.parentElement;
    group.setAttribute('aria-label', none ? 'The crop rows' : `Crop ${current + 1}`);
  }

  // With no crop left to act on, the keyboard goes to Add.
  focusAdd() {
    this.#buttons.add.focus();
  }

  // After a move, the keyboard stays on the button, to move the crop on,
  // while it can; at the list's end, on the one that moves it back.
  keepMoving(by) {
    const { up, down } = this.#buttons;
    if ((by < 0 ? up : down).disabled) {
      (by < 0 ? down : up).focus();
    }
  }
}
