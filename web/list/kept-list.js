// The list kept in this browser (list-store.js), as the crop list uses it:
// read with the edits made since, or the example where none is kept, and
// each edit and replacement kept as it is made. Once the storage refuses,
// nothing more is kept, and the notice says so until the page is opened
// again.
import { EditedList } from './edited-list.js';
import { ListStore } from './list-store.js';
import { errorText } from './list-notice.js';

// The list shown while none is kept (a first visit): the README's session,
// a list to correct rather than an empty one, said to be an example. Edits
// made to it are kept on it until the whole list is written (replace()).
const example = () => ({
  pre: '10',
  prepre: '20',
  count: 2,
  sizes: Int32Array.of(3, 2),
  kinds: Uint8Array.of(0x61, 0x62),
});

export class KeptList {
  // The store, and the notice its failures are said in.
  #store;
  #notice;
  // The storage refused: the list is no longer kept.
  #broken = false;

  // `onEdited(edits)`, `onReplaced()` and `onHistory()` are told of another
  // tab's changes (ListStore).
  constructor(notice, { onEdited, onReplaced, onHistory }) {
    this.#notice = notice;
    this.#store = new ListStore({ onEdited, onReplaced, onHistory });
  }

  // Undo's history, kept for the list as it now is, and read back where it
  // is still that list's (ListStore.keepHistory()).
  keepHistory(data) {
    if (!this.#broken) {
      this.#store.keepHistory(data);
    }
  }

  readHistory() {
    return this.#broken ? null : this.#store.readHistory();
  }

  // Whether the list is still kept.
  get keeps() {
    return !this.#broken;
  }

  // The list as kept, with the edits made since; `replacement` where it is
  // a list just replaced whole, with no edit since, and `example` where
  // nothing was kept. Null where it could not be read.
  async read() {
    try {
      const { kept, edits } = await this.#store.load();
      // Nothing kept: the example, and any edits made to it.
      const list = new EditedList(kept ?? example());
      for (const edit of edits) {
        list.apply(edit);
      }
      return {
        list,
        replacement: kept?.from === null && edits.length === 0,
        example: kept === null && edits.length === 0,
      };
    } catch (error) {
      this.#notice.warnStorage(
        `The list kept in this browser could not be read (${errorText(error)}); changes are not kept.`,
      );
      this.#broken = true;
      return null;
    }
  }

  // An edit of this tab to `list`, kept at once.
  note(edit, list) {
    if (!this.#broken) {
      this.#store.note(
        edit,
        () => list.forStore(),
        (error) => this.#onKeepFailed(error),
      );
    }
  }

  // A list replaced whole is kept whole, with the one before it for Undo:
  // resolves once it is (or could not be).
  async replace(list, before) {
    if (this.#broken) {
      return;
    }
    await this.#store.replace(list.forStore(), before.forStore()).catch((error) => this.#onKeepFailed(error));
  }

  // The list kept from before the last replacement, or null.
  readUndo() {
    return this.#store.readUndo().catch(() => null);
  }

  flush() {
    this.#store.flush();
  }

  leave() {
    this.#store.leave();
  }

  // Whether other tabs kept changes while the page was frozen.
  resume() {
    return this.#store.resume();
  }

  #onKeepFailed(error) {
    this.#broken = true;
    this.#notice.warnStorage(
      `The list could not be kept in this browser (${errorText(error)}); it lasts while the page is open.`,
    );
  }
}
