// The crop list kept in the browser's own storage (IndexedDB) as it is
// typed, so that a reload, a closed tab or a page the phone dropped brings it
// back, offline too. A list is stored whole, a moment after the last change
// and at once when the page is hidden; a million crops are 5 MB of numbers.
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
    return await request(database.transaction(STORE).objectStore(STORE).get(KEY)) ?? null;
  }

  // Keeps `snapshot()` a moment from now, or at once.
  keep(snapshot, now = false) {
    this.latest = snapshot;
    clearTimeout(this.timer);
    if (now) {
      return this.write();
    }
    this.timer = setTimeout(() => this.write(), AFTER);
    return null;
  }

  async write() {
    const snapshot = this.latest;
    this.latest = null;
    clearTimeout(this.timer);
    if (!snapshot) {
      return;
    }
    const database = await this.open();
    const transaction = database.transaction(STORE, 'readwrite');
    transaction.objectStore(STORE).put(snapshot(), KEY);
    await new Promise((done, fail) => {
      transaction.oncomplete = done;
      transaction.onerror = () => fail(transaction.error);
      transaction.onabort = () => fail(transaction.error);
    });
  }
}
