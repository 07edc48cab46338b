// What the row buttons do to the list: Add a crop, Duplicate, Move up and
// down, Remove. Each is one change for Undo (list-history.js), said in the
// status line, with its crop the current one, in view.
import { amount } from './list-notice.js';

export class RowActions {
  // The components it acts through, each the one writer of its part.
  #history;
  #notice;
  #rows;
  #form;
  // The controller's: list() the list, loading() whether the kept list is
  // being read (no edit is taken then), current() the crop the buttons act
  // on, onChanged(current) told of a change, with the crop now current.
  #view;

  constructor({ history, notice, rows, form }, view) {
    this.#history = history;
    this.#notice = notice;
    this.#rows = rows;
    this.#form = form;
    this.#view = view;
  }

  // A crop at `at`, its size empty and its kind the one above's, with the
  // keyboard in its size.
  add(at) {
    if (this.#view.loading()) {
      return;
    }
    const step = { said: `Added crop ${amount(at + 1)}`, before: this.#view.current(), after: at };
    this.#view.onChanged(this.#history.make([['add', at]], step));
    this.#rows.focus(at);
  }

  duplicate(i) {
    if (!this.#view.loading()) {
      this.#edit(`Duplicated crop ${amount(i + 1)} as crop ${amount(i + 2)}.`, ['duplicate', i], () => i + 1);
    }
  }

  remove(i) {
    if (this.#view.loading()) {
      return;
    }
    const count = this.#view.list().count;
    if (this.#edit(`Removed crop ${amount(i + 1)}.`, ['remove', i], () => Math.min(i, count - 2)) < 0) {
      this.#form.focusAdd();
    }
  }

  // Swaps crop i with its neighbour.
  move(i, by) {
    const j = i + by;
    if (this.#view.loading() || j < 0 || j >= this.#view.list().count) {
      return;
    }
    this.#edit(
      `Moved crop ${amount(i + 1)} ${by < 0 ? 'up' : 'down'} to crop ${amount(j + 1)}.`,
      ['swap', i, j],
      () => j,
    );
    this.#form.keepMoving(by);
  }

  // A row button's edit, said, as a file or Clear is: the crop it acted on
  // may not be in view. Then crop `at()` is the current one, in view, and
  // the keyboard stays on the button (or the list), not in a field, where a
  // phone would raise its keyboard over the list for nothing typed. Gives
  // that crop (-1 for none).
  #edit(message, edit, at) {
    this.#notice.say(message);
    const step = { said: message.slice(0, -1), before: this.#view.current(), after: at };
    const current = this.#history.make([edit], step);
    this.#view.onChanged(current);
    if (current >= 0) {
      this.#rows.reveal(current);
    }
    return current;
  }
}
