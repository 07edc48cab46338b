// The crop list as it is being edited: the rain values as typed, the crops
// as numbers (`count` of them, in arrays with room to grow, 5 bytes a crop
// whatever their number), and the text of any crop field that holds no value
// yet, kept as typed until it is one. Its edits keep the crops in the order
// given: the program adds them in that order, rounding as it goes.
import { kindName, kindProblem, rainProblem, readSize } from '../program/list-input.js';

const ROOM = 64;
const KIND_HINTS = new Map([
  [0x41, 'A is another kind: apple is a'],
  [0x42, 'B is another kind: banana is b'],
]);

function grow(target, source) {
  target.set(source.subarray(0, Math.min(source.length, target.length)));
  return target;
}

export class EditedList {
  // `kept` is a list as list-input.js has it, with `drafts` as [key, text]
  // pairs, or nothing for an empty list. Its arrays become the list's own:
  // a million crops are not copied again.
  constructor(kept = null) {
    this.pre = kept?.pre ?? '';
    this.prepre = kept?.prepre ?? '';
    this.count = kept?.count ?? 0;
    this.sizes = kept?.sizes ?? new Int32Array(ROOM);
    this.kinds = kept?.kinds ?? new Uint8Array(ROOM);
    // "size 16", "kind 16": the text of crop 17's field.
    this.drafts = new Map(kept?.drafts ?? []);
  }

  // What crop i's fields show: their texts, why each is no value (or
  // null), the kind's name, and a hint where a kind is one the person may
  // not mean (A for apple: the program takes only a).
  row(i) {
    const sizeDraft = this.drafts.get(`size ${i}`);
    const kindDraft = this.drafts.get(`kind ${i}`);
    const kind = this.kinds[i];
    return {
      size: sizeDraft ?? String(this.sizes[i]),
      sizeWhy: sizeDraft === undefined ? null : readSize(sizeDraft).why,
      kind: kindDraft ?? String.fromCharCode(kind),
      kindName: kindDraft === undefined ? kindName(kind) : '',
      kindWhy: kindDraft === undefined ? null : kindProblem(kindDraft),
      kindHint: kindDraft === undefined ? (KIND_HINTS.get(kind) ?? null) : null,
    };
  }

  // The row of a crop added after the last (add()), before it is added: its
  // size empty, its kind the one above's, and nothing said wrong in it.
  nextRow() {
    const above = this.count - 1;
    const kind = above < 0 ? 0x61 : this.kinds[above];
    const kindDraft = above < 0 ? '' : this.drafts.get(`kind ${above}`);
    return {
      size: '',
      sizeWhy: null,
      kind: kindDraft ?? String.fromCharCode(kind),
      kindName: kindDraft === undefined ? kindName(kind) : '',
      kindWhy: null,
      kindHint: null,
    };
  }

  // The first field that holds no value, and why, or null.
  waitingFor() {
    for (const key of ['pre', 'prepre']) {
      const why = rainProblem(this[key]);
      if (why) {
        return `the rain value ${key} (${why})`;
      }
    }
    let first = null;
    for (const [key, text] of this.drafts) {
      const [field, at] = key.split(' ');
      const i = Number(at);
      if (!first || i < first.i) {
        first = { i, field, text };
      }
    }
    if (!first) {
      return null;
    }
    const why = first.field === 'size' ? readSize(first.text).why : kindProblem(first.text);
    return `crop ${first.i + 1}'s ${first.field} (${why})`;
  }

  // The values, copied at their own length, to hand to a worker.
  values() {
    return {
      pre: this.pre,
      prepre: this.prepre,
      count: this.count,
      sizes: this.sizes.slice(0, this.count),
      kinds: this.kinds.slice(0, this.count),
    };
  }

  // The whole list as the store keeps it: views of its own arrays, which
  // the store copies as it writes.
  forStore() {
    return {
      pre: this.pre,
      prepre: this.prepre,
      count: this.count,
      drafts: [...this.drafts],
      sizes: this.sizes.subarray(0, this.count),
      kinds: this.kinds.subarray(0, this.count),
    };
  }

  // An edit as the store's journal has it: a field's text (['pre', text],
  // ['size', i, text]) or a row button's (['remove', i], ['swap', i, j]).
  // One that does not fit this list (a journal from another release, or
  // damaged) is passed over: false.
  /** @param {any[]} edit */
  apply([what, ...args]) {
    const crop = (i, end = this.count) => Number.isInteger(i) && i >= 0 && i < end;
    const text = (t) => typeof t === 'string';
    if ((what === 'pre' || what === 'prepre') && text(args[0])) {
      this[what] = args[0];
    } else if (what === 'size' && crop(args[0]) && text(args[1])) {
      this.setSize(args[0], args[1]);
    } else if (what === 'kind' && crop(args[0]) && text(args[1])) {
      this.setKind(args[0], args[1]);
    } else if (what === 'insertBlank' && crop(args[0], this.count + 1)) {
      this.insertBlank(args[0]);
    } else if (what === 'add' && crop(args[0], this.count + 1)) {
      this.add(args[0]);
    } else if (what === 'duplicate' && crop(args[0])) {
      this.duplicate(args[0]);
    } else if (what === 'remove' && crop(args[0])) {
      this.remove(args[0]);
    } else if (what === 'swap' && crop(args[0]) && crop(args[1])) {
      this.swap(args[0], args[1]);
    } else if ((what === 'put' || what === 'insert') && crop(args[0], this.count + (what === 'insert' ? 1 : 0))) {
      const [i, size, kind, drafts] = args;
      if (!wholeCrop(size, kind, drafts)) {
        return false;
      }
      if (what === 'insert') {
        this.insert(i, size, kind, drafts);
      } else {
        this.put(i, size, kind, drafts);
      }
    } else {
      return false;
    }
    return true;
  }

  // The edits that take `edit` back, made on the list as it is before it.
  // A crop's fields come back as they were, values and texts alike (put,
  // insert): a kind no letter can retype, from a file, too.
  /** @param {any[]} edit */
  inverseOf([what, at, to]) {
    if (what === 'pre' || what === 'prepre') {
      return [[what, this[what]]];
    }
    if (what === 'size' || what === 'kind' || what === 'put') {
      return [['put', at, ...this.cropAt(at)]];
    }
    if (what === 'remove') {
      return [['insert', at, ...this.cropAt(at)]];
    }
    if (what === 'duplicate') {
      return [['remove', at + 1]];
    }
    if (what === 'swap') {
      return [['swap', at, to]];
    }
    // add, insertBlank, insert
    return [['remove', at]];
  }

  // Crop i whole: its size and kind, and its fields' texts that hold no value.
  cropAt(i) {
    const drafts = ['size', 'kind']
      .filter((field) => this.drafts.has(`${field} ${i}`))
      .map((field) => [field, this.drafts.get(`${field} ${i}`)]);
    return [this.sizes[i], this.kinds[i], drafts];
  }

  // Crop i made as cropAt() gave it.
  put(i, size, kind, drafts) {
    this.sizes[i] = size;
    this.kinds[i] = kind;
    for (const field of ['size', 'kind']) {
      this.drafts.delete(`${field} ${i}`);
    }
    for (const [field, text] of drafts) {
      this.drafts.set(`${field} ${i}`, text);
    }
  }

  // Another tab's edits, in its order: where crop i is after them
  // (placeAfter), or -1 where they removed it.
  applyFollowing(edits, i) {
    for (const edit of edits) {
      if (this.apply(edit)) {
        i = placeAfter(i, edit);
      }
    }
    return i;
  }

  setSize(i, text) {
    const read = readSize(text);
    if (read.why) {
      this.drafts.set(`size ${i}`, text);
    } else {
      this.drafts.delete(`size ${i}`);
      this.sizes[i] = read.size;
    }
  }

  setKind(i, text) {
    if (kindProblem(text)) {
      this.drafts.set(`kind ${i}`, text);
    } else {
      this.drafts.delete(`kind ${i}`);
      this.kinds[i] = text.charCodeAt(0);
    }
  }

  // Moves the drafts of crops from `from` on by `by` (dropping those of
  // crop `gone`, if given).
  shiftDrafts(from, by, gone = -1) {
    const moved = new Map();
    for (const [key, text] of this.drafts) {
      const [field, at] = key.split(' ');
      const i = Number(at);
      if (i < from) {
        moved.set(key, text);
      } else if (i !== gone) {
        moved.set(`${field} ${i + by}`, text);
      }
    }
    this.drafts = moved;
  }

  // A new crop at `at`, with its fields' texts where they hold no value
  // (`drafts`, [field, text] pairs).
  insert(at, size, kind, drafts = []) {
    if (this.count >= this.sizes.length || this.count >= this.kinds.length) {
      const room = Math.max(ROOM, this.count * 2);
      this.sizes = grow(new Int32Array(room), this.sizes);
      this.kinds = grow(new Uint8Array(room), this.kinds);
    }
    this.sizes.copyWithin(at + 1, at, this.count);
    this.kinds.copyWithin(at + 1, at, this.count);
    this.sizes[at] = size;
    this.kinds[at] = kind;
    this.count += 1;
    this.shiftDrafts(at, 1);
    for (const [field, text] of drafts) {
      this.drafts.set(`${field} ${at}`, text);
    }
  }

  // A crop with both fields empty, waiting for them (the edit of an
  // earlier release's Add, still read from its journal).
  insertBlank(at) {
    this.insert(at, 0, 0x61, [
      ['size', ''],
      ['kind', ''],
    ]);
  }

  // A crop waiting for its size, of the kind of the crop above it (as its
  // field shows it, a text that is no kind yet too): a list's kinds mostly
  // run on. The first crop of a list waits for its kind: none is assumed.
  add(at) {
    if (at === 0) {
      this.insertBlank(at);
      return;
    }
    const draft = this.drafts.get(`kind ${at - 1}`);
    this.insert(
      at,
      0,
      this.kinds[at - 1],
      draft === undefined
        ? [['size', '']]
        : [
            ['size', ''],
            ['kind', draft],
          ],
    );
  }

  duplicate(i) {
    this.insert(i + 1, ...this.cropAt(i));
  }

  remove(i) {
    this.sizes.copyWithin(i, i + 1, this.count);
    this.kinds.copyWithin(i, i + 1, this.count);
    this.count -= 1;
    this.shiftDrafts(i, -1, i);
  }

  // Swaps crop i with crop j.
  swap(i, j) {
    [this.sizes[i], this.sizes[j]] = [this.sizes[j], this.sizes[i]];
    [this.kinds[i], this.kinds[j]] = [this.kinds[j], this.kinds[i]];
    for (const field of ['size', 'kind']) {
      const a = this.drafts.get(`${field} ${i}`);
      const b = this.drafts.get(`${field} ${j}`);
      this.drafts.delete(`${field} ${i}`);
      this.drafts.delete(`${field} ${j}`);
      if (a !== undefined) {
        this.drafts.set(`${field} ${j}`, a);
      }
      if (b !== undefined) {
        this.drafts.set(`${field} ${i}`, b);
      }
    }
  }
}

// A crop as put() and insert() take it: an int32 size, a byte kind, and
// [field, text] pairs for the fields that hold no value.
function wholeCrop(size, kind, drafts) {
  return (
    Number.isInteger(size) &&
    size === (size | 0) &&
    Number.isInteger(kind) &&
    kind >= 0 &&
    kind < 256 &&
    Array.isArray(drafts) &&
    drafts.every(
      (pair) => Array.isArray(pair) && (pair[0] === 'size' || pair[0] === 'kind') && typeof pair[1] === 'string',
    )
  );
}

// Where crop i is once `edit` is made (as apply() makes it), or -1 where
// the edit removed it: another tab's edits move what this tab's keyboard
// and row buttons act on with its crop.
export function placeAfter(i, [what, at, to]) {
  if (i < 0) {
    return i;
  }
  if (what === 'add' || what === 'insertBlank' || what === 'insert') {
    return at <= i ? i + 1 : i;
  }
  if (what === 'duplicate') {
    return at < i ? i + 1 : i;
  }
  if (what === 'remove') {
    return at === i ? -1 : at < i ? i - 1 : i;
  }
  if (what === 'swap') {
    return i === at ? to : i === to ? at : i;
  }
  return i;
}
