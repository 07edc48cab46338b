// The crop list's rows on the page: only those in view (and a few beyond)
// are elements, reused as the list scrolls, so that a list of a million
// crops costs the page what a screenful does. A browser cannot make an
// element millions of pixels tall, so past SPACE_LIMIT the scroll bar's
// range stands for the list's in proportion.
export const ROW_HEIGHT = 72;
const SPACE_LIMIT = 4_000_000;
const BEYOND = 4;

export class ListRows {
  // `view` gives what a row shows: view.count, view.row(i) as
  // { size, sizeWhy, kind, kindName, kindWhy }, the fields' texts, why each
  // is no value (or null) and the kind's name; `events` the handlers for a
  // row's fields, each called with the row's index.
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
    box.addEventListener('scroll', () => this.later());
    new ResizeObserver(() => this.later()).observe(box);
  }

  later() {
    if (!this.queued) {
      this.queued = true;
      requestAnimationFrame(() => {
        this.queued = false;
        this.render();
      });
    }
  }

  // The scroll position, in the list's own pixels, of a scroll bar's.
  scale() {
    const whole = this.count * ROW_HEIGHT;
    const view = this.box.clientHeight;
    const space = Math.min(whole, SPACE_LIMIT);
    return whole > space && space > view ? (whole - view) / (space - view) : 1;
  }

  // Brings row i into view.
  reveal(i) {
    const view = this.box.clientHeight;
    const scale = this.scale();
    const top = this.box.scrollTop * scale;
    const at = i * ROW_HEIGHT;
    if (at < top) {
      this.box.scrollTop = at / scale;
    } else if (at + ROW_HEIGHT > top + view) {
      this.box.scrollTop = (at + ROW_HEIGHT - view) / scale;
    }
    this.render();
  }

  // The element of row i, if it is in the page.
  element(i) {
    return this.shown.get(i) ?? null;
  }

  render(view = this.view) {
    if (!view) {
      return;
    }
    this.view = view;
    this.count = view.count;
    const space = Math.min(this.count * ROW_HEIGHT, SPACE_LIMIT);
    this.space.style.height = `${space}px`;
    const scale = this.scale();
    const scrollTop = this.box.scrollTop;
    const top = scrollTop * scale;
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
      const fresh = !row;
      if (fresh) {
        row = this.spare.pop() ?? this.make();
        row.hidden = false;
        this.shown.set(i, row);
      }
      this.fill(row, i, view.row(i), fresh);
      // Placed in the list's pixels, less the part of them scrolled past.
      row.style.transform = `translateY(${scrollTop + i * ROW_HEIGHT - top}px)`;
    }
  }

  make() {
    const row = this.document.createElement('div');
    row.className = 'crop';
    row.setAttribute('role', 'listitem');
    this.made = (this.made ?? 0) + 1;
    row.innerHTML = '<span class="number"></span><input class="size" type="text" inputmode="numeric" ' +
      'autocomplete="off" spellcheck="false" enterkeyhint="next"><input class="kind" type="text" ' +
      'autocomplete="off" autocapitalize="off" spellcheck="false" enterkeyhint="next">' +
      `<span class="kind-name" id="crop-kind-${this.made}"></span><span class="why" id="crop-why-${this.made}"></span>`;
    const index = () => Number(row.dataset.index);
    const [, size, kind] = row.children;
    size.addEventListener('input', () => this.events.size(index(), size.value));
    kind.addEventListener('input', () => this.events.kind(index(), kind.value));
    // A kind is one letter: a new one typed replaces it.
    kind.addEventListener('focus', () => kind.select());
    for (const field of [size, kind]) {
      field.addEventListener('focus', () => this.events.focus(index()));
      field.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          this.events.enter(index());
        }
      });
    }
    this.space.append(row);
    return row;
  }

  fill(row, i, shown, fresh) {
    const n = i + 1;
    row.dataset.index = i;
    row.setAttribute('aria-posinset', n);
    row.setAttribute('aria-setsize', this.count);
    const [number, size, kind, name, why] = row.children;
    number.textContent = n;
    size.setAttribute('aria-label', `Size of crop ${n}`);
    kind.setAttribute('aria-label', `Kind of crop ${n}`);
    const active = this.document.activeElement;
    // What is being typed stays as typed.
    if (fresh || active !== size) {
      size.value = shown.size;
    }
    if (fresh || active !== kind) {
      kind.value = shown.kind;
    }
    name.textContent = shown.kindName;
    size.setAttribute('aria-invalid', shown.sizeWhy ? 'true' : 'false');
    kind.setAttribute('aria-invalid', shown.kindWhy ? 'true' : 'false');
    why.textContent = shown.sizeWhy ? `Size: ${shown.sizeWhy}.` : shown.kindWhy ? `Kind: ${shown.kindWhy}.` : '';
    size.setAttribute('aria-describedby', why.id);
    kind.setAttribute('aria-describedby', `${name.id} ${why.id}`);
  }

  // Focuses a field of row i, bringing it into view.
  focus(i, field = '.size') {
    this.reveal(i);
    this.element(i)?.querySelector(field)?.focus();
  }
}
