// What Undo and Redo go through: the list's changes, the last first, up to
// STEPS of them. A change is edits, with the edits that take them back
// (EditedList.inverseOf()), or a replacement of the whole list (a file,
// Clear), which holds the other list. Keys typed in one field, one after
// another, are one change.
//
// The history is kept beside the list (KeptList.keepHistory()), for the
// state of the list it was made on: a reload, and every other tab showing
// that list, take it up (adopt()), so Undo there goes on where this tab left
// off. Of the replacements, only the last one made, undone or redone can be
// kept: the store holds that one's other list (its Undo copy), and the
// changes before any other replacement are not kept.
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
 * @property {EditedList | null} [list] a replacement's other list, where it is read
 * @property {boolean} [stored] a replacement whose other list is the store's Undo copy
 * @property {string | null} [typing] the field typed in, while it still is
 */

// A change as kept, or null where it cannot be: a replacement whose other
// list the store does not hold.
function keptStep(step, stored) {
  const { said, before, after, undo, redo } = step;
  if (step.list || step.stored) {
    return step === stored ? { said, before, after, stored: true } : null;
  }
  return { said, before, after, undo, redo };
}

// The kept changes of a stack, from its top down to the first that cannot be kept.
function keptStack(steps, stored) {
  const kept = [];
  for (let i = steps.length - 1; i >= 0; --i) {
    const step = keptStep(steps[i], stored);
    if (!step) {
      break;
    }
    kept.unshift(step);
  }
  return kept;
}

const isStep = (step) =>
  step &&
  typeof step.said === 'string' &&
  Number.isInteger(step.before) &&
  Number.isInteger(step.after) &&
  (step.stored === true || (Array.isArray(step.undo) && Array.isArray(step.redo)));

export class ListHistory {
  // Changes made, the last at the end, and those undone, the last undone
  // at the end.
  /** @type {Step[]} */
  #done = [];
  /** @type {Step[]} */
  #undone = [];
  // The replacement whose other list is the store's Undo copy, if any.
  /** @type {Step | null} */
  #stored = null;
  // What the line says after an Undo or Redo, until the next change.
  #travelled = '';
  // Whether the last Undo found the list kept for it gone.
  lost = false;
  // The list's own: edit(e) makes an edit and keeps it, list() is the list,
  // swap(list) puts a list in its place, gives the one it replaced, and
  // resolves once both are kept; keep(data) keeps the history.
  #edit;
  #list;
  #swap;
  #keep;

  constructor({ edit, list, swap, keep }) {
    this.#edit = edit;
    this.#list = list;
    this.#swap = swap;
    this.#keep = keep;
  }

  get canUndo() {
    return this.#done.length > 0;
  }

  get canRedo() {
    return this.#undone.length > 0;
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

  // A change made. `typing`, the field's key ("size 3", "pre"), where it is
  // keys typed in it: the next keys in the same field join it, until seal().
  record(step) {
    this.#travelled = '';
    const top = this.#done.at(-1);
    if (step.typing && top?.typing === step.typing && this.#undone.length === 0) {
      // The field's last text is what Redo makes again.
      top.redo = [...top.redo.slice(0, -1), step.redo.at(-1)];
      top.after = step.after;
    } else {
      this.#undone = [];
      this.#done.push(step);
      this.#trim();
    }
    this.#save();
  }

  // A replacement of the whole list, `list` the one it replaced, whose
  // store holds that list once `keeping` resolves: then the history is kept
  // for the new list.
  recordReplaced(said, list, before, keeping) {
    const step = { said, list, before, after: -1, typing: null };
    this.#stored = step;
    this.record(step);
    keeping.then(() => this.#save());
  }

  // The list kept from before the last replacement, after a reload where
  // no history was kept for the list.
  recordStored(said) {
    this.#stored = { said, list: null, stored: true, before: -1, after: -1, typing: null };
    this.#done = [this.#stored];
    this.#undone = [];
  }

  // The history kept for the list as it now is (KeptList.readHistory()),
  // in place of this one: whether there was one.
  adopt(kept) {
    if (!kept || !Array.isArray(kept.done) || !Array.isArray(kept.undone)) {
      return false;
    }
    const steps = (stack) =>
      stack.filter(isStep).map((step) => ({ ...step, list: null, stored: step.stored === true, typing: null }));
    this.#done = steps(kept.done);
    this.#undone = steps(kept.undone);
    this.#stored = [...this.#done, ...this.#undone].find((step) => step.stored) ?? null;
    this.#travelled = typeof kept.said === 'string' ? kept.said : '';
    return true;
  }

  // The keys typed next start a change of their own.
  seal() {
    const top = this.#done.at(-1);
    if (top) {
      top.typing = null;
    }
  }

  // No more to undo or redo here: another tab changed the list, or it was
  // read again. Not kept: the history kept is another tab's, or none.
  forget() {
    this.#done = [];
    this.#undone = [];
    this.#stored = null;
    this.#travelled = '';
  }

  // The change to take back, moved to those undone; null where there is none.
  #takeUndo() {
    const step = this.#done.pop() ?? null;
    if (step) {
      step.typing = null;
      this.#undone.push(step);
    }
    return step;
  }

  #takeRedo() {
    const step = this.#undone.pop() ?? null;
    if (step) {
      this.#done.push(step);
    }
    return step;
  }

  // Undo (`back`) or Redo of the last change, made: the change, or null
  // where there was none, or its list could not be read (`lost`, and the
  // history is gone).
  async travel(back, kept) {
    const step = back ? this.#takeUndo() : this.#takeRedo();
    this.lost = false;
    if (step?.stored && !step.list) {
      const list = await kept.readUndo();
      if (!list) {
        this.forget();
        this.#save();
        this.lost = true;
        return null;
      }
      step.list = new EditedList(list);
    }
    let keeping = Promise.resolve();
    if (step?.list) {
      const other = this.#swap(step.list);
      step.list = other.list;
      keeping = other.kept;
      this.#stored = step;
    } else if (step) {
      (back ? step.undo : step.redo).forEach((edit) => this.#edit(edit));
    }
    if (step) {
      this.#travelled = `${back ? 'Undone' : 'Redone'}: ${step.said[0].toLowerCase()}${step.said.slice(1)}.`;
      this.#save();
      keeping.then(() => this.#save());
    }
    return step;
  }

  #save() {
    const stored = this.#stored;
    this.#keep({ done: keptStack(this.#done, stored), undone: keptStack(this.#undone, stored), said: this.#travelled });
  }

  // At most STEPS changes and LISTS whole lists: the oldest go first.
  #trim() {
    const lists = () => this.#done.filter((step) => step.list).length;
    while (this.#done.length > STEPS || lists() > LISTS) {
      this.#done.shift();
    }
  }
}
