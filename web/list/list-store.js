// The crop list kept in the browser's own storage (IndexedDB) as it is
// typed, so that a reload, a closed tab or a page the phone dropped brings it
// back, offline too. A list is stored whole, a moment after the last change
// and at once when the page is hidden. Its numbers go in as Blobs: a
// million crops are 5 MB, which IndexedDB would otherwise copy and encode
// on the page's thread, while a Blob is written to the disk apart from it.
const DATABASE = 'cropcost';
const STORE = 'lists';
const KEY = 'list';
const AFTER = 300;

function request(r) {
  return new Promise((done, fail) => {
    r.onsuccess = () => done(r.result);
    r.onerror = () => fail(r.error);
  });
}

export class ListStore {
  constructor() {
    this.database = null;
    this.timer = null;
    this.latest = null;
  }

  async open() {
    if (!this.database) {
      const opening = indexedDB.open(DATABASE, 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
      this.database = await request(opening);
    }
    return this.database;
  }

  // The list kept, or null.
  async load() {
    const database = await this.open();
    const kept = await request(database.transaction(STORE).objectStore(STORE).get(KEY)) ?? null;
    if (kept?.sizes instanceof Blob) {
      kept.sizes = new Int32Array(await kept.sizes.arrayBuffer());
      kept.kinds = new Uint8Array(await kept.kinds.arrayBuffer());
    }
    return kept;
  }

  // Keeps `snapshot()` a moment from now; `failed(error)` is told if it
  // cannot.
  keep(snapshot, failed) {
    this.latest = snapshot;
    this.failed = failed;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.flush(), AFTER);
  }

  // Keeps at once what is still to keep, if anything.
  flush() {
    if (this.latest) {
      this.write().catch(this.failed);
    }
  }

  async write() {
    const snapshot = this.latest;
    this.latest = null;
    clearTimeout(this.timer);
    if (!snapshot) {
      return;
    }
    const list = snapshot();
    if (!this.plain) {
      try {
        await this.put({ ...list, sizes: new Blob([list.sizes]), kinds: new Blob([list.kinds]) });
        return;
      } catch {
        // A browser without storage on the disk for the page (a private
        // window, WebKitGTK's MiniBrowser) keeps no Blob: the numbers
        // go in as they are, copied here.
        this.plain = true;
      }
    }
    const now = snapshot();
    await this.put({ ...now, sizes: now.sizes.slice(), kinds: now.kinds.slice() });
  }

  async put(list) {
    const database = await this.open();
    const transaction = database.transaction(STORE, 'readwrite');
    transaction.objectStore(STORE).put(list, KEY);
    await new Promise((done, fail) => {
      transaction.oncomplete = done;
      transaction.onerror = () => fail(transaction.error);
      transaction.onabort = () => fail(transaction.error);
    });
  }
}
