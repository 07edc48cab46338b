// The list's work for the program's worker (program-workers.js): each
// request numbered, and its answer handed to what asked for it. A request
// whose worker is ended is never answered, and what asked for it is
// forgotten. A worker that fails is replaced at once, and its failure said
// until the replacement runs.
import { ProgramWorkers } from '../program/program-workers.js';

export class ListRequests {
  // The worker, with its spare.
  #workers;
  // The last request's number.
  #requests = 0;
  // What to do with each answer awaited, by request.
  #answers = new Map();
  // Why the worker failed, while its replacement has not said it runs.
  #lost = null;
  // The notice the failure is said in, and the handlers.
  #notice;
  #handlers;

  // `onAnswered()` is told after each answer is handled; `onLost()` that
  // the worker failed, with what it was asked; `onBack()` that a worker
  // runs again after a failure.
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
    return this.#workers.busy;
  }

  // The program, which the workers run from now on.
  setModule(module) {
    this.#workers.module = module;
  }

  setExplainer(explainer) {
    this.#workers.setExplainer(explainer);
  }

  // Work for the worker, and what to do with its answer.
  ask(message, then, transfer = []) {
    const request = ++this.#requests;
    this.#answers.set(request, then);
    // A worker that failed is replaced by the spare.
    if (!this.#workers.worker) {
      this.#workers.renew();
    }
    this.#workers.send({ ...message, request }, transfer);
    return request;
  }

  #onMessage(data) {
    const then = this.#answers.get(data.request);
    this.#answers.delete(data.request);
    then?.(data);
    this.#handlers.onAnswered();
  }

  // What the worker was asked is lost with it: the next is started at once,
  // not at the next request, and asked again when it runs. Once a failure:
  // a worker whose script cannot be had would fail again and again.
  #onFailed(reason) {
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

  // A worker with nothing unanswered: the one there, or the spare.
  renew() {
    this.#workers.renew();
  }

  // What is awaited is dropped with its worker, which the spare replaces.
  abandon() {
    this.#workers.renew();
    this.#answers.clear();
  }

  // The workers ended, and what they were asked forgotten; the next request
  // starts them again.
  release() {
    this.#workers.release();
    this.#answers.clear();
  }
}
