// The program's runs, in a worker so that a long one leaves the page free.
// The worker holds a dialogue's input; the page sends it lines as they are
// entered (or a file), and gets back what its screen shows.
//
// A page cannot block while it waits for a key, and the program writes every
// prompt before it reads. So each time a line is entered the program runs
// again from the start on everything entered so far, and is stopped where it
// asks for more: what it wrote by then is the screen. Its output depends on
// the bytes given and on where they end, never on how they were handed over,
// so each run repeats what the dialogue showed so far and goes on; the part
// already shown is skipped. This needs no shared memory, and so no
// cross-origin isolation, which a plain static host cannot give.
//
// For the same reason the transcript needs no keeping while the dialogue
// goes on: saving runs the program once more on the whole input, handing it
// over line by line as it was entered, each line written where the program
// asked for it. The transcript goes to the origin-private file system, or
// without one to a bounded Blob (transcript.js).
//
// The crop list's work is here too: its cost (the program's cost line on the
// list's text, list-input.js) and why it is that cost (the same list given
// to the program's own code built as cost-explained.wasm), that text as a
// file, a file read as a list, and the tariff at given net amounts, for its
// chart.
//
// The messages each way are named in protocol.js.
import { chartNets, sameNets } from '../list/chart-nets.js';
import { costExplainer } from './cost-explained.js';
import { LIST_LIMIT, inputChunks, listReader, readList } from './list-input.js';
import { MESSAGE } from './protocol.js';
import { ScreenFeed } from './screen-feed.js';
import { memoryLimitText, openShelf } from './transcript.js';
import { Stop, wasiImports } from './wasi.js';

// A file is read this much at a time, as the program asks for it.
const FILE_CHUNK = 4 << 20;

let module = null;
let explainer = null;
let explain = null;
let dialogue = null;
const shelf = openShelf();
let queue = Promise.resolve();

// One instance of the program from its start, on standard input from
// `read` and output to `write` (see wasi.js): its exit status (null where it
// was stopped for more input), or why it failed.
function execute(read, write) {
  let instance = null;
  const imports = wasiImports({ memory: () => instance.exports.memory, read, write });
  try {
    instance = new WebAssembly.Instance(module, imports);
    /** @type {() => void} */ (instance.exports._start)();
  } catch (error) {
    if (error instanceof Stop) {
      return { status: error.status, failed: null };
    }
    return { status: null, failed: String(error) };
  }
  return { status: 0, failed: null };
}

class Dialogue {
  constructor(id, file) {
    this.id = id;
    this.file = file;
    this.input = [];
    this.inputSize = 0;
    // Where each line (or lines pasted at once) entered ends in the input.
    this.steps = [0];
    this.ended = file !== null;
    // Output bytes handled by earlier runs: the next run skips them.
    this.outputSeen = 0;
    this.feed = new ScreenFeed((message, transfer) => this.post(message, transfer));
  }

  post(message, transfer = []) {
    self.postMessage({ ...message, dialogue: this.id }, transfer);
  }

  // Text entered: shown at once, then read by the run that follows.
  enter(bytes) {
    this.feed.add(bytes);
    this.feed.flush();
    this.input.push(bytes);
    this.inputSize += bytes.length;
    this.steps.push(this.inputSize);
  }

  run() {
    const read = this.file ? fileInput(this.file) : bytesInput(this.allInput(), this.ended);
    let written = 0;
    const result = execute(read, (bytes) => {
      const from = Math.max(0, this.outputSeen - written);
      if (from < bytes.length) {
        this.feed.add(from > 0 ? bytes.subarray(from) : bytes);
      }
      written += bytes.length;
    });
    this.outputSeen = Math.max(this.outputSeen, written);
    this.feed.flush();
    return result;
  }

  // The whole transcript, into `transcript`: the program's output with each
  // entered line where the screen showed it, which is where the program
  // first asked for more than the lines before it. Each read stops at the
  // end of a line entered, as the run then did.
  replay(transcript) {
    if (this.file) {
      return execute(fileInput(this.file), (bytes) => transcript.write(bytes));
    }
    const input = this.allInput();
    const steps = this.steps;
    let step = 0;
    let at = 0;
    const read = (target) => {
      while (at === steps[step] && step + 1 < steps.length) {
        step += 1;
        transcript.write(input.subarray(at, steps[step]));
      }
      if (at === steps[step]) {
        return this.ended ? 0 : -1;
      }
      const take = Math.min(target.length, steps[step] - at);
      target.set(input.subarray(at, at + take));
      at += take;
      return take;
    };
    return execute(read, (bytes) => transcript.write(bytes));
  }

  allInput() {
    if (this.input.length !== 1) {
      const all = new Uint8Array(this.inputSize);
      let at = 0;
      for (const piece of this.input) {
        all.set(piece, at);
        at += piece.length;
      }
      this.input = [all];
    }
    return this.input[0];
  }
}

// Standard input from bytes given so far: -1 where they run out before the end.
function bytesInput(bytes, ended) {
  let at = 0;
  return (target) => {
    if (at === bytes.length) {
      return ended ? 0 : -1;
    }
    const take = Math.min(target.length, bytes.length - at);
    target.set(bytes.subarray(at, at + take));
    at += take;
    return take;
  };
}

// Standard input from a file, read a chunk at a time: a big file is never
// held whole.
function fileInput(file) {
  const reader = new FileReaderSync();
  let chunk = new Uint8Array(0);
  let chunkAt = 0;
  let at = 0;
  return (target) => {
    if (at === chunkAt + chunk.length) {
      if (at >= file.size) {
        return 0;
      }
      chunk = new Uint8Array(reader.readAsArrayBuffer(file.slice(at, at + FILE_CHUNK)));
      chunkAt = at;
    }
    const take = Math.min(target.length, chunkAt + chunk.length - at);
    target.set(chunk.subarray(at - chunkAt, at - chunkAt + take));
    at += take;
    return take;
  };
}

async function save(dialogue) {
  const transcript = await (await shelf).create(dialogue.id);
  try {
    dialogue.replay(transcript);
    const { size, kept, lost } = transcript;
    const data = await transcript.done();
    dialogue.post({ type: MESSAGE.SAVED, answered: true, data, size, kept, lost });
  } catch (error) {
    await transcript.discard().catch(() => {});
    dialogue.post({ type: MESSAGE.SAVED, answered: true, failed: `${error.name}: ${error.message}` });
  }
}

// The cost the program prints on a list's text, or why there is none: the
// last line it writes, "cost=N".
function listCost(list) {
  // Only the last bytes are kept, as bytes: a million crops write a million
  // prompts, and nothing is decoded until the run has ended.
  const end = new Uint8Array(64);
  let kept = 0;
  const result = execute(listReader(list), (bytes) => {
    if (bytes.length >= end.length) {
      end.set(bytes.subarray(bytes.length - end.length));
      kept = end.length;
      return;
    }
    const keep = Math.min(kept, end.length - bytes.length);
    end.copyWithin(0, kept - keep, kept);
    end.set(bytes, keep);
    kept = keep + bytes.length;
  });
  const last = new TextDecoder().decode(end.subarray(0, kept));
  const line = /cost=(-?\d+)\n$/.exec(last);
  if (result.failed || result.status !== 0 || !line) {
    return { cost: null, failed: result.failed ?? `the program ended with ${JSON.stringify(last.slice(-20))}` };
  }
  return { cost: Number(line[1]) };
}

// The list's cost, and why: the explanation is given only for the cost the
// program printed. One that comes to another cost is a fault, said as such.
// With them, the chart around the list's net amount where a chart
// `drawn` is given at other net amounts: drawn with the cost, it grows or
// shrinks as the cost comes, not a moment later under the person's tap.
// Its costs are the explanation module's, the program's own code, whose one
// instance serves them all: a run of the program is an instance of its own,
// and a dozen more per key typed in a long list are the likely cause of
// a WebKit that once ran out of memory.
function explainedCost(list, drawn) {
  const costed = listCost(list);
  if (costed.failed || !explainer) {
    return explainer ? costed : { ...costed, unexplained: 'the explanation module is not loaded' };
  }
  let explained;
  try {
    explain ??= costExplainer(explainer);
    explained = explain(list);
  } catch (error) {
    return { ...costed, unexplained: `the explanation module failed (${error.message})` };
  }
  if (explained.cost !== costed.cost) {
    return {
      ...costed,
      unexplained:
        `the explanation module works it out as cost=${explained.cost}, ` + `not the program's cost=${costed.cost}`,
    };
  }
  const nets = chartNets(Number(explained.netHeld));
  return {
    ...costed,
    explained,
    ...(!drawn || sameNets(nets, drawn) ? {} : { chart: { nets, costs: tariffCosts(nets, (at) => explain(at).cost) } }),
  };
}

// The program's cost at each net amount (or `costOf`'s, of the same list):
// no crops, and both rain values -net, so that the net amount is net.
function tariffCosts(nets, costOf = (list) => listCost(list).cost) {
  return nets.map((net) =>
    costOf({
      pre: String(-net),
      prepre: String(-net),
      count: 0,
      sizes: new Int32Array(0),
      kinds: new Uint8Array(0),
    }),
  );
}

function* fileChunks(file) {
  const reader = new FileReaderSync();
  for (let at = 0; at < file.size; at += FILE_CHUNK) {
    yield new Uint8Array(reader.readAsArrayBuffer(file.slice(at, at + FILE_CHUNK)));
  }
}

function listWork(data) {
  const answer = (message, transfer = []) =>
    self.postMessage({ type: data.type, request: data.request, answered: true, ...message }, transfer);
  switch (data.type) {
    case MESSAGE.COST:
      answer(explainedCost(data.list, data.drawn));
      break;
    case MESSAGE.INPUT: {
      // Gathered into Blobs as it is made, as the transcript is.
      const parts = [];
      let gathered = [];
      let size = 0;
      for (const chunk of inputChunks(data.list, 1 << 18)) {
        gathered.push(chunk);
        size += chunk.length;
        if (size >= 1 << 20) {
          parts.push(new Blob(gathered));
          gathered = [];
          size = 0;
        }
      }
      parts.push(new Blob(gathered));
      answer({ data: new Blob(parts, { type: 'text/plain' }) });
      break;
    }
    case MESSAGE.READ: {
      const read = readList(fileChunks(data.file));
      if (read.list) {
        const { list } = read;
        // Handed over at the list's own length, not the room grown for it.
        const sizes = list.sizes.slice(0, list.count);
        const kinds = list.kinds.slice(0, list.count);
        answer({ list: { ...list, sizes, kinds } }, [sizes.buffer, kinds.buffer]);
      } else {
        answer({ problem: read.problem, limit: LIST_LIMIT });
      }
      break;
    }
    case MESSAGE.TARIFF:
      answer({ costs: tariffCosts(data.nets) });
      break;
    default:
      break;
  }
}

async function handle(data) {
  if ('request' in data) {
    listWork(data);
    return;
  }
  switch (data.type) {
    case MESSAGE.MODULE:
      module = data.module;
      explainer = data.explainer ?? null;
      break;
    case MESSAGE.EXPLAINER:
      explainer = data.explainer;
      explain = null;
      break;
    case MESSAGE.DIALOGUE:
      dialogue = new Dialogue(data.dialogue, data.file ?? null);
      break;
    case MESSAGE.RUN:
      if (dialogue?.id === data.dialogue) {
        if (data.input) {
          dialogue.enter(data.input);
        }
        dialogue.ended ||= data.ended;
        dialogue.post({ type: MESSAGE.DONE, answered: true, ...dialogue.run() });
      }
      break;
    case MESSAGE.SAVE:
      if (dialogue?.id === data.dialogue) {
        await save(dialogue);
      }
      break;
    default:
      break;
  }
}

self.onmessage = ({ data }) => {
  queue = queue
    .then(() => handle(data))
    .catch((error) => {
      self.postMessage({ type: MESSAGE.FAILED, dialogue: data.dialogue, message: `${error.name}: ${error.message}` });
    });
};

// Its modules are in: the page may start its next worker.
self.postMessage({ type: MESSAGE.LOADED });
shelf.then((/** @type {{ storage: string, reason?: string }} */ { storage, reason }) =>
  self.postMessage({ type: MESSAGE.READY, storage, reason, limit: memoryLimitText() }),
);
