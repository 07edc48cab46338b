// The list's work for the program's worker (program-workers.js): each
// request numbered, and its answer handed to what asked for it. A request
// whose worker is ended is never answered, and what asked for it is
// forgotten.
import { ProgramWorkers } from '../program/program-workers.js';

export class ListRequests {
  // The worker, with its spare.
  #workers;
  // The last request's number.
  #requests = 0;
  // What to do with each answer awaited, by request.
  #answers = new Map();
  #onAnswered;

  // `onAnswered()` is told after each answer is handled; `onReady()` that a
  // worker runs; `onFailed(why)` that the current one failed.
  constructor({ onAnswered, onReady, onFailed }) {
    this.#onAnswered = onAnswered;
    this.#workers = new ProgramWorkers({
      onMessage: (data) => this.#onMessage(data),
      onReady,
      onFailed,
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
    this.#onAnswered();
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
