// The console: the line being typed, the keys of a terminal, pasted lines,
// files, the buttons and the status line; it hands the input to the program's
// worker (program-workers.js) and its output to the screen (screen.js).
import { MESSAGE } from '../program/protocol.js';
import { ProgramWorkers, workersCached } from '../program/program-workers.js';
import { Screen, amount } from './screen.js';

export class Console {
  constructor(document) {
    this.document = document;
    this.screen = new Screen(document);
    this.consoleBox = document.getElementById('console');
    this.line = document.getElementById('line');
    this.status = document.getElementById('status');
    // Beside the answer field: how the program reads what was just entered.
    this.lineNote = document.getElementById('line-note');
    this.endButton = document.getElementById('end-input');
    this.newRunButton = document.getElementById('new-run');
    this.fileInput = document.getElementById('open-file');
    this.saveButton = document.getElementById('save');
    this.encoder = new TextEncoder();
    this.module = null;
    // A worker with runs or saves unanswered is busy, and a new dialogue
    // ends it rather than queue behind them.
    this.workers = new ProgramWorkers({
      onMessage: (data) => this.heard(data),
      onReady: (data) => this.workerReady(data),
      onFailed: (why, started) => this.workerFailed(why, started),
    });
    // Each dialogue's number; whatever belongs to an older one is ignored.
    this.dialogue = 0;
    this.running = false;
    this.finished = true;
    this.waitingFile = null;
    this.listen();
    this.newRunButton.disabled = true;
  }

  // The program is compiled: the first dialogue starts, on a file chosen
  // meanwhile if there is one.
  loaded(module) {
    this.module = module;
    this.workers.module = module;
    this.newRunButton.disabled = false;
    const file = this.waitingFile;
    this.waitingFile = null;
    if (file) {
      this.runFile(file);
    } else if (this.consoleBox.closest('[hidden]')) {
      // Behind the list, the first run waits until the console is shown or
      // its worker's modules come from the service worker's cache: on a
      // first visit they are not fetched again beside the list's.
      workersCached.then(() => this.startFirstRun());
    } else {
      this.newRun();
    }
  }

  // The console is shown: its first run starts, if it waited.
  onShown() {
    this.startFirstRun();
  }

  startFirstRun() {
    if (this.module && this.dialogue === 0) {
      this.newRun();
    }
  }

  // The program could not be had: nothing here can run.
  failed(message) {
    this.waitingFile = null;
    for (const control of [this.line, this.endButton, this.newRunButton, this.fileInput, this.saveButton]) {
      control.disabled = true;
    }
    this.say(message);
  }

  listen() {
    const document = this.document;
    document.getElementById('entry').addEventListener('submit', (event) => {
      event.preventDefault();
      this.noteCommas(this.line.value);
      this.enter(`${this.line.value}\n`);
      this.line.value = '';
    });
    this.line.addEventListener('keydown', (event) => {
      // By the key's place, not its letter, so that Ctrl+D works whatever
      // the keyboard's layout.
      if (event.ctrlKey && !event.altKey && !event.metaKey && event.code === 'KeyD') {
        event.preventDefault();
        this.endOfInput();
      } else if (event.key === 'PageUp' || event.key === 'PageDown') {
        event.preventDefault();
        const page = this.consoleBox.clientHeight * 0.9;
        this.consoleBox.scrollBy(0, event.key === 'PageUp' ? -page : page);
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
      this.noteCommas(typed.slice(0, cut));
      this.enter(typed.slice(0, cut));
    });
    this.endButton.addEventListener('click', () => this.endOfInput());
    this.newRunButton.addEventListener('click', () => this.newRun());
    this.fileInput.addEventListener('change', () => {
      if (this.fileInput.files.length > 0) {
        this.runFile(this.fileInput.files[0]);
      }
      this.fileInput.value = '';
    });
    // Files dropped on the console run; text dropped on the line is the
    // browser's to insert.
    const hasFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
    this.consoleBox.addEventListener('dragover', (event) => {
      if (hasFiles(event)) {
        event.preventDefault();
      }
    });
    this.consoleBox.addEventListener('drop', (event) => {
      if (hasFiles(event)) {
        event.preventDefault();
        if (event.dataTransfer.files.length > 0 && !this.fileInput.disabled) {
          this.runFile(event.dataTransfer.files[0]);
        }
      }
    });
    this.consoleBox.addEventListener('click', () => {
      if (document.getSelection().isCollapsed && !this.line.disabled) {
        this.line.focus();
      }
    });
    this.saveButton.addEventListener('click', () => this.save());
    // The page is painted before this script runs: a file chosen meanwhile
    // runs now.
    if (this.fileInput.files.length > 0) {
      this.runFile(this.fileInput.files[0]);
      this.fileInput.value = '';
    }
  }

  // Where Save writes, as the worker found when it started.
  workerReady({ storage, reason, limit }) {
    this.screen.saveKeepsAll = storage === 'file';
    // Where Save writes: 'file' (OPFS) or 'memory' (at most `limit`).
    this.saveButton.dataset.storage = storage;
    this.saveButton.title =
      storage === 'file'
        ? ''
        : `Saves at most the first ${limit} of a transcript: ` +
          `this browser gives the page no file storage (${reason}).`;
  }

  workerFailed(why, started) {
    this.running = false;
    this.setInputOpen(false);
    this.keepFocus(this.disable([this.saveButton], true));
    this.screen.screen.removeAttribute('aria-busy');
    this.say(
      `The page's worker ${started ? 'failed' : 'could not start'}: ${why}. It runs the program: ` +
        'New run tries again; reloading the page may help.',
    );
  }

  // Starts a dialogue: a fresh program with no input yet, or with a file as
  // its whole input.
  begin(file) {
    if (!this.module) {
      return false;
    }
    this.workers.renew();
    this.dialogue += 1;
    this.running = false;
    this.again = false;
    this.typed = [];
    this.ended = false;
    this.finished = false;
    this.fileName = null;
    this.saving = false;
    this.screen.clear();
    this.lineNote.textContent = '';
    this.line.value = '';
    this.workers.tell({ type: MESSAGE.DIALOGUE, dialogue: this.dialogue, file });
    return true;
  }

  newRun() {
    if (this.begin(null)) {
      this.setInputOpen(true);
      this.start();
    }
  }

  // A file is the whole input of a new dialogue, as through a pipe: nothing
  // of it is echoed. It is read by the worker, as the program asks for it.
  runFile(file) {
    if (!this.module) {
      this.waitingFile = file;
      this.say(`Loading the program; ${file.name} runs once it has loaded.`);
      return;
    }
    this.begin(file);
    this.ended = true;
    this.fileName = file.name;
    this.fileSize = file.size;
    this.setInputOpen(false);
    this.start();
  }

  // Text entered at the terminal: shown and given to the program by the
  // worker at its next run, so that the screen and the transcript keep the
  // same order.
  enter(text) {
    if (this.finished || text === '') {
      return;
    }
    this.typed.push(this.encoder.encode(text));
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

  start() {
    if (this.running) {
      this.again = true;
      return;
    }
    if (!this.workers.worker) {
      return;
    }
    let typed = null;
    if (this.typed.length > 0) {
      typed = new Uint8Array(this.typed.reduce((size, piece) => size + piece.length, 0));
      let at = 0;
      for (const piece of this.typed) {
        typed.set(piece, at);
        at += piece.length;
      }
      this.typed = [];
    }
    this.running = true;
    this.again = false;
    this.keepFocus(this.disable([this.saveButton], true));
    this.startedAt = performance.now();
    this.screen.screen.setAttribute('aria-busy', 'true');
    this.say(this.fileName ? `Running on ${this.fileName}…` : 'Running…');
    const message = { type: MESSAGE.RUN, dialogue: this.dialogue, input: typed, ended: this.ended };
    this.workers.send(message, typed ? [typed.buffer] : []);
  }

  heard(data) {
    if (data.dialogue !== this.dialogue) {
      return;
    }
    if (data.type === MESSAGE.SCREEN) {
      this.screen.take(data);
    } else if (data.type === MESSAGE.DONE) {
      this.ran(data);
    } else if (data.type === MESSAGE.SAVED) {
      this.saved(data);
    }
  }

  async ran(data) {
    // The screen as the run left it, before the status says so.
    const dialogue = this.dialogue;
    await this.screen.settled();
    if (dialogue !== this.dialogue) {
      return;
    }
    this.running = false;
    this.screen.screen.removeAttribute('aria-busy');
    const seconds = ((performance.now() - this.startedAt) / 1000).toFixed(2);
    this.saveButton.disabled = this.saving;
    if (data.failed) {
      this.finish(`The program stopped: ${data.failed}`);
    } else if (data.status !== null) {
      const file = this.fileName ? ` on ${this.fileName} (${amount(this.fileSize)} bytes)` : '';
      this.finish(`Finished with exit status ${data.status}; the last run${file} took ${seconds} s.`);
    } else if (this.again) {
      this.start();
    } else {
      this.say('Waiting for your answer.');
    }
  }

  finish(message) {
    this.finished = true;
    this.setInputOpen(false);
    this.say(message);
  }

  setInputOpen(open) {
    const lost = this.disable([this.line, this.endButton], !open);
    if (open) {
      this.line.focus();
    } else {
      this.keepFocus(lost);
    }
  }

  // Sets the controls' `disabled`; true where the keyboard was on one that
  // it disables (or on none), as a disabled control lets the focus fall to
  // the page's body, from where Tab starts over.
  disable(controls, disabled) {
    const active = this.document.activeElement;
    const lost = !active || active === this.document.body || (disabled && controls.includes(active));
    for (const control of controls) {
      control.disabled = disabled;
    }
    return lost;
  }

  // Where the keyboard was lost, it goes on to the answer field if it is
  // open, else to the console: there a key typed starts nothing, where on
  // New run a space would start a run.
  keepFocus(lost) {
    if (lost) {
      (this.line.disabled ? this.consoleBox : this.line).focus();
    }
  }

  // A number typed with a decimal comma goes to the program as typed, which
  // reads it up to the comma and stops there: the note says so, and how to
  // type it. `typed` is the line entered (or the lines pasted).
  noteCommas(typed) {
    const comma = /([+-]?\d+),(\d+)/.exec(typed);
    this.lineNote.textContent = comma
      ? `The program reads ${comma[0]} as ${comma[1]}, then stops at the comma: type ${comma[1]}.${comma[2]}.`
      : '';
  }

  say(message) {
    this.status.textContent = message;
  }

  // The worker writes the transcript and hands it over as a File of the
  // origin-private file system (or, without one, a Blob of what it kept),
  // which the download reads from the disk: nothing big is built on the
  // page's thread. Lines entered meanwhile wait for it in the worker.
  save() {
    if (this.running || this.saving || !this.workers.worker) {
      return;
    }
    this.saving = true;
    this.keepFocus(this.disable([this.saveButton], true));
    this.say('Saving the transcript…');
    this.workers.send({ type: MESSAGE.SAVE, dialogue: this.dialogue });
  }

  saved({ data, failed, size, kept, lost }) {
    this.saving = false;
    this.saveButton.disabled = this.running;
    if (failed) {
      this.say(`The transcript could not be saved: ${failed}`);
      return;
    }
    const link = this.document.createElement('a');
    link.href = URL.createObjectURL(data);
    link.download = lost ? 'cropcost-transcript-partial.txt' : 'cropcost-transcript.txt';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
    this.say(
      lost
        ? `Saved the first ${amount(kept)} bytes of the transcript, of ${amount(size)} written: ${lost}.`
        : `Saved the transcript (${amount(size)} bytes).`,
    );
  }
}
