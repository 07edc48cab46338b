// The crop list kept in the browser, so that a reload, a closed tab, a crash
// or a page the phone dropped brings it back, offline too, and so that every
// tab of the page shows the same list.
//
// Two stores, for two sizes of change:
// - The whole list goes to IndexedDB, a version at a time. Its numbers go in
//   as Blobs: a million crops are 5 MB, which IndexedDB would otherwise copy
//   and encode on the page's thread, while a Blob is written to the disk
//   apart from it. The list before the last replacement (a file, Clear,
//   Undo) is kept beside it, for Undo after a reload.
// - Each edit since that version (a key in a field, a row button) goes at
//   once, in the same task as the key, to localStorage: an IndexedDB write is
//   asynchronous and a reload or a close just after a key can lose it, while
//   localStorage is written before the key's task ends. The edits are the
//   journal of the version: `{ version, edits }`, and a moment after the
//   last one the whole list is written as the next version and the journal
//   starts again (`from` and `fromApplied` say which version and how many
//   of its edits the new one holds). `base` is the version the list was
//   last replaced whole as, and `made` counts the edits since: together
//   they name a state of the list across versions, which Undo's history
//   (HISTORY, beside the journal) is kept for.
// Every tab reads the same journal: another tab's edit reaches this one as a
// `storage` event, and is applied here in the journal's order, so tabs never
// write over each other. A version is written under a Web Lock, and only by
// a tab that has seen every edit of the version before it.
const DATABASE = 'cropcost';
const STORE = 'lists';
const KEY = 'list';
const UNDO = 'undo';
const JOURNAL = 'cropcost-list-edits';
const HISTORY = 'cropcost-list-history';
const LOCK = 'cropcost-list';
// The whole list is written this long after the last edit, or at once past
// this many edits.
const AFTER = 300;
const MOST_EDITS = 200;

function request(r) {
  return new Promise((done, fail) => {
    r.onsuccess = () => done(r.result);
    r.onerror = () => fail(r.error);
  });
}

// A first visit's journal: the list as first shown is a state of its own.
const noJournal = () => ({ version: 0, from: null, fromApplied: 0, edits: [], base: 0, made: 0 });
function readJournal() {
  try {
    return JSON.parse(localStorage.getItem(JOURNAL)) ?? noJournal();
  } catch {
    return noJournal();
  }
}

// A lock across the page's tabs, where the browser has them.
const locked = (work) => (navigator.locks ? navigator.locks.request(LOCK, work) : work());

// A list's own copy: what is written is the list as it was when asked.
const copyList = (list) => ({ ...list, sizes: list.sizes.slice(), kinds: list.kinds.slice() });

export class ListStore {
  // Another tab's change: `onEdited(edits)` where it made edits, to apply
  // in order; `onReplaced()` where the list must be read again (`load()`);
  // `onHistory()` where it kept Undo's history.
  constructor({ onEdited, onReplaced, onHistory }) {
    this.onHistory = onHistory;
    this.database = null;
    this.timer = null;
    this.version = 0;
    // How many of the journal's edits the list shown holds.
    this.applied = 0;
    // Edits made while a replacement is being written, for the journal of
    // its version.
    this.held = null;
    this.onEdited = onEdited;
    this.onReplaced = onReplaced;
    // Set while the page is being left, and counted up each time it is
    // shown again from the back-forward cache: a write refused as the page
    // goes away (WebKit refuses its lock then) is not a storage that fails,
    // as the journal holds every edit and the page shown again writes them.
    this.leaving = false;
    this.shown = 0;
    // The list shown is to be read again (another tab replaced it, or made
    // edits first): until it is, no history is kept for it.
    this.stale = false;
    addEventListener('storage', (event) => {
      if (event.key === JOURNAL) {
        this.readChanges();
      } else if (event.key === HISTORY) {
        this.onHistory();
      }
    });
  }

  async open() {
    if (!this.database) {
      const opening = indexedDB.open(DATABASE, 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
      this.database = await request(opening);
    }
    return this.database;
  }

  async get(key) {
    const database = await this.open();
    const kept = (await request(database.transaction(STORE).objectStore(STORE).get(key))) ?? null;
    if (kept?.sizes instanceof Blob) {
      kept.sizes = new Int32Array(await kept.sizes.arrayBuffer());
      kept.kinds = new Uint8Array(await kept.kinds.arrayBuffer());
    }
    return kept;
  }

  // The list kept (or null) and the edits made since, to apply in order.
  async load() {
    const kept = await this.get(KEY);
    const journal = readJournal();
    const version = kept?.version ?? 0;
    let edits = [];
    if (journal.version === version) {
      edits = journal.edits;
    } else if (kept && journal.version === kept.from) {
      // Written, but a reload came before the journal was begun again.
      edits = journal.edits.slice(kept.applied);
    }
    this.version = version;
    this.stale = false;
    this.applied = journal.version === version ? journal.edits.length : 0;
    if (journal.version !== version) {
      // The same edits, where they follow the kept list; else a state of
      // the list no history is kept for.
      const same = kept && journal.version === kept.from;
      this.writeJournal({
        version,
        from: null,
        fromApplied: 0,
        edits,
        ...(same && { base: journal.base, made: journal.made }),
      });
      this.applied = edits.length;
    }
    return { kept, edits };
  }

  // The state of the list this tab shows, as "base:made", where the
  // journal names it and this tab has every edit of it; else null.
  position() {
    const journal = readJournal();
    const current =
      journal.version === this.version && journal.edits.length === this.applied && !this.held && !this.stale;
    return current && Number.isInteger(journal.base) && Number.isInteger(journal.made)
      ? `${journal.base}:${journal.made}`
      : null;
  }

  // Undo's history (`data`), kept for the state of the list it was made on;
  // where that has no name, none is kept, as none would fit.
  keepHistory(data) {
    const at = this.position();
    try {
      if (at === null) {
        localStorage.removeItem(HISTORY);
      } else {
        localStorage.setItem(HISTORY, JSON.stringify({ at, ...data }));
      }
    } catch (error) {
      this.onFailed?.(error);
    }
  }

  // The history kept for the list as this tab shows it, or null.
  readHistory() {
    try {
      const kept = JSON.parse(localStorage.getItem(HISTORY));
      return kept && kept.at === this.position() ? kept : null;
    } catch {
      return null;
    }
  }

  // The list before the last replacement, or null.
  readUndo() {
    return this.get(UNDO);
  }

  writeJournal(journal) {
    try {
      localStorage.setItem(JOURNAL, JSON.stringify(journal));
    } catch (error) {
      this.onFailed?.(error);
    }
  }

  // An edit made to the list shown: kept before this task ends, and the
  // whole list a moment later. `snapshot()` gives the list as it stands.
  note(edit, snapshot, onFailed) {
    this.onFailed = onFailed;
    this.snapshot = snapshot;
    if (this.held) {
      this.held.push(edit);
      return;
    }
    const journal = readJournal();
    // Another tab wrote this tab's version whole, with edits this tab has
    // not heard of yet: the edit still follows them, in the new journal.
    const rewritten = journal.version !== this.version && journal.from === this.version;
    const others = this.follow(journal);
    if (others === null && !rewritten) {
      // Another tab replaced the list: the edit was to a list no longer
      // kept, and the new one is shown.
      this.stale = true;
      this.onReplaced();
      return;
    }
    journal.edits.push(edit);
    if (journal.made !== undefined) {
      journal.made += 1;
    }
    this.writeJournal(journal);
    this.version = journal.version;
    this.applied = journal.edits.length;
    if (others === null || others.length > 0) {
      // Another tab's edits came first: the list is read again in the
      // journal's order. This tab's history was made on the list before
      // them, and is kept no more.
      this.stale = true;
      localStorage.removeItem(HISTORY);
      this.onReplaced();
    }
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.flush(), journal.edits.length >= MOST_EDITS ? 0 : AFTER);
  }

  // Brings this tab's place up to `journal`: the edits other tabs made since,
  // or null where the list must be read again whole (another tab replaced
  // it, or wrote a version holding edits this tab has not seen).
  follow(journal) {
    if (journal.version !== this.version) {
      if (journal.from !== this.version || this.applied < journal.fromApplied) {
        return null;
      }
      this.version = journal.version;
      this.applied -= journal.fromApplied;
    }
    const edits = journal.edits.slice(this.applied);
    this.applied = journal.edits.length;
    return edits;
  }

  // Another tab changed the journal: whether it changed the list.
  readChanges() {
    if (this.held) {
      return false;
    }
    const edits = this.follow(readJournal());
    if (edits === null) {
      this.stale = true;
      this.onReplaced();
      return true;
    }
    if (edits.length > 0) {
      this.onEdited(edits);
      return true;
    }
    return false;
  }

  // The page is being left: what is not yet written is written now.
  leave() {
    this.leaving = true;
    this.flush();
  }

  // The page is shown again from the back-forward cache, where it heard
  // no storage event: whether other tabs changed the list meanwhile. Edits
  // it could not write as it went are written a moment later.
  resume() {
    this.leaving = false;
    this.shown += 1;
    const changed = this.readChanges();
    if (this.applied > 0 && !this.held) {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => this.flush(), AFTER);
    }
    return changed;
  }

  // Writes the whole list now as the next version, if there are edits to
  // fold in.
  flush() {
    clearTimeout(this.timer);
    if (!this.snapshot || this.held || this.applied === 0) {
      return;
    }
    const list = copyList(this.snapshot());
    const version = this.version;
    const applied = this.applied;
    const shown = this.shown;
    locked(async () => {
      const journal = readJournal();
      // Only the tab that holds every edit of the version writes the next.
      if (journal.version !== version || journal.edits.length !== applied || this.version !== version) {
        return;
      }
      const next = version + 1;
      await this.put([[KEY, { ...list, version: next, from: version, applied }]]);
      const now = readJournal();
      if (now.version === version) {
        this.writeJournal({
          version: next,
          from: version,
          fromApplied: applied,
          edits: now.edits.slice(applied),
          base: now.base,
          made: now.made,
        });
        this.version = next;
        this.applied -= applied;
      }
    }).catch((error) => {
      if (!this.leaving && shown === this.shown) {
        this.onFailed?.(error);
      }
    });
  }

  // The list replaced whole (a file, Clear, Undo): written now as the next
  // version, with the one it replaces kept for Undo. Edits made meanwhile
  // wait for it.
  async replace(list, before) {
    clearTimeout(this.timer);
    list = copyList(list);
    before = before && copyList(before);
    // A later replacement takes the edits from here on.
    const held = [];
    this.held = held;
    try {
      await locked(async () => {
        const next = Math.max(this.version, readJournal().version) + 1;
        // One transaction: a write cut short (a reload, a crash) keeps
        // both the list and its Undo copy as they were, or both new, never
        // the new Undo copy beside the old list.
        await this.put([
          ...(before ? [[UNDO, before]] : []),
          [KEY, { ...list, version: next, from: null, applied: 0 }],
        ]);
        this.version = next;
        this.writeJournal({ version: next, from: null, fromApplied: 0, edits: held, base: next, made: held.length });
        this.applied = held.length;
        // Edits go to the journal again from this task on: one held until the
        // lock is let go (a task or more later) would be in no journal, and a
        // reload then would lose it.
        if (this.held === held) {
          this.held = null;
        }
      });
    } finally {
      if (this.held === held) {
        this.held = null;
      }
    }
  }

  // Writes each [key, list] of `entries` in one transaction: all or none.
  // Each list is the caller's own copy (flush and replace make one as they
  // are asked): it is written as it is, not copied again.
  async put(entries) {
    const write = async (stored) => {
      const database = await this.open();
      const transaction = database.transaction(STORE, 'readwrite');
      for (const [key, list] of entries) {
        transaction.objectStore(STORE).put(stored(list), key);
      }
      await new Promise((done, fail) => {
        transaction.oncomplete = done;
        transaction.onerror = () => fail(transaction.error);
        transaction.onabort = () => fail(transaction.error);
      });
    };
    if (!this.plain) {
      try {
        await write((list) => ({ ...list, sizes: new Blob([list.sizes]), kinds: new Blob([list.kinds]) }));
        return;
      } catch {
        // A browser without storage on the disk for the page (a private
        // window, WebKitGTK's MiniBrowser) keeps no Blob: the numbers go in
        // as they are.
        this.plain = true;
      }
    }
    await write((list) => list);
  }
}
