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
// From the page: {type: 'module', module}, then {type: 'dialogue', dialogue,
// file?}, {type: 'run', dialogue, input?, ended}, {type: 'save', dialogue}.
// To the page: {type: 'ready', storage, reason?, limit} once started, then, each
// tagged with its dialogue, {type: 'screen', head?, tail?, reset, elided},
// {type: 'done', status, failed?}, {type: 'saved', data, size, kept, lost}
// or {type: 'saved', failed}.
import { ScreenFeed } from './screen-feed.js';
import { memoryLimitText, openShelf } from './transcript.js';
import { Stop, wasiImports } from './wasi.js';

// A file is read this much at a time, as the program asks for it.
const FILE_CHUNK = 4 << 20;

let module = null;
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
    instance.exports._start();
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
    dialogue.post({ type: 'saved', data, size, kept, lost });
  } catch (error) {
    await transcript.discard().catch(() => {});
    dialogue.post({ type: 'saved', failed: `${error.name}: ${error.message}` });
  }
}

async function handle(data) {
  switch (data.type) {
    case 'module':
      module = data.module;
      break;
    case 'dialogue':
      dialogue = new Dialogue(data.dialogue, data.file ?? null);
      break;
    case 'run':
      if (dialogue?.id === data.dialogue) {
        if (data.input) {
          dialogue.enter(data.input);
        }
        dialogue.ended ||= data.ended;
        dialogue.post({ type: 'done', ...dialogue.run() });
      }
      break;
    case 'save':
      if (dialogue?.id === data.dialogue) {
        await save(dialogue);
      }
      break;
    default:
      break;
  }
}

self.onmessage = ({ data }) => {
  queue = queue.then(() => handle(data)).catch((error) => {
    self.postMessage({ type: 'failed', dialogue: data.dialogue, message: `${error.name}: ${error.message}` });
  });
};

shelf.then(({ storage, reason }) => self.postMessage({ type: 'ready', storage, reason, limit: memoryLimitText() }));
