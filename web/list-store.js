// The crop list kept in the browser's own storage (IndexedDB) as it is
// typed, so that a reload, a closed tab or a page the phone dropped brings it
// back, offline too. A list is stored whole, a moment after the last change
// and at once when the page is hidden, by a worker of its own
// (list-store-worker.js): the page's thread only hands it the numbers.
const WORKER = new URL('list-store-worker.js', import.meta.url);
const AFTER = 300;

export class ListStore {
  constructor() {
    this.worker = null;
    this.timer = null;
    this.latest = null;
    this.requests = 0;
    // Each write's promise, settled by the worker's answer.
    this.waiting = new Map();
    this.loading = null;
  }

  start() {
    if (!this.worker) {
      this.worker = new Worker(WORKER, { type: 'module' });
      this.worker.addEventListener('message', ({ data }) => this.heard(data));
      this.worker.addEventListener('error', (event) => {
        event.preventDefault();
        this.heard({ type: 'failed', why: event.message || `${WORKER.pathname.split('/').pop()} did not load` });
      });
    }
    return this.worker;
  }

  heard(data) {
    if (data.type === 'loaded') {
      this.loading?.done(data.list);
      this.loading = null;
      return;
    }
    if (data.type === 'failed' && data.request === undefined) {
      // The worker itself, or a load, failed: everything waiting fails.
      this.loading?.fail(new Error(data.why));
      this.loading = null;
      for (const { fail } of this.waiting.values()) {
        fail(new Error(data.why));
      }
      this.waiting.clear();
      return;
    }
    const waiting = this.waiting.get(data.request);
    this.waiting.delete(data.request);
    if (data.type === 'kept') {
      waiting?.done();
    } else {
      waiting?.fail(new Error(data.why));
    }
  }

  // The list kept, or null.
  load() {
    return new Promise((done, fail) => {
      this.loading = { done, fail };
      this.start().postMessage({ type: 'load' });
    });
  }

  // Keeps `snapshot()` a moment from now, or at once.
  keep(snapshot, now = false) {
    this.latest = snapshot;
    clearTimeout(this.timer);
    if (now) {
      return this.write();
    }
    this.timer = setTimeout(() => this.write().catch((error) => this.onFailed?.(error)), AFTER);
    return null;
  }

  write() {
    const snapshot = this.latest;
    this.latest = null;
    clearTimeout(this.timer);
    if (!snapshot) {
      return Promise.resolve();
    }
    const list = snapshot();
    const request = ++this.requests;
    return new Promise((done, fail) => {
      this.waiting.set(request, { done, fail });
      this.start().postMessage({ type: 'keep', request, list }, [list.sizes.buffer, list.kinds.buffer]);
    });
  }
}
