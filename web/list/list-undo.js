// What Undo brings back: the list before the last replacement (a file,
// Clear, Undo) or row button, with the crop the buttons acted on. A row
// button's or a replacement's Undo lasts through the change it made, and
// goes at the next; the one kept from before a reload goes at the first.
import { EditedList } from './edited-list.js';
export class ListUndo {
  // { list, current, lasting }, or { stored: true, ... } for the kept one;
  // null where there is nothing to undo.
  #undo = null;

  get offered() {
    return this.#undo !== null;
  }

  // `list` (the list itself, not a copy, where it is replaced whole) is
  // brought back with crop `current`.
  keep(list, current) {
    this.#undo = { list, current, lasting: true };
  }

  // The kept list from before a reload. Not lasting: no replacement follows
  // here to spend it, and the person's first edit is the last change,
  // which Undo must not take.
  keepStored() {
    this.#undo = { stored: true, list: null, current: -1, lasting: false };
  }

  forget() {
    this.#undo = null;
  }

  // A change is made: whether Undo is still offered.
  spend() {
    this.#undo = this.#undo?.lasting ? this.#undo : null;
    if (this.#undo) {
      this.#undo.lasting = false;
    }
    return this.#undo !== null;
  }

  // What to bring back, once: the list and its crop, or `stored` where it
  // is the kept one, to be read first.
  take() {
    const undo = this.#undo;
    this.#undo = null;
    return undo;
  }

  // The kept list of a stored Undo, read into it: whether it could be.
  async readStored(undo, kept) {
    const list = await kept.readUndo();
    if (list) {
      undo.list = new EditedList(list);
    }
    return Boolean(list);
  }
}
