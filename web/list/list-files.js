// Files in and out of the list: a file opened (Open a file…, dropped on the
// view, or handed to the installed app) read as a list by the worker, and
// the list as the input file the console and the command line take, to
// download or share.
import { SHARED_CROPS, shareText } from './share-text.js';
import { unlessStopped } from './list-client.js';
import { amount, crops, errorText } from './list-notice.js';

// The file's name, of the day it is made: the files of a season's lists
// sort by day, not all named alike.
const inputName = (day = new Date()) =>
  `crops-${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}.txt`;
// Said of a file that came with others: a list is one file, the first.
const firstOf = (count, how) =>
  count > 1 ? ` (the first of the ${amount(count)} files ${how}: a list is one file)` : '';

export class ListFiles {
  #document;
  // The worker's requests, the notice, and what the list gives and takes.
  #requests;
  #notice;
  #view;
  // The crops' worths, for the text a share sends.
  #worths;
  // A file handed to the app, waiting for the view to open it.
  #handed = null;
  // The download or share being made ('download', 'share'), if any.
  #making = null;

  // `view.list()` is the list as it stands; `view.canOpen()` whether a file
  // can be read now, `view.canOpenHanded()` whether a handed one can be
  // opened; `view.onOpened(list, message)` takes a list read from a file.
  constructor(document, requests, notice, worths, view) {
    this.#document = document;
    this.#worths = worths;
    this.#requests = requests;
    this.#notice = notice;
    this.#view = view;
    const get = (id) => document.getElementById(id);
    get('download-input').addEventListener('click', () => this.download());
    get('share-list').addEventListener('click', () => this.share());
    const fileInput = get('open-list');
    fileInput.addEventListener('change', () => {
      if (fileInput.files.length > 0) {
        this.open(fileInput.files[0]);
      }
      fileInput.value = '';
    });
    // The page is painted before this script runs: a file chosen meanwhile
    // opens once the list can open it, as a file handed to the app does.
    if (fileInput.files.length > 0) {
      this.take(fileInput.files[0], 1, 'chosen');
      fileInput.value = '';
    }
    const listView = get('list-view');
    const hasFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
    listView.addEventListener('dragover', (event) => {
      if (hasFiles(event)) {
        event.preventDefault();
      }
    });
    listView.addEventListener('drop', (event) => {
      const { files } = event.dataTransfer ?? {};
      if (hasFiles(event) && files.length > 0) {
        event.preventDefault();
        this.open(files[0], firstOf(files.length, 'dropped'));
      }
    });
  }

  // A file of input: the list, if it reads as one; else which line does not,
  // and the offer to run it in the console, as the program reads it.
  open(file, more = '') {
    const notice = this.#notice;
    if (!this.#view.canOpen()) {
      notice.say('The program is still loading: open the file again in a moment.');
      return;
    }
    notice.say(`Reading ${file.name}${more}…`);
    const asked = performance.now();
    // A cost being worked out is not waited for; a download or share being
    // made is lost with it, and said to be.
    if (this.#requests.busy) {
      if (this.#making) {
        more += `; the ${this.#making} being made was stopped by it: ${this.#making} again`;
        this.#making = null;
      }
      this.#view.onAbandoned();
    }
    this.#requests
      .read(file)
      .then(({ list, problem }) => {
        const opened = performance.now() - asked;
        if (list) {
          this.#view.onOpened(
            list,
            `Opened ${file.name}${more}: ${crops(list.count)}, in ${(opened / 1000).toFixed(2)} s.`,
          );
          return;
        }
        const shown = problem.text ? `: "${problem.text}"` : '';
        notice.say(
          `${file.name}${more} is not a plain list at line ${problem.line}${shown}: ${problem.why}. ` +
            'The console runs it as the program reads it.',
        );
        notice.offerConsole(file);
      })
      .catch(unlessStopped);
  }

  // A file handed to the installed app, opened with it or shared to it
  // (start.js), with the count of those that came with it. It may come
  // before the kept list is read or the program has loaded: it waits, the
  // newest, and opens as Open a file… opens it once the view can.
  take(file, count, how) {
    this.#handed = { file, more: firstOf(count, how) };
    this.openHanded();
  }

  openHanded() {
    if (!this.#handed || !this.#view.canOpenHanded()) {
      return;
    }
    const { file, more } = this.#handed;
    this.#handed = null;
    this.open(file, more);
  }

  // The page left for the back-forward cache, with its workers: a download
  // or share being made goes with them.
  stopMaking() {
    if (this.#making) {
      this.#notice.say(`The ${this.#making} being made was stopped when the page was left: ${this.#making} again.`);
      this.#making = null;
    }
  }

  // The worker failed: a download or share being made went with it, and is
  // not one a file opened later stops.
  onWorkerFailed() {
    this.#making = null;
  }

  // The list as the input file, made in the worker, for `then`; a download
  // or share (`making`) waits while a field holds no value, and says so.
  #makeInput(making, then, withCost = false) {
    const waiting = this.#view.list().waitingFor();
    if (waiting) {
      this.#notice.say(`The list is not yet input: it waits for ${waiting}.`);
      return;
    }
    // The cost, where it is wanted, is asked of the same list as the file,
    // so that the two go together whatever is typed meanwhile.
    this.#making = making;
    // (Each request's arrays go to the worker, and are gone from here: the
    // list as the file is made of it is kept in short, its first crops.)
    const list = () => this.#view.list().values();
    const { pre, prepre, count, sizes, kinds } = this.#view.list();
    const made = { pre, prepre, count, sizes: sizes.slice(0, SHARED_CROPS), kinds: kinds.slice(0, SHARED_CROPS) };
    Promise.all([this.#requests.input(list()), withCost ? this.#requests.cost(list()) : {}])
      .then(([{ data }, cost]) => {
        this.#making = null;
        then(data, cost, made);
      })
      .catch(unlessStopped);
  }

  download() {
    this.#makeInput('download', (data) => this.#save(data));
  }

  #save(data, reason = '') {
    const link = this.#document.createElement('a');
    link.href = URL.createObjectURL(data);
    const name = inputName();
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
    this.#notice.say(
      `${reason}Downloaded the list as input (${amount(data.size)} bytes): cropcost < ${name} gives its cost.`,
    );
  }

  // The input file and its cost, to another app through the browser's
  // share sheet; where the browser shares no file, a download instead.
  // The share sheet needs the click's activation, which a list that takes
  // seconds to write out may outlast: it is then downloaded, and said why.
  share() {
    this.#makeInput(
      'share',
      async (data, answer, made) => {
        const { cost } = answer;
        const name = inputName();
        const file = new File([data], name, { type: 'text/plain' });
        if (!navigator.share || !navigator.canShare?.({ files: [file] })) {
          this.#save(data, 'This browser cannot share a file. ');
          return;
        }
        const text = shareText(made, answer, (i) => this.#worths.of(made, i));
        try {
          await navigator.share({ files: [file], title: name, ...(text && { text }) });
        } catch (error) {
          if (error.name === 'AbortError') {
            this.#notice.say('The share was cancelled: nothing was sent.');
          } else {
            this.#save(data, `The list could not be shared (${errorText(error)}). `);
          }
          return;
        }
        this.#notice.say(`Shared the list as input (${amount(data.size)} bytes)${text && `, with its cost=${cost}`}.`);
      },
      true,
    );
  }
}
