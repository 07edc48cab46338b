// The program's runs, in a worker so that a long one leaves the page free.
// The worker holds a dialogue's input and its transcript; the page sends it
// lines as they are entered (or a file), and gets back what its screen shows.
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
// From the page: {type: 'module', module}, then {type: 'dialogue', dialogue,
// file?}, {type: 'run', dialogue, echo?, input?, ended}, {type: 'save',
// dialogue}. To the page: {type: 'ready', storage, limit, reason?} once
// started, then, each tagged with its dialogue, {type: 'screen', head?,
// tail?, reset, elided}, {type: 'done', status, failed?}, {type: 'saved',
// data}; every one after 'ready' also says the transcript's size, kept and lost.
import { ScreenFeed } from './screen-feed.js';
import { openShelf } from './transcript.js';
import { Stop, wasiImports } from './wasi.js';

// A file is read this much at a time, as the program asks for it.
const FILE_CHUNK = 1 << 20;

let module = null;
let dialogue = null;
const shelf = openShelf();
let queue = Promise.resolve();

class Dialogue {
  constructor(id, transcript, file) {
    this.id = id;
    this.transcript = transcript;
    this.file = file;
    this.input = [];
    this.inputSize = 0;
    this.ended = file !== null;
    // Output bytes handled by earlier runs: the next run skips them.
    this.outputSeen = 0;
    this.feed = new ScreenFeed((message, transfer) => this.post(message, transfer));
  }

  post(message, transfer = []) {
    const { size, kept, lost } = this.transcript;
    self.postMessage({ ...message, dialogue: this.id, size, kept, lost }, transfer);
  }

  // Shown and kept, in the order the screen shows them.
  show(bytes) {
    this.transcript.write(bytes);
    this.feed.add(bytes);
  }

  run() {
    const read = this.file ? fileInput(this.file) : bytesInput(this.allInput(), this.ended);
    let written = 0;
    const write = (bytes) => {
      const from = Math.max(0, this.outputSeen - written);
      if (from < bytes.length) {
        this.show(from > 0 ? bytes.subarray(from) : bytes);
      }
      written += bytes.length;
    };
    let instance = null;
    const imports = wasiImports({ memory: () => instance.exports.memory, read, write });
    let status = 0;
    let failed = null;
    try {
      instance = new WebAssembly.Instance(module, imports);
      instance.exports._start();
    } catch (error) {
      if (error instanceof Stop) {
        status = error.status;
      } else {
        failed = String(error);
      }
    }
    this.outputSeen = Math.max(this.outputSeen, written);
    this.feed.flush();
    return { status, failed };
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

async function handle(data) {
  switch (data.type) {
    case 'module':
      module = data.module;
      break;
    case 'dialogue': {
      const transcript = await (await shelf).open(data.dialogue);
      dialogue = new Dialogue(data.dialogue, transcript, data.file ?? null);
      break;
    }
    case 'run': {
      if (dialogue?.id !== data.dialogue) {
        break;
      }
      if (data.echo) {
        dialogue.show(data.echo);
        dialogue.feed.flush();
      }
      if (data.input) {
        dialogue.input.push(data.input);
        dialogue.inputSize += data.input.length;
      }
      dialogue.ended ||= data.ended;
      const result = dialogue.run();
      if (result.status !== null) {
        await dialogue.transcript.finish();
      }
      dialogue.post({ type: 'done', ...result });
      break;
    }
    case 'save': {
      if (dialogue?.id !== data.dialogue) {
        break;
      }
      try {
        dialogue.post({ type: 'saved', data: await dialogue.transcript.save() });
      } catch (error) {
        dialogue.post({ type: 'saved', failed: `${error.name}: ${error.message}` });
      }
      break;
    }
    default:
      break;
  }
}

self.onmessage = ({ data }) => {
  queue = queue.then(() => handle(data)).catch((error) => {
    self.postMessage({ type: 'failed', dialogue: data.dialogue, message: `${error.name}: ${error.message}` });
  });
};

shelf.then(({ storage, limit, reason }) => self.postMessage({ type: 'ready', storage, limit, reason }));
