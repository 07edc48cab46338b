// The list's work for the program's worker (program-workers.js), as
// promises: cost(list), input(list), read(file) and tariff(nets) each
// resolve with the worker's answer. A request the worker will never answer
// is rejected with WorkStopped: abort() stops what is pending and puts the
// spare in the busy worker's place, release() ends both workers, and a
// worker that fails takes its requests with it. A failed worker is replaced
// at once, and its failure said until the replacement runs.
import { MESSAGE } from '../program/protocol.js';
import { ProgramWorkers } from '../program/program-workers.js';

// Why a request gets no answer: 'aborted', 'released' or 'failed'.
export class WorkStopped extends Error {
  /** @param {'aborted' | 'released' | 'failed'} why */
  constructor(why) {
    super(`the worker's answer will not come: ${why}`);
    this.name = 'WorkStopped';
    this.why = why;
  }
}

// For a request's last catch: work stopped is what the page asked for, or
// is said by the failure's notice; anything else is a fault, and stays one.
export function unlessStopped(error) {
  if (!(error instanceof WorkStopped)) {
    throw error;
  }
}

export class ListClient {
  // The worker, with its spare.
  #workers;
  // The last request's number.
  #requests = 0;
  // How to settle each request awaited, by its number.
  /** @type {Map<number, { resolve: (answer: any) => void, reject: (error: Error) => void }>} */
  #pending = new Map();
  // Why the worker failed, while its replacement has not said it runs.
  #lost = null;
  // The notice the failure is said in, and the handlers.
  #notice;
  #handlers;

  // `onAnswered()` is told after each answer is handed on; `onLost()` that
  // the worker failed; `onBack()` that a worker runs again after a failure.
  constructor(notice, handlers) {
    this.#notice = notice;
    this.#handlers = handlers;
    this.#workers = new ProgramWorkers({
      onMessage: (data) => this.#onMessage(data),
      onReady: () => this.#onReady(),
      onFailed: (reason) => this.#onFailed(reason),
    });
  }

  // Whether an answer is awaited.
  get busy() {
    return this.#pending.size > 0;
  }

  // The program, which the workers run from now on.
  setModule(module) {
    this.#workers.module = module;
  }

  setExplainer(explainer) {
    this.#workers.setExplainer(explainer);
  }

  // The program's cost of `list` (EditedList.values()), with why where the
  // explanation module is in. The list's arrays go to the worker.
  cost(list, drawn) {
    return this.#ask({ type: MESSAGE.COST, list, drawn }, [list.sizes.buffer, list.kinds.buffer]);
  }

  // The list as the program's input file: {data}, a Blob.
  input(list) {
    return this.#ask({ type: MESSAGE.INPUT, list }, [list.sizes.buffer, list.kinds.buffer]);
  }

  // A file read as a list: {list}, or {problem, limit} where it is not one.
  read(file) {
    return this.#ask({ type: MESSAGE.READ, file });
  }

  // The tariff's cost at each of `nets`: {costs}.
  tariff(nets) {
    return this.#ask({ type: MESSAGE.TARIFF, nets });
  }

  #ask(message, transfer = []) {
    const request = ++this.#requests;
    const answer = new Promise((resolve, reject) => this.#pending.set(request, { resolve, reject }));
    // A worker that failed is replaced by the spare; a spare that failed
    // too has rejected this request with the others.
    if (!this.#workers.worker) {
      this.#workers.renew();
    }
    if (this.#workers.worker) {
      this.#workers.send({ ...message, request }, transfer);
    }
    return answer;
  }

  #onMessage(data) {
    const pending = this.#pending.get(data.request);
    this.#pending.delete(data.request);
    pending?.resolve(data);
    this.#handlers.onAnswered();
  }

  #stopAll(why) {
    const stopped = [...this.#pending.values()];
    this.#pending.clear();
    for (const { reject } of stopped) {
      reject(new WorkStopped(why));
    }
  }

  // What the worker was asked is lost with it: the next is started at once,
  // not at the next request, and asked again when it runs. Once a failure:
  // a worker whose script cannot be had would fail again and again.
  #onFailed(reason) {
    this.#stopAll('failed');
    this.#handlers.onLost();
    const replacing = this.#lost !== null;
    this.#lost = `The page's worker failed: ${reason}. Reloading the page may help.`;
    this.#notice.say(this.#lost);
    if (!replacing) {
      this.#workers.renew();
    }
  }

  // A worker runs: after a failure, the failure, mended, is no longer said.
  #onReady() {
    if (!this.#lost) {
      return;
    }
    this.#notice.withdraw(this.#lost);
    this.#lost = null;
    this.#handlers.onBack();
  }

  // The workers started again after release(), unless a request has
  // started them already: the one there may be answering it.
  start() {
    if (!this.#workers.worker) {
      this.#workers.renew();
    }
  }

  // What is pending is rejected, and its worker ended: the spare takes its
  // place.
  abort() {
    this.#workers.renew();
    this.#stopAll('aborted');
  }

  // The workers ended, and what they were asked rejected; the next request
  // starts them again.
  release() {
    this.#workers.release();
    this.#stopAll('released');
  }
}
