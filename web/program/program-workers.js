// The one way the page runs the program: in a worker (program-worker.js),
// with a spare started ahead. A piece of work sent is counted until the
// worker answers it; a worker with work unanswered is busy, and work that
// must not wait for it takes the spare and ends the busy one (a run cannot
// be stopped but by ending its worker). The spare is started ahead, from
// the service worker's cache once it has taken over, so that a page once
// loaded needs no network for its next worker.
import { MESSAGE } from './protocol.js';

const WORKER = new URL('program-worker.js', import.meta.url);
// A worker that has not said it is ready by then is reported as failed.
const WORKER_START_LIMIT = 10_000;

// The spares are not needed for the page's first answers. On a first
// visit they wait until the page's service worker has taken over, so that
// their modules come from its cache, not from the network a second time
// (four workers' modules were a third of a first visit's bytes). A page
// the service worker controls already, or one without service workers,
// starts them at once; one whose service worker does not take over (its
// install failed) starts them at SPARE_LATEST, still online. The console's
// first worker, in a view not shown, waits for the same (console.js).
const SPARE_LATEST = 3_000;
export const workersCached = new Promise((start) => {
  const service = navigator.serviceWorker;
  if (!service || service.controller) {
    start(undefined);
    return;
  }
  service.addEventListener('controllerchange', () => start(undefined), { once: true });
  setTimeout(start, SPARE_LATEST);
});

// The page's folder, of which a file is named by its path in it.
const PAGE = new URL('..', import.meta.url);

// Why a script at `url` did not load, as far as its server says: the error
// event of a worker that did not load says nothing.
async function notLoaded(url) {
  const name = url.href.startsWith(PAGE.href) ? url.href.slice(PAGE.href.length) : url.pathname.split('/').pop();
  try {
    const response = await fetch(url, { cache: 'no-store' });
    return response.ok ? `${name} did not load` : `${name} answered ${response.status} ${response.statusText}`.trim();
  } catch (error) {
    return `${name} did not load, and could not be fetched (${error.message})`;
  }
}

export class ProgramWorkers {
  // `onMessage(data)` takes what the current worker says; `onReady(data)`
  // its ready message; `onFailed(why, started)` that it failed, and whether
  // it had started.
  /**
   * @param {{
   *   onMessage: (data: any) => void,
   *   onReady?: (data: any) => void,
   *   onFailed: (why: string, started: boolean) => void,
   * }} handlers
   */
  constructor({ onMessage, onReady = () => {}, onFailed }) {
    this.onMessage = onMessage;
    this.onReady = onReady;
    this.onFailed = onFailed;
    this.module = null;
    // The crop list's explanation module (cost-explained.wasm), if any.
    this.explainer = null;
    this.worker = null;
    this.spare = null;
    this.pending = 0;
  }

  get busy() {
    return this.pending > 0;
  }

  // The worker there if it has nothing unanswered, else a new one.
  renew() {
    if (this.worker && this.pending === 0) {
      return this.worker;
    }
    // The file of a save it was writing is removed by the spare started
    // below, whose first sweep waits for it to be let go.
    this.worker?.terminate();
    // A spare that did not say it was ready in time is ended too: left
    // behind, it would run on unseen once it did start.
    if (this.spare?.failed) {
      this.spare.terminate();
      this.spare = null;
    }
    const next = this.spare ?? this.start();
    this.spare = null;
    this.worker = next;
    this.pending = 0;
    this.startSpare();
    if (next.failed) {
      this.fail(next.failed);
    } else if (next.ready) {
      this.onReady(next.ready);
    }
    return this.worker;
  }

  // A spare for the worker now running, once spares are wanted, unless
  // that worker has gone or has one by then.
  startSpare() {
    const running = this.worker;
    workersCached.then(() => {
      if (this.worker === running && !this.spare) {
        this.spare = this.start();
      }
    });
  }

  // The explanation module, once it is in: the workers running have it
  // from now on, as the ones started later do.
  setExplainer(explainer) {
    this.explainer = explainer;
    for (const worker of [this.worker, this.spare]) {
      worker?.postMessage({ type: MESSAGE.EXPLAINER, explainer });
    }
  }

  // The worker and the spare ended, and no other started: renew() starts
  // them again.
  release() {
    this.worker?.terminate();
    this.spare?.terminate();
    this.worker = null;
    this.spare = null;
    this.pending = 0;
  }

  // Work the worker answers with a message marked `answered`.
  send(message, transfer = []) {
    this.pending += 1;
    this.worker.postMessage(message, transfer);
  }

  // A message that is not answered.
  tell(message, transfer = []) {
    this.worker.postMessage(message, transfer);
  }

  start() {
    const state = new PageWorker();
    const fail = (why) => {
      state.failed ??= why;
      if (state === this.worker) {
        this.fail(why);
      }
    };
    state.begin((worker) => {
      worker.addEventListener('message', ({ data }) => {
        if (data.type === MESSAGE.LOADED) {
          return;
        }
        if (data.type === MESSAGE.READY) {
          state.ready = data;
        }
        if (state !== this.worker) {
          return;
        }
        if (data.type === MESSAGE.READY) {
          this.onReady(data);
        } else if (data.type === MESSAGE.FAILED) {
          this.fail(data.message);
        } else {
          if (data.answered) {
            this.pending -= 1;
          }
          this.onMessage(data);
        }
      });
      worker.addEventListener('error', async (event) => {
        event.preventDefault();
        fail(event.message || (await notLoaded(WORKER)));
      });
      worker.postMessage({ type: MESSAGE.MODULE, module: this.module, explainer: this.explainer });
      setTimeout(() => {
        if (!state.ready) {
          fail(`it did not answer within ${WORKER_START_LIMIT / 1000} s`);
        }
      }, WORKER_START_LIMIT);
    }, fail);
    return state;
  }

  // The current worker is ended; the next piece of work takes the spare.
  fail(why) {
    const started = this.worker?.ready != null;
    this.worker?.terminate();
    this.worker = null;
    this.pending = 0;
    this.onFailed(why, started);
  }
}

// WebKit (WebKitGTK 2.50) lets only the first of module workers started
// while one is still loading the same script load it through the page's
// service worker; the others get the script all the same, but are not the
// service worker's, so
// their modules are asked of the network, and offline they fail with no word
// but "did not load". Each worker is therefore created once the one before
// has loaded its modules, failed or run out of time, page-wide: both views
// start theirs at once when the page opens at the list.
let starting = Promise.resolve();

// A worker as the page holds it: created in its turn, messages sent before
// then kept for it.
class PageWorker {
  constructor() {
    this.worker = null;
    this.waiting = [];
    this.ended = false;
    this.ready = null;
    this.failed = null;
  }

  // `set(worker)` sets up the worker once it is created; `fail(why)` is
  // told where it cannot be.
  begin(set, fail) {
    starting = starting.then(
      () =>
        new Promise((done) => {
          if (this.ended) {
            done();
            return;
          }
          try {
            this.worker = new Worker(WORKER, { type: 'module' });
          } catch (error) {
            done();
            fail(error.message);
            return;
          }
          this.done = done;
          this.worker.addEventListener('message', ({ data }) => {
            if (data.type === MESSAGE.LOADED) {
              done();
            }
          });
          this.worker.addEventListener('error', () => done());
          setTimeout(done, WORKER_START_LIMIT);
          set(this.worker);
          for (const [message, transfer] of this.waiting.splice(0)) {
            this.worker.postMessage(message, transfer);
          }
        }),
    );
  }

  postMessage(message, transfer = []) {
    if (this.worker) {
      this.worker.postMessage(message, transfer);
    } else {
      this.waiting.push([message, transfer]);
    }
  }

  terminate() {
    this.ended = true;
    this.waiting = [];
    this.worker?.terminate();
    this.done?.();
  }
}
