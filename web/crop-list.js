// The crop list: the rain values and the crops as rows to correct, and the
// cost as the person types. The cost is the program's own, run in a worker
// (program-workers.js) on the text the list stands for (list-input.js); the
// page works out nothing of it. A field whose text the program would not
// read as the person means it keeps the text, says why, and the cost waits
// for it.
import { kindName, kindProblem, rainProblem, readSize } from './list-input.js';
import { ListRows } from './list-rows.js';
import { ListStore } from './list-store.js';
import { ProgramWorkers } from './program-workers.js';
import { CHART_NETS, TariffChart } from './tariff-chart.js';

const APPLE = 0x61;
const amount = (n) => n.toLocaleString('en');

export class CropList {
  constructor(document, { runInConsole }) {
    this.document = document;
    this.runInConsole = runInConsole;
    const get = (id) => document.getElementById(id);
    this.pre = get('pre');
    this.prepre = get('prepre');
    this.costOutput = get('list-cost');
    this.status = get('list-status');
    this.offer = get('list-offer');
    this.undoButton = get('undo-list');
    this.consoleButton = get('run-in-console');
    this.empty = get('crops-empty');
    this.buttons = {
      add: get('add-crop'), duplicate: get('duplicate-crop'), up: get('move-up'), down: get('move-down'),
      remove: get('remove-crop'), download: get('download-input'), clear: get('clear-list'),
    };
    this.fileInput = get('open-list');
    this.chart = new TariffChart(get('tariff-chart'), get('band'));
    this.store = new ListStore();
    // The list: rain values as typed; crops as numbers, `count` of them in
    // arrays with room to grow. A field's text that is no value is kept in
    // `drafts` ("size 16", "kind 16", "pre", "prepre") until it is one.
    this.list = { pre: '', prepre: '', count: 0, sizes: new Int32Array(64), kinds: new Uint8Array(64) };
    this.drafts = new Map();
    this.current = -1;
    this.undo = null;
    this.requests = 0;
    this.asked = 0;
    this.stale = false;
    this.answers = new Map();
    this.workers = new ProgramWorkers({
      heard: (data) => this.heard(data),
      failed: (why) => this.say(`The page's worker failed: ${why}. Reloading the page may help.`),
    });
    this.rows = new ListRows(document, get('crops'), {
      size: (i, text) => this.setSize(i, text),
      kind: (i, value) => this.setKind(i, value),
      focus: (i) => this.select(i),
      enter: (i) => this.next(i),
    });
    this.listen();
  }

  listen() {
    for (const [field, key] of [[this.pre, 'pre'], [this.prepre, 'prepre']]) {
      field.addEventListener('input', () => {
        this.list[key] = field.value;
        this.changed();
      });
    }
    const b = this.buttons;
    b.add.addEventListener('click', () => this.insert(this.current + 1 || this.list.count, 0, APPLE, true));
    b.duplicate.addEventListener('click', () => this.duplicate(this.current));
    b.up.addEventListener('click', () => this.move(this.current, -1));
    b.down.addEventListener('click', () => this.move(this.current, 1));
    b.remove.addEventListener('click', () => this.remove(this.current));
    b.clear.addEventListener('click', () => this.clear());
    b.download.addEventListener('click', () => this.download());
    this.undoButton.addEventListener('click', () => this.undoLast());
    this.consoleButton.addEventListener('click', () => {
      const file = this.refused;
      this.offer.hidden = true;
      this.refused = null;
      if (file) {
        this.runInConsole(file);
      }
    });
    this.fileInput.addEventListener('change', () => {
      if (this.fileInput.files.length > 0) {
        this.open(this.fileInput.files[0]);
      }
      this.fileInput.value = '';
    });
    const view = this.document.getElementById('list-view');
    const hasFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
    view.addEventListener('dragover', (event) => {
      if (hasFiles(event)) {
        event.preventDefault();
      }
    });
    view.addEventListener('drop', (event) => {
      if (hasFiles(event) && event.dataTransfer.files.length > 0) {
        event.preventDefault();
        this.open(event.dataTransfer.files[0]);
      }
    });
    // A phone may drop a hidden page without a word: a change not yet
    // kept is kept first.
    this.document.addEventListener('visibilitychange', () => {
      if (this.document.visibilityState === 'hidden') {
        this.store.flush();
      }
    });
    addEventListener('pagehide', () => this.store.flush());
  }

  // The list kept in the browser, if any, then the program: the first cost.
  async start() {
    try {
      const kept = await this.store.load();
      if (kept) {
        this.restore(kept);
      }
    } catch (error) {
      this.say(`The list kept in this browser could not be read (${error.message}); changes are not kept.`);
      this.broken = true;
    }
    this.render();
    this.update();
  }

  loaded(module) {
    this.workers.module = module;
    this.begin();
  }

  // The view is shown: its worker starts the first time, a page that only
  // uses the console starts none.
  shown() {
    this.visible = true;
    this.begin();
  }

  begin() {
    if (this.started || !this.workers.module || !this.visible) {
      return;
    }
    this.started = true;
    this.askTariff();
    this.update();
  }

  askTariff() {
    this.ask({ type: 'tariff', nets: CHART_NETS }, ({ costs }) => this.chart.drawn(costs));
  }

  failed(message) {
    this.costOutput.textContent = 'No cost: the program could not be loaded.';
    this.say(message);
  }

  // Work for the worker, and what to do with its answer.
  ask(message, then, transfer = []) {
    const request = ++this.requests;
    this.answers.set(request, then);
    // A worker that failed is replaced by the spare.
    if (!this.workers.worker) {
      this.workers.fresh();
    }
    this.workers.send({ ...message, request }, transfer);
    return request;
  }

  heard(data) {
    const then = this.answers.get(data.request);
    this.answers.delete(data.request);
    then?.(data);
    if (!this.workers.busy && this.stale) {
      this.update();
    }
  }

  say(message) {
    this.status.textContent = message;
  }

  // What row i shows.
  row(i) {
    const sizeDraft = this.drafts.get(`size ${i}`);
    const kindDraft = this.drafts.get(`kind ${i}`);
    const kind = this.list.kinds[i];
    return {
      size: sizeDraft ?? String(this.list.sizes[i]),
      sizeWhy: sizeDraft === undefined ? null : readSize(sizeDraft).why,
      kind: kindDraft ?? String.fromCharCode(kind),
      kindName: kindDraft === undefined ? kindName(kind) : '',
      kindWhy: kindDraft === undefined ? null : kindProblem(kindDraft),
    };
  }

  render() {
    const { list } = this;
    for (const [field, key] of [[this.pre, 'pre'], [this.prepre, 'prepre']]) {
      if (this.document.activeElement !== field) {
        field.value = list[key];
      }
      const why = rainProblem(list[key]);
      field.setAttribute('aria-invalid', why ? 'true' : 'false');
      this.document.getElementById(`${key}-why`).textContent = why ? `${field.labels[0].firstChild.textContent.trim()}: ${why}.` : '';
    }
    this.rows.render({ count: list.count, row: (i) => this.row(i) });
    this.empty.hidden = list.count > 0;
    const none = this.current < 0 || this.current >= list.count;
    this.buttons.duplicate.disabled = none;
    this.buttons.remove.disabled = none;
    this.buttons.up.disabled = none || this.current === 0;
    this.buttons.down.disabled = none || this.current === list.count - 1;
    const group = this.buttons.add.parentElement;
    group.setAttribute('aria-label', none ? 'The crop rows' : `Crop ${this.current + 1}`);
  }

  // The first field that holds no value, and why, or null.
  waitingFor() {
    for (const key of ['pre', 'prepre']) {
      const why = rainProblem(this.list[key]);
      if (why) {
        return `the rain value ${key} (${why})`;
      }
    }
    let first = null;
    for (const [key, text] of this.drafts) {
      const [field, at] = key.split(' ');
      const i = Number(at);
      if (!first || i < first.i) {
        first = { i, field, text };
      }
    }
    if (!first) {
      return null;
    }
    const why = first.field === 'size' ? readSize(first.text).why : kindProblem(first.text);
    return `crop ${first.i + 1}'s ${first.field} (${why})`;
  }

  // Something changed: shown, kept, and the cost asked for again.
  changed() {
    this.undo = this.undo?.lasting ? this.undo : null;
    if (this.undo) {
      this.undo.lasting = false;
    } else if (!this.refused) {
      this.offer.hidden = true;
    }
    this.render();
    this.keep();
    this.update();
  }

  // The cost of the list as it stands: asked of the program unless a field
  // holds no value. While an answer is awaited, changes only mark it stale:
  // the next question is the latest list.
  update() {
    const waiting = this.waitingFor();
    if (waiting) {
      this.stale = false;
      this.costOutput.textContent = `cost: waiting for ${waiting}`;
      this.costOutput.classList.add('waiting');
      this.chart.mark(null);
      return;
    }
    if (!this.started) {
      return;
    }
    if (this.workers.busy) {
      this.stale = true;
      return;
    }
    this.stale = false;
    const list = this.snapshot();
    const asked = performance.now();
    this.costOutput.setAttribute('aria-busy', 'true');
    this.ask({ type: 'cost', list }, ({ cost, failed }) => {
      this.costOutput.removeAttribute('aria-busy');
      this.costed = performance.now() - asked;
      if (failed) {
        this.costOutput.textContent = `No cost: the program failed (${failed}).`;
        this.chart.mark(null);
        return;
      }
      if (this.stale || this.waitingFor()) {
        return;
      }
      this.costOutput.classList.remove('waiting');
      this.costOutput.textContent = `cost=${cost}`;
      this.chart.mark(cost);
    }, [list.sizes.buffer, list.kinds.buffer]);
  }

  // The list's values, copied at their own length.
  snapshot() {
    const { list } = this;
    return {
      pre: list.pre, prepre: list.prepre, count: list.count,
      sizes: list.sizes.slice(0, list.count), kinds: list.kinds.slice(0, list.count),
    };
  }

  keep() {
    if (this.broken) {
      return;
    }
    // Views of the list's own arrays: the store copies them as it writes.
    const { list } = this;
    this.store.keep(() => ({
      pre: list.pre, prepre: list.prepre, count: list.count, drafts: [...this.drafts],
      sizes: list.sizes.subarray(0, list.count), kinds: list.kinds.subarray(0, list.count),
    }), (error) => {
      this.broken = true;
      this.say(`The list could not be kept in this browser (${error.message}); it lasts while the page is open.`);
    });
  }

  restore(kept) {
    const count = kept.count;
    this.list = {
      pre: kept.pre, prepre: kept.prepre, count,
      sizes: grown(new Int32Array(Math.max(64, count)), kept.sizes),
      kinds: grown(new Uint8Array(Math.max(64, count)), kept.kinds),
    };
    this.drafts = new Map(kept.drafts ?? []);
    this.current = Math.min(this.current, count - 1);
  }

  setSize(i, text) {
    const read = readSize(text);
    if (read.why) {
      this.drafts.set(`size ${i}`, text);
    } else {
      this.drafts.delete(`size ${i}`);
      this.list.sizes[i] = read.size;
    }
    this.changed();
  }

  setKind(i, text) {
    if (kindProblem(text)) {
      this.drafts.set(`kind ${i}`, text);
    } else {
      this.drafts.delete(`kind ${i}`);
      this.list.kinds[i] = text.charCodeAt(0);
    }
    this.changed();
  }

  select(i) {
    if (this.current !== i) {
      this.current = i;
      this.render();
    }
  }

  // Enter: on to the next crop's size, adding a crop after the last.
  next(i) {
    if (i + 1 >= this.list.count) {
      this.insert(this.list.count, 0, APPLE, true);
    } else {
      this.rows.focus(i + 1);
    }
  }

  // Moves the drafts of rows from `from` on by `by` rows (dropping those of
  // row `gone`, if given).
  shiftDrafts(from, by, gone = -1) {
    const moved = new Map();
    for (const [key, text] of this.drafts) {
      const [field, at] = key.split(' ');
      const i = Number(at);
      if (at === undefined || i < from) {
        moved.set(key, text);
      } else if (i !== gone) {
        moved.set(`${field} ${i + by}`, text);
      }
    }
    this.drafts = moved;
  }

  // A new crop at row `at`; a new blank one waits for its size and kind.
  insert(at, size, kind, blank = false, drafts = []) {
    const { list } = this;
    if (list.count === list.sizes.length) {
      list.sizes = grown(new Int32Array(list.count * 2), list.sizes);
      list.kinds = grown(new Uint8Array(list.count * 2), list.kinds);
    }
    list.sizes.copyWithin(at + 1, at, list.count);
    list.kinds.copyWithin(at + 1, at, list.count);
    list.sizes[at] = size;
    list.kinds[at] = kind;
    list.count += 1;
    this.shiftDrafts(at, 1);
    if (blank) {
      this.drafts.set(`size ${at}`, '');
      this.drafts.set(`kind ${at}`, '');
    }
    for (const [field, text] of drafts) {
      this.drafts.set(`${field} ${at}`, text);
    }
    this.current = at;
    this.changed();
    this.rows.focus(at);
  }

  duplicate(i) {
    const drafts = ['size', 'kind'].filter((f) => this.drafts.has(`${f} ${i}`)).map((f) => [f, this.drafts.get(`${f} ${i}`)]);
    this.insert(i + 1, this.list.sizes[i], this.list.kinds[i], false, drafts);
  }

  remove(i) {
    const { list } = this;
    list.sizes.copyWithin(i, i + 1, list.count);
    list.kinds.copyWithin(i, i + 1, list.count);
    list.count -= 1;
    this.shiftDrafts(i, -1, i);
    this.current = Math.min(i, list.count - 1);
    this.changed();
    if (this.current >= 0) {
      this.rows.focus(this.current);
    } else {
      this.buttons.add.focus();
    }
  }

  // Swaps crop i with its neighbour: the order is kept as given, as the
  // program adds the crops in order and rounds as it goes.
  move(i, by) {
    const j = i + by;
    const { list } = this;
    if (j < 0 || j >= list.count) {
      return;
    }
    [list.sizes[i], list.sizes[j]] = [list.sizes[j], list.sizes[i]];
    [list.kinds[i], list.kinds[j]] = [list.kinds[j], list.kinds[i]];
    for (const field of ['size', 'kind']) {
      const a = this.drafts.get(`${field} ${i}`);
      const b = this.drafts.get(`${field} ${j}`);
      this.drafts.delete(`${field} ${i}`);
      this.drafts.delete(`${field} ${j}`);
      if (a !== undefined) {
        this.drafts.set(`${field} ${j}`, a);
      }
      if (b !== undefined) {
        this.drafts.set(`${field} ${i}`, b);
      }
    }
    this.current = j;
    this.changed();
    this.rows.reveal(j);
    // The keyboard stays on the button, to move the crop on, while it can.
    const button = by < 0 ? this.buttons.up : this.buttons.down;
    if (button.disabled) {
      this.rows.focus(j);
    }
  }

  // Replaces the whole list, and offers to undo it.
  replace(list, drafts, said) {
    this.undo = { list: this.list, drafts: this.drafts, lasting: true };
    this.list = list;
    this.drafts = drafts;
    this.current = -1;
    this.rows.box.scrollTop = 0;
    this.say(said);
    this.offer.hidden = false;
    this.undoButton.hidden = false;
    this.consoleButton.hidden = true;
    this.changed();
  }

  clear() {
    this.replace({ pre: '', prepre: '', count: 0, sizes: new Int32Array(64), kinds: new Uint8Array(64) },
      new Map(), 'The list is cleared.');
    this.pre.focus();
  }

  undoLast() {
    const { undo } = this;
    if (!undo) {
      return;
    }
    this.undo = null;
    this.list = undo.list;
    this.drafts = undo.drafts;
    this.offer.hidden = true;
    this.say('The list is back as it was.');
    this.changed();
    this.pre.focus();
  }

  // A file of input: the list, if it reads as one; else which line does not,
  // and the offer to run it in the console, as the program reads it.
  open(file) {
    if (!this.started) {
      this.say('The program is still loading: open the file again in a moment.');
      return;
    }
    this.say(`Reading ${file.name}…`);
    const asked = performance.now();
    // A cost being worked out is not waited for.
    if (this.workers.busy) {
      this.workers.fresh();
      this.answers.clear();
      this.stale = true;
      if (!this.chart.costs) {
        this.askTariff();
      }
    }
    this.ask({ type: 'read', file }, ({ list, problem }) => {
      this.opened = performance.now() - asked;
      if (list) {
        this.replace({ ...list }, new Map(),
          `Opened ${file.name}: ${amount(list.count)} crops, in ${(this.opened / 1000).toFixed(2)} s.`);
        return;
      }
      const shown = problem.text ? `: "${problem.text}"` : '';
      this.refused = file;
      this.say(`${file.name} is not a plain list at line ${problem.line}${shown}: ${problem.why}. ` +
        'The console runs it as the program reads it.');
      this.offer.hidden = false;
      this.undoButton.hidden = true;
      this.consoleButton.hidden = false;
      this.consoleButton.focus();
    });
  }

  // The list as the input file the console and the command line take.
  download() {
    const waiting = this.waitingFor();
    if (waiting) {
      this.say(`The list is not yet input: it waits for ${waiting}.`);
      return;
    }
    const list = this.snapshot();
    this.ask({ type: 'input', list }, ({ data }) => {
      const link = this.document.createElement('a');
      link.href = URL.createObjectURL(data);
      link.download = 'cropcost-input.txt';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
      this.say(`Downloaded the list as input (${amount(data.size)} bytes): cropcost < cropcost-input.txt gives its cost.`);
    }, [list.sizes.buffer, list.kinds.buffer]);
  }
}

function grown(target, source) {
  target.set(source.subarray(0, Math.min(source.length, target.length)));
  return target;
}
