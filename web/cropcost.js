// cropcost as a console in the page: the same cropcost.wasm that runs under
// any WASI runtime, run in a worker with its six WASI imports written here.
//
// A page cannot block while it waits for a key, and the program writes every
// prompt before it reads. So each time a line is entered the program runs
// again from the start on everything entered so far, and is stopped where it
// asks for more: what it wrote by then is the screen. Its output depends on
// the bytes given and on where they end, never on how they were handed over,
// so each run repeats the screen so far and goes on from there; the part
// already shown is skipped. This needs no cross-origin isolation (shared
// memory would) and so runs from any static host.

const PROGRAM = new URL('cropcost.wasm', import.meta.url);
// A million crops make 60 MB of prompts: the screen keeps the first and the
// last this many characters, and "Save the transcript" keeps all of it.
const HEAD_LIMIT = 400_000;
const TAIL_LIMIT = 400_000;
const BLOCK_SIZE = 8192;

// The worker's whole source: it runs one run at a time for the page.
function programWorker() {
  const SUCCESS = 0;
  const BADF = 8;
  const NOTSUP = 58;
  const SPIPE = 70;
  // Thrown through the program to end a run: the exit status, or null where
  // it waits for more input.
  class Stop {
    constructor(status) {
      this.status = status;
    }
  }
  let module = null;

  function run({ id, input, ended, skip }) {
    let memory = null;
    let readAt = 0;
    let written = 0;
    let pending = [];
    let pendingSize = 0;
    let postedAt = performance.now();
    const post = () => {
      if (pendingSize > 0) {
        const output = new Uint8Array(pendingSize);
        let at = 0;
        for (const piece of pending) {
          output.set(piece, at);
          at += piece.length;
        }
        self.postMessage({ id, output }, [output.buffer]);
        pending = [];
        pendingSize = 0;
      }
      postedAt = performance.now();
    };
    const buffers = (iovs, count) => {
      const view = new DataView(memory.buffer);
      const list = [];
      for (let i = 0; i < count; ++i) {
        list.push([view.getUint32(iovs + 8 * i, true), view.getUint32(iovs + 8 * i + 4, true)]);
      }
      return list;
    };
    const wasi = {
      fd_read(fd, iovs, count, nread) {
        if (fd !== 0) {
          return BADF;
        }
        if (readAt === input.length && !ended) {
          throw new Stop(null);
        }
        let got = 0;
        for (const [at, size] of buffers(iovs, count)) {
          const take = Math.min(size, input.length - readAt);
          new Uint8Array(memory.buffer, at, take).set(input.subarray(readAt, readAt + take));
          readAt += take;
          got += take;
          if (take < size) {
            break;
          }
        }
        new DataView(memory.buffer).setUint32(nread, got, true);
        return SUCCESS;
      },
      // Standard output and error go to the screen, as at a terminal.
      fd_write(fd, iovs, count, nwritten) {
        if (fd !== 1 && fd !== 2) {
          return BADF;
        }
        let put = 0;
        for (const [at, size] of buffers(iovs, count)) {
          const from = Math.min(size, Math.max(0, skip - written));
          if (from < size) {
            const piece = new Uint8Array(memory.buffer, at + from, size - from).slice();
            pending.push(piece);
            pendingSize += piece.length;
          }
          written += size;
          put += size;
        }
        new DataView(memory.buffer).setUint32(nwritten, put, true);
        if (pendingSize >= 1 << 20 || performance.now() - postedAt > 50) {
          post();
        }
        return SUCCESS;
      },
      fd_seek: () => SPIPE,
      fd_close: () => SUCCESS,
      // Only asked for after a read or write that would block, which none does here.
      poll_oneoff: () => NOTSUP,
      proc_exit(status) {
        throw new Stop(status);
      },
    };
    let status = 0;
    try {
      const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: wasi });
      memory = instance.exports.memory;
      instance.exports._start();
    } catch (error) {
      if (!(error instanceof Stop)) {
        post();
        self.postMessage({ id, failed: String(error) });
        return;
      }
      status = error.status;
    }
    post();
    self.postMessage({ id, status, written });
  }

  self.onmessage = ({ data }) => {
    if (data.module) {
      module = data.module;
    } else {
      run(data);
    }
  };
}

// The screen: everything the program wrote and every line entered, in the
// order they came, as a terminal shows them. Its text is held in blocks of
// whole lines, each a <div> that the browser lays out only while it is in
// view (content-visibility), so that a long screen costs little. Beyond the
// limits the blocks in the middle are left out, with a marker that says how
// many lines; the whole transcript is kept, outside the page, for saving.
class Screen {
  constructor(document) {
    this.document = document;
    this.console = document.getElementById('console');
    this.screen = document.getElementById('screen');
    this.headNode = document.getElementById('screen-head');
    this.marker = document.getElementById('elided');
    this.tailNode = document.getElementById('screen-tail');
    this.openNode = document.getElementById('screen-open');
    this.following = true;
    this.console.addEventListener('scroll', () => {
      const { scrollTop, scrollHeight, clientHeight } = this.console;
      this.following = scrollHeight - scrollTop - clientHeight < 40;
    });
    this.clear();
  }

  clear() {
    this.parts = [];
    this.head = [];
    this.headChars = 0;
    this.headFull = false;
    this.tail = [];
    this.tailChars = 0;
    this.open = '';
    this.blocks = 0;
    this.elidedChars = 0;
    this.elidedLines = 0;
    this.headNode.replaceChildren();
    this.tailNode.replaceChildren();
    this.render();
  }

  append(text) {
    if (text === '') {
      return;
    }
    this.parts.push(text);
    const lines = this.open + text;
    const complete = lines.lastIndexOf('\n') + 1;
    this.open = lines.slice(complete);
    for (let at = 0; at < complete;) {
      // Whole lines, but a line longer than a block is cut (it wraps anyway).
      let end = Math.min(complete, at + BLOCK_SIZE);
      if (end < complete) {
        end = lines.lastIndexOf('\n', end - 1) + 1 || end;
        end = end > at ? end : at + BLOCK_SIZE;
      }
      this.add(lines.slice(at, end));
      at = end;
    }
    this.scheduleRender();
  }

  add(text) {
    let lines = 0;
    for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) {
      lines += 1;
    }
    const block = { number: this.blocks++, text, lines };
    if (!this.headFull && this.headChars + text.length <= HEAD_LIMIT) {
      this.head.push(block);
      this.headChars += text.length;
      return;
    }
    this.headFull = true;
    this.tail.push(block);
    this.tailChars += text.length;
    while (this.tailChars > TAIL_LIMIT && this.tail.length > 1) {
      const dropped = this.tail.shift();
      this.tailChars -= dropped.text.length;
      this.elidedChars += dropped.text.length;
      this.elidedLines += dropped.lines;
    }
  }

  scheduleRender() {
    if (!this.renderQueued) {
      this.renderQueued = true;
      requestAnimationFrame(() => this.render());
    }
  }

  // Brings the page's blocks up to the screen's: only blocks that came or
  // went since the last frame are touched.
  render() {
    this.renderQueued = false;
    for (const block of this.head.slice(this.headNode.childElementCount)) {
      this.headNode.append(this.blockNode(block));
    }
    const first = this.tail.length > 0 ? this.tail[0].number : this.blocks;
    while (this.tailNode.firstElementChild && Number(this.tailNode.firstElementChild.dataset.number) < first) {
      this.tailNode.firstElementChild.remove();
    }
    const last = this.tailNode.lastElementChild ? Number(this.tailNode.lastElementChild.dataset.number) : -1;
    for (const block of this.tail) {
      if (block.number > last) {
        this.tailNode.append(this.blockNode(block));
      }
    }
    this.openNode.textContent = this.open;
    this.marker.hidden = this.elidedChars === 0;
    this.marker.textContent = this.elidedChars === 0 ? '' :
      `[${this.elidedLines.toLocaleString('en')} lines (${this.elidedChars.toLocaleString('en')} characters) ` +
      'not shown here: "Save the transcript" keeps them]';
    if (this.following) {
      this.console.scrollTop = this.console.scrollHeight;
    }
  }

  blockNode(block) {
    const node = this.document.createElement('div');
    node.className = 'block';
    node.dataset.number = block.number;
    // Its height until it is first laid out: as many lines as it holds.
    node.style.containIntrinsicBlockSize = `auto ${block.lines}lh`;
    node.textContent = block.text;
    return node;
  }

  // The whole transcript, the part not shown included.
  blob() {
    return new Blob(this.parts, { type: 'text/plain' });
  }
}

class Console {
  constructor(document, module) {
    this.document = document;
    this.module = module;
    this.screen = new Screen(document);
    this.line = document.getElementById('line');
    this.status = document.getElementById('status');
    this.endButton = document.getElementById('end-input');
    this.saveButton = document.getElementById('save');
    this.encoder = new TextEncoder();
    this.workerUrl = URL.createObjectURL(new Blob([`(${programWorker})();`], { type: 'text/javascript' }));
    this.worker = null;
    this.listen();
    this.newRun();
  }

  // A fresh program with no input yet, whose first run starts at once.
  newRun() {
    this.reset();
    this.start();
  }

  listen() {
    const document = this.document;
    document.getElementById('entry').addEventListener('submit', (event) => {
      event.preventDefault();
      this.enter(`${this.line.value}\n`);
      this.line.value = '';
    });
    this.line.addEventListener('keydown', (event) => {
      if (event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'd') {
        event.preventDefault();
        this.endOfInput();
      }
    });
    // Lines pasted at once go to the program at once, as typed ahead at a
    // terminal; a part of a line stays in the field to be finished.
    this.line.addEventListener('paste', (event) => {
      const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
      if (!/[\r\n]/.test(text)) {
        return;
      }
      event.preventDefault();
      const { value, selectionStart, selectionEnd } = this.line;
      // A terminal reads a carriage return as the end of a line.
      const typed = (value.slice(0, selectionStart) + text + value.slice(selectionEnd)).replace(/\r\n?/g, '\n');
      const cut = typed.lastIndexOf('\n') + 1;
      this.line.value = typed.slice(cut);
      this.enter(typed.slice(0, cut));
    });
    this.endButton.addEventListener('click', () => {
      this.endOfInput();
      this.line.focus();
    });
    document.getElementById('new-run').addEventListener('click', () => {
      this.newRun();
      this.line.focus();
    });
    const fileInput = document.getElementById('open-file');
    fileInput.addEventListener('change', () => {
      if (fileInput.files.length > 0) {
        this.runFile(fileInput.files[0]);
      }
      fileInput.value = '';
    });
    const consoleBox = document.getElementById('console');
    consoleBox.addEventListener('dragover', (event) => event.preventDefault());
    consoleBox.addEventListener('drop', (event) => {
      event.preventDefault();
      if (event.dataTransfer.files.length > 0) {
        this.runFile(event.dataTransfer.files[0]);
      }
    });
    consoleBox.addEventListener('click', () => {
      if (document.getSelection().isCollapsed) {
        this.line.focus();
      }
    });
    this.saveButton.addEventListener('click', () => this.save());
  }

  // Forgets the run so far; one still going is abandoned.
  reset() {
    if (!this.worker || this.running) {
      this.worker?.terminate();
      this.worker = new Worker(this.workerUrl);
      this.worker.onmessage = ({ data }) => this.heard(data);
      this.worker.postMessage({ module: this.module });
    }
    this.input = [];
    this.inputSize = 0;
    this.ended = false;
    this.finished = false;
    this.shown = 0;
    this.runs = 0;
    this.running = false;
    this.again = false;
    this.fileName = null;
    this.decoder = new TextDecoder();
    this.screen.clear();
    this.line.value = '';
    this.setInputOpen(true);
  }

  // Text entered at the terminal: on the screen at once, then to the program.
  enter(text) {
    if (this.finished || text === '') {
      return;
    }
    this.screen.append(text);
    this.give(this.encoder.encode(text));
    this.start();
  }

  // Ctrl-D: hands over a part of a line typed so far, or on an empty line
  // ends the input.
  endOfInput() {
    if (this.finished) {
      return;
    }
    if (this.line.value !== '') {
      const part = this.line.value;
      this.line.value = '';
      this.enter(part);
      return;
    }
    this.ended = true;
    this.setInputOpen(false);
    this.start();
  }

  // A file is the whole input of a new run, as through a pipe: nothing of it
  // is echoed.
  async runFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    this.reset();
    this.give(bytes);
    this.ended = true;
    this.setInputOpen(false);
    this.fileName = file.name;
    this.start();
  }

  give(bytes) {
    this.input.push(bytes);
    this.inputSize += bytes.length;
  }

  start() {
    if (this.running) {
      this.again = true;
      return;
    }
    if (this.input.length > 1) {
      const all = new Uint8Array(this.inputSize);
      let at = 0;
      for (const piece of this.input) {
        all.set(piece, at);
        at += piece.length;
      }
      this.input = [all];
    }
    this.running = true;
    this.again = false;
    this.runs += 1;
    this.startedAt = performance.now();
    this.screen.screen.setAttribute('aria-busy', 'true');
    this.say(this.fileName ? `Running on ${this.fileName}…` : 'Running…');
    const input = this.input[0] ?? new Uint8Array(0);
    this.worker.postMessage({ id: this.runs, input, ended: this.ended, skip: this.shown });
  }

  heard(data) {
    if (data.id !== this.runs) {
      return;
    }
    if (data.output) {
      this.shown += data.output.length;
      this.screen.append(this.decoder.decode(data.output, { stream: true }));
      return;
    }
    this.running = false;
    // The screen as the run left it, before the status says so.
    this.screen.render();
    this.screen.screen.removeAttribute('aria-busy');
    const seconds = ((performance.now() - this.startedAt) / 1000).toFixed(2);
    this.saveButton.disabled = false;
    if (data.failed) {
      this.finish(`The program stopped: ${data.failed}`);
    } else if (data.status !== null) {
      const file = this.fileName ? ` on ${this.fileName} (${this.inputSize.toLocaleString('en')} bytes)` : '';
      this.finish(`Finished with exit status ${data.status}; the last run${file} took ${seconds} s.`);
    } else if (this.again) {
      this.start();
    } else {
      this.say('Waiting for your answer.');
    }
  }

  finish(message) {
    this.finished = true;
    this.fileName = null;
    this.setInputOpen(false);
    this.say(message);
  }

  setInputOpen(open) {
    this.line.disabled = !open;
    this.endButton.disabled = !open;
    if (open) {
      this.line.focus();
    }
  }

  say(message) {
    this.status.textContent = message;
  }

  save() {
    const link = this.document.createElement('a');
    link.href = URL.createObjectURL(this.screen.blob());
    link.download = 'cropcost-transcript.txt';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
  }
}

async function main() {
  document.getElementById('file-hint').remove();
  const status = document.getElementById('status');
  try {
    const response = await fetch(PROGRAM);
    if (!response.ok) {
      throw new Error(`${PROGRAM.pathname}: ${response.status} ${response.statusText}`);
    }
    // Compiled from its bytes, whatever type the server gives it.
    const module = await WebAssembly.compile(await response.arrayBuffer());
    new Console(document, module);
  } catch (error) {
    status.textContent = `The program could not be loaded: ${error.message}`;
  }
}

main();
