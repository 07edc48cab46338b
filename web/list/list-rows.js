// The crop list's rows on the page: only those in view (and a few beyond)
// are elements, reused as the list scrolls, so that a list of a million
// crops costs the page what a screenful does. A browser cannot make an
// element millions of pixels tall, so past SPACE_LIMIT the scroll bar's
// range stands for the list's in proportion.
import { selectOnTap } from './select-on-tap.js';

export const ROW_HEIGHT = 72;
const SPACE_LIMIT = 4_000_000;
const BEYOND = 4;

export class ListRows {
  // `view` gives what a row shows: view.count, view.row(i) as
  // { size, sizeWhy, kind, kindName, kindWhy, kindHint }, the fields' texts,
  // why each is no value (or null), the kind's name and what a kind that
  // may be a slip means (or null), and view.worth(i) as { plain, exact }
  // or null, the crop's worth; `events` the handlers for a
  // row's fields and taps, each called with the row's index,
  // onNextRowLeft() once the keyboard leaves the row for the next crop, and
  // onOverflow() once a box resized comes to hold the rows whole, or no
  // longer.
  constructor(document, box, events) {
    this.document = document;
    this.box = box;
    this.space = box.firstElementChild;
    this.events = events;
    // Row index to its element, for the rows in view.
    this.shown = new Map();
    this.spare = [];
    this.count = 0;
    this.queued = false;
    // What the rows show (render()'s view), kept to render again.
    this.view = null;
    // Past SPACE_LIMIT: how far the list's place is ahead of the scroll
    // bar's, and the scroll it was last worked out at.
    this.offset = 0;
    this.lastScroll = undefined;
    // Whether the rows were more than the box showed when last laid out.
    this.long = false;
    // Rows made so far, which number their elements' ids.
    this.made = 0;
    // Whether the rows are being laid out: the keyboard taken from a row
    // that goes out of view then is not the person leaving it.
    this.rendering = false;
    box.addEventListener('scroll', () => this.placeLater());
    new ResizeObserver(() => this.placeLater()).observe(box);
  }

  placeLater() {
    if (!this.queued) {
      this.queued = true;
      requestAnimationFrame(() => {
        this.queued = false;
        const long = this.long;
        this.render();
        // The box resized (a phone turned) can come to hold the list whole,
        // or no longer: what is offered for a long list follows.
        if (this.long !== long) {
          this.events.onOverflow();
        }
      });
    }
  }

  // Where the view is in the list's own pixels: the scroll position plus
  // `offset`. Where the list is taller than its element can be, a jump of the
  // scroll bar lands in proportion, but a small scroll (a wheel, a swipe, a
  // field brought into view by its focus) moves the rows by as much as it
  // scrolls, so that what is in view stays put under the finger. A small
  // scroll that comes within a screen of an end of the scroll bar while the
  // list is not that near its own end is carried back to where the scroll
  // bar stands for the list's place, so that small scrolls go on, row by row,
  // to the list's very ends rather than jump there.
  place() {
    const whole = this.count * ROW_HEIGHT;
    const view = this.box.clientHeight;
    const space = Math.min(whole, SPACE_LIMIT);
    const scrollTop = this.box.scrollTop;
    if (whole <= space || space <= 3 * view) {
      this.offset = 0;
    } else {
      const top = space - view;
      const end = whole - view;
      const moved = scrollTop - (this.lastScroll ?? 0);
      if (this.lastScroll === undefined || Math.abs(moved) > view) {
        this.offset = (scrollTop * end) / top - scrollTop;
      }
      this.offset = Math.min(Math.max(this.offset, 0), whole - space);
      const at = scrollTop + this.offset;
      if ((scrollTop < view && this.offset > 0) || (scrollTop > top - view && this.offset < whole - space)) {
        // Near the list's ends the scroll bar moves one to one with it; in
        // between it stands for the list's place, a screen from its ends.
        const near =
          at < view ? at : end - at < view ? top - (end - at) : Math.min(Math.max((at * top) / end, view), top - view);
        this.box.scrollTop = near;
        this.offset = at - this.box.scrollTop;
      }
    }
    this.lastScroll = this.box.scrollTop;
    return this.lastScroll + this.offset;
  }

  // Brings row i into view.
  reveal(i) {
    const view = this.box.clientHeight;
    const top = this.place();
    const at = i * ROW_HEIGHT;
    const wanted = at < top ? at : at + ROW_HEIGHT > top + view ? at + ROW_HEIGHT - view : null;
    if (wanted !== null) {
      const whole = this.count * ROW_HEIGHT;
      const space = Math.min(whole, SPACE_LIMIT);
      const scrollTop = whole > space && space > view ? (wanted * (space - view)) / (whole - view) : wanted;
      this.box.scrollTop = scrollTop;
      this.lastScroll = this.box.scrollTop;
      this.offset = Math.min(Math.max(wanted - this.lastScroll, 0), whole - space);
    }
    this.render();
  }

  // Whether the rows are more than the box shows at once.
  get overflows() {
    return this.long;
  }

  // The element of row i, if it is in the page.
  findRow(i) {
    return this.shown.get(i) ?? null;
  }

  // `outside`: the list was changed other than through its fields (a file,
  // Undo, Clear, the kept list), so every field shows it, the one holding
  // the keyboard too.
  render(view = this.view, { outside = false } = {}) {
    if (!view) {
      return;
    }
    this.view = view;
    this.rendering = true;
    try {
      this.layOut(view, outside);
    } finally {
      this.rendering = false;
    }
  }

  layOut(view, outside) {
    this.count = view.count;
    this.space.style.height = `${Math.min(this.count * ROW_HEIGHT, SPACE_LIMIT)}px`;
    this.long = this.count * ROW_HEIGHT > this.box.clientHeight;
    const top = this.place();
    const first = Math.max(0, Math.floor(top / ROW_HEIGHT) - BEYOND);
    const last = Math.min(this.count, Math.ceil((top + this.box.clientHeight) / ROW_HEIGHT) + BEYOND);
    for (const [i, row] of this.shown) {
      if (i < first || i >= last) {
        if (row.contains(this.document.activeElement)) {
          // The keyboard stays in the list rather than on a row reused for another crop.
          this.box.focus({ preventScroll: true });
        }
        this.shown.delete(i);
        row.hidden = true;
        this.spare.push(row);
      }
    }
    for (let i = first; i < last; ++i) {
      let row = this.shown.get(i);
      const isNew = !row;
      if (isNew) {
        row = this.spare.pop() ?? this.make();
        row.hidden = false;
        this.shown.set(i, row);
      }
      this.fill(row, i, view.row(i), isNew || outside);
      row.classList.toggle('current', i === view.current);
      row.classList.toggle('next-crop', i === view.next);
      row.style.transform = `translateY(${i * ROW_HEIGHT - this.offset}px)`;
    }
    this.order();
  }

  // The rows' elements in the crops' order, as Tab and a screen reader meet
  // them: a reused row is otherwise wherever it was made. The row holding
  // the keyboard is never moved (that would take the keyboard from it): the
  // others are put around it.
  order() {
    const rows = [...this.shown.keys()].sort((a, b) => a - b).map((i) => this.shown.get(i));
    const children = [...this.space.children].filter((row) => !row.hidden);
    if (rows.every((row, k) => children[k] === row)) {
      return;
    }
    const holding = rows.findIndex((row) => row.contains(this.document.activeElement));
    if (holding < 0) {
      this.space.prepend(...rows);
    } else {
      rows[holding].before(...rows.slice(0, holding));
      rows[holding].after(...rows.slice(holding + 1));
    }
  }

  make() {
    const row = this.document.createElement('div');
    row.className = 'crop';
    row.setAttribute('role', 'listitem');
    this.made += 1;
    // apple and banana by a tap; any other kind is typed in the letter
    // field, which takes a and b too. The taps are out of the Tab order,
    // which stays size, kind, next crop: from a keyboard the letter is the
    // quicker way.
    row.innerHTML =
      '<span class="number"></span><input class="size" type="text" inputmode="numeric" ' +
      'autocomplete="off" spellcheck="false" enterkeyhint="next">' +
      '<button class="choice" type="button" tabindex="-1" data-kind="a">apple</button>' +
      '<button class="choice" type="button" tabindex="-1" data-kind="b">banana</button>' +
      '<input class="kind" type="text" autocomplete="off" autocapitalize="off" spellcheck="false" enterkeyhint="next">' +
      `<span class="kind-name visually-hidden" id="crop-kind-${this.made}"></span><span class="why" id="crop-why-${this.made}"></span>` +
      `<span class="worth" id="crop-worth-${this.made}"></span>`;
    const index = () => Number(row.dataset.index);
    const size = row.querySelector('.size');
    const kind = row.querySelector('.kind');
    size.addEventListener('input', () => this.events.onSize(index(), size.value));
    kind.addEventListener('input', () => this.events.onKind(index(), kind.value));
    selectOnTap(size);
    // A kind is one letter: a new one typed replaces it.
    kind.addEventListener('focus', () => kind.select());
    const typing = () => row.contains(this.document.activeElement) && this.document.activeElement.tagName === 'INPUT';
    for (const choice of row.querySelectorAll('.choice')) {
      // A tap while the keyboard is in this crop's fields leaves it there,
      // rather than drop the phone's keyboard only to raise it again in
      // the next crop's size.
      choice.addEventListener('mousedown', (event) => {
        if (typing()) {
          event.preventDefault();
        }
      });
      choice.addEventListener('click', () => {
        const entering = typing();
        kind.value = choice.dataset.kind;
        this.events.onKind(index(), kind.value);
        this.events.onChosen(index(), entering);
      });
    }
    // A tap on the row but not on a field or a button (its number, the
    // space around them) chooses the crop for the row buttons, and raises
    // no phone keyboard.
    row.addEventListener('click', (event) => {
      if (!(event.target instanceof Element && event.target.closest('input, button'))) {
        this.events.onChoose(index());
      }
    });
    // The row for the next crop goes as the keyboard leaves it untyped in
    // (typed in, it is a crop).
    row.addEventListener('focusout', (event) => {
      const to = event.relatedTarget;
      if (!this.rendering && index() === this.view?.next && !(to instanceof Node && row.contains(to))) {
        this.events.onNextRowLeft();
      }
    });
    for (const field of [size, kind]) {
      field.addEventListener('focus', () => {
        this.events.onFocus(index());
        // Marked again: an empty field is not wrong while it is typed in.
        this.render();
      });
      field.addEventListener('blur', () => this.render());
      // Enter (a phone's Next) goes on from a size to its kind, and from a
      // kind to the next crop's size; the arrows up and down to the same
      // field of the crop above or below, as in a table.
      field.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          if (field === size) {
            kind.focus();
          } else {
            this.events.onEnter(index());
          }
        } else if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && !event.altKey) {
          const to = index() + (event.key === 'ArrowUp' ? -1 : 1);
          if (to >= 0 && to < this.count) {
            event.preventDefault();
            this.focus(to, field === size ? '.size' : '.kind');
          }
        }
      });
    }
    this.space.append(row);
    return row;
  }

  fill(row, i, shown, isNew) {
    const n = i + 1;
    row.dataset.index = i;
    row.setAttribute('aria-posinset', n);
    // The row for the next crop is no crop yet.
    row.setAttribute('aria-setsize', this.view.next >= 0 ? this.count - 1 : this.count);
    const [number, size, kind, name, why, worth] = ['.number', '.size', '.kind', '.kind-name', '.why', '.worth'].map(
      (s) => row.querySelector(s),
    );
    number.textContent = n;
    size.setAttribute('aria-label', `Size of crop ${n}`);
    kind.setAttribute('aria-label', `Kind of crop ${n}`);
    for (const choice of row.querySelectorAll('.choice')) {
      choice.setAttribute('aria-label', `Crop ${n}: ${choice.textContent}`);
      choice.setAttribute('aria-pressed', shown.kind === choice.dataset.kind ? 'true' : 'false');
    }
    const active = this.document.activeElement;
    // What is being typed stays as typed (the list may write a value
    // otherwise: 07 as 7), unless the list was changed from elsewhere.
    for (const [field, text] of [
      [size, shown.size],
      [kind, shown.kind],
    ]) {
      if ((isNew || active !== field) && field.value !== text) {
        field.value = text;
        // What WebKit's reset after the back-forward cache gives it back.
        field.defaultValue = text;
      }
    }
    name.textContent = shown.kindName;
    // An empty field being typed in is not wrong yet: it is once it is
    // left empty (blur renders the rows again).
    const wrong = (field, because) => (because && !(field === active && field.value === '') ? because : null);
    const sizeWhy = wrong(size, shown.sizeWhy);
    const kindWhy = wrong(kind, shown.kindWhy);
    size.setAttribute('aria-invalid', sizeWhy ? 'true' : 'false');
    kind.setAttribute('aria-invalid', kindWhy ? 'true' : 'false');
    // A hint is said where nothing is wrong: the cost is still shown.
    why.textContent = sizeWhy
      ? `Size: ${sizeWhy}.`
      : kindWhy
        ? `Kind: ${kindWhy}.`
        : shown.kindHint
          ? `Kind: ${shown.kindHint}.`
          : '';
    // The worth where the line says nothing else: a crop that has one has
    // no field without a value.
    const worthOf = why.textContent ? null : this.view.worth(i);
    worth.textContent = worthOf ? `worth ${worthOf.plain}` : '';
    worth.title = worthOf ? `worth ${worthOf.exact} in full` : '';
    size.setAttribute('aria-describedby', `${why.id} ${worth.id}`);
    kind.setAttribute('aria-describedby', `${name.id} ${why.id} ${worth.id}`);
  }

  // Focuses a field of row i, bringing it into view.
  // The field of a row that holds the keyboard, if any.
  typingField() {
    const active = this.document.activeElement;
    return active?.tagName === 'INPUT' && this.box.contains(active) ? active : null;
  }

  // The keyboard back in the same field (`typing`, a size or a kind) of crop
  // i, where it was in it, or in the list where the crop is gone (-1).
  refocus(typing, i) {
    if (i < 0) {
      this.box.focus({ preventScroll: true });
      return;
    }
    const { selectionStart, selectionEnd } = typing;
    this.focus(i, typing.classList.contains('kind') ? '.kind' : '.size');
    this.document.activeElement.setSelectionRange?.(selectionStart, selectionEnd);
  }

  // The keyboard in the list itself, with crop i (if any) in view.
  focusList(i) {
    if (i >= 0) {
      this.reveal(i);
    }
    this.box.focus({ preventScroll: true });
  }

  // Crop i in view with the keyboard in its size, all of it selected: a
  // size typed there replaces the one it had, as a kind's does.
  selectSize(i) {
    this.focus(i);
    this.findRow(i)?.querySelector('.size').select();
  }

  focus(i, field = '.size') {
    this.reveal(i);
    this.findRow(i)?.querySelector(field)?.focus();
  }
}
