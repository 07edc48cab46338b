// The crop list's storage in IndexedDB, off the page's thread: a million
// crops are 5 MB that a write copies and a read builds, more than the page
// may spend between two frames.
//
// From the page: {type: 'load'}, {type: 'keep', request, list}. To the page:
// {type: 'loaded', list} (null where none is kept) or {type: 'failed', why},
// and {type: 'kept', request} or {type: 'failed', request, why}.
const DATABASE = 'cropcost';
const STORE = 'lists';
const KEY = 'list';

let database = null;

function request(r) {
  return new Promise((done, fail) => {
    r.onsuccess = () => done(r.result);
    r.onerror = () => fail(r.error);
  });
}

async function open() {
  if (!database) {
    const opening = indexedDB.open(DATABASE, 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
    database = await request(opening);
  }
  return database;
}

async function handle(data) {
  const store = (mode) => {
    const transaction = database.transaction(STORE, mode);
    return { transaction, store: transaction.objectStore(STORE) };
  };
  await open();
  if (data.type === 'load') {
    self.postMessage({ type: 'loaded', list: await request(store('readonly').store.get(KEY)) ?? null });
  } else if (data.type === 'keep') {
    const { transaction, store: lists } = store('readwrite');
    lists.put(data.list, KEY);
    await new Promise((done, fail) => {
      transaction.oncomplete = done;
      transaction.onerror = () => fail(transaction.error);
      transaction.onabort = () => fail(transaction.error);
    });
    self.postMessage({ type: 'kept', request: data.request });
  }
}

// One at a time, in order: a later list is never overwritten by an earlier.
let queue = Promise.resolve();
self.onmessage = ({ data }) => {
  queue = queue.then(() => handle(data)).catch((error) => {
    self.postMessage({ type: 'failed', request: data.request, why: `${error?.name}: ${error?.message}` });
  });
};
