// What Undo and Redo go through: the list's changes, the last first, up to
// STEPS of them. A change is edits, with the edits that take them back
// (EditedList.inverseOf()), or a replacement of the whole list (a file,
// Clear), which holds the other list. Keys typed in one field, one after
// another, are one change. The list kept from before a reload's last
// replacement is the one change a reload leaves, to be read when undone.
import { EditedList } from './edited-list.js';

export const STEPS = 100;
// Whole lists held at most: a million crops are 5 MB each.
const LISTS = 8;

/**
 * @typedef {object} Step
 * @property {string} said what the change was ("Removed crop 7")
 * @property {number} before the crop the row buttons acted on before it
 * @property {number} after and after it
 * @property {any[][]} [undo] the edits that take it back
 * @property {any[][]} [redo] the edits that make it
 * @property {EditedList | null} [list] a replacement's other list
 * @property {boolean} [stored] the other list is the one kept in the browser
 * @property {string | null} [typing] the field typed in, while it still is
 */

export class ListHistory {
  // Changes made, the last at the end, and those undone, the last undone
  // at the end.
  /** @type {Step[]} */
  #done = [];
  /** @type {Step[]} */
  #undone = [];
  // What the line says after an Undo or Redo, until the next change.
  #travelled = '';
  // Whether the last Undo found the list kept for it gone.
  lost = false;
  // The list's own: edit(e) makes an edit and keeps it, list() is the list,
  // swap(list) puts a list in its place and gives the one it replaced.
  #edit;
  #list;
  #swap;

  constructor({ edit, list, swap }) {
    this.#edit = edit;
    this.#list = list;
    this.#swap = swap;
  }

  // The line's words: the last change, or the last Undo or Redo.
  get said() {
    const last = this.#done.at(-1);
    return this.#travelled || (last ? `${last.said}.` : '');
  }

  // Edits made as one change (`step` says it: record(); its `after` may be
  // a function, asked once they are made): the crop the buttons act on after.
  make(edits, step) {
    const undo = [];
    for (const each of edits) {
      undo.unshift(...this.#list().inverseOf(each));
      this.#edit(each);
    }
    const after = typeof step.after === 'function' ? step.after() : step.after;
    this.record({ ...step, after, undo, redo: edits });
    return after;
  }

  // Keys typed (`edits`, ending with the field's: ['size', 2, '7'],
  // ['pre', '5']), made as a change, which the next keys in that field join.
  typed(edits, before, after) {
    const [field, at] = edits.at(-1);
    const crop = typeof at === 'number';
    this.make(edits, {
      said: crop ? `Typed in crop ${(at + 1).toLocaleString('en')}'s ${field}` : `Typed in the rain value ${field}`,
      before,
      after,
      typing: crop ? `${field} ${at}` : field,
    });
  }

  // Undo (`back`) or Redo of the last change, made: the change, or null
  // where there was none, or its list could not be read (`stored`, and the
  // history is gone).
  async travel(back, kept) {
    const step = back ? this.takeUndo() : this.takeRedo();
    this.lost = false;
    if (step?.stored && !(await this.readStored(step, kept))) {
      this.forget();
      this.lost = true;
      return null;
    }
    if (step?.list) {
      step.list = this.#swap(step.list);
    } else if (step) {
      (back ? step.undo : step.redo).forEach((edit) => this.#edit(edit));
    }
    if (step) {
      this.#travelled = `${back ? 'Undone' : 'Redone'}: ${step.said[0].toLowerCase()}${step.said.slice(1)}.`;
    }
    return step;
  }

  get canUndo() {
    return this.#done.length > 0;
  }

  get canRedo() {
    return this.#undone.length > 0;
  }

  // Edits made as one change. `typing`, the field's key ("size 3", "pre"),
  // where they are keys typed in it: the next keys in the same field join
  // this change, until seal().
  record(step) {
    this.#travelled = '';
    const top = this.#done.at(-1);
    if (step.typing && top?.typing === step.typing && this.#undone.length === 0) {
      // The field's last text is what Redo makes again.
      top.redo = [...top.redo.slice(0, -1), step.redo.at(-1)];
      top.after = step.after;
      return;
    }
    this.#undone = [];
    this.#done.push(step);
    this.#trim();
  }

  // A replacement of the whole list: `list` is the one it replaced.
  recordReplaced(said, list, before) {
    this.record({ said, list, before, after: -1, typing: null });
  }

  // The list kept from before the last replacement, after a reload.
  recordStored(said) {
    this.#done = [{ said, list: null, stored: true, before: -1, after: -1, typing: null }];
    this.#undone = [];
  }

  // The keys typed next start a change of their own.
  seal() {
    const top = this.#done.at(-1);
    if (top) {
      top.typing = null;
    }
  }

  forget() {
    this.#done = [];
    this.#undone = [];
    this.#travelled = '';
  }

  // The change to take back, moved to those undone; null where there is none.
  takeUndo() {
    const step = this.#done.pop() ?? null;
    if (step) {
      step.typing = null;
      this.#undone.push(step);
    }
    return step;
  }

  takeRedo() {
    const step = this.#undone.pop() ?? null;
    if (step) {
      this.#done.push(step);
    }
    return step;
  }

  // A stored list read into its change: whether it could be.
  async readStored(step, kept) {
    const list = await kept.readUndo();
    if (list) {
      step.list = new EditedList(list);
      step.stored = false;
    }
    return Boolean(list);
  }

  // At most STEPS changes and LISTS whole lists: the oldest go first.
  #trim() {
    const lists = () => this.#done.filter((step) => step.list).length;
    while (this.#done.length > STEPS || lists() > LISTS) {
      this.#done.shift();
    }
  }
}
