// The list's notice: the status line (#list-status), which says what was
// done and why; the offer under it (#list-offer) to run a file the list
// could not read in the console; and the line at the top of the cost bar
// (#list-history), which says the last change with Undo and Redo, in view
// where the person acts. Nothing else writes them or sets their buttons'
// hidden flags.
// One line each at a phone's width (360 px).
const LEAD = 'Type your crops to see what they cost.';
const EXAMPLE_LEAD = 'An example: type yours to see its cost.';
const EXAMPLE_NOTE = 'This is an example list: type over it, or Clear the list to start your own.';

export class ListNotice {
  #status;
  #offer;
  #history;
  #historySaid;
  #undoButton;
  #redoButton;
  #consoleButton;
  #message;
  #storageWarning;
  #refused;
  #lead;

  // `onUndo()` and `onRedo()` are told of a click on Undo or Redo;
  // `onRunInConsole(file)` of one on "Run it in the console", with the
  // file offered.
  constructor(document, { onUndo, onRedo, onRunInConsole }) {
    const get = (id) => document.getElementById(id);
    this.#status = get('list-status');
    this.#offer = get('list-offer');
    this.#history = get('list-history');
    this.#historySaid = get('history-said');
    this.#undoButton = get('undo-list');
    this.#redoButton = get('redo-list');
    this.#consoleButton = get('run-in-console');
    // The line at the top of the list: what the page does, and whether the
    // list is an example.
    this.#lead = get('list-lead');
    // What the status line says, less the storage warning.
    this.#message = '';
    // Why the list is not kept in this browser: said after every message
    // until the page is opened again.
    this.#storageWarning = '';
    // The file the list could not read, offered to the console until it is
    // run there or Undo takes the offer's place; while it is offered, edits
    // leave the offer shown.
    this.#refused = null;
    this.#undoButton.addEventListener('click', () => onUndo());
    this.#redoButton.addEventListener('click', () => onRedo());
    this.#consoleButton.addEventListener('click', () => {
      const file = this.#refused;
      this.hideOffer();
      this.#refused = null;
      if (file) {
        onRunInConsole(file);
      }
    });
  }

  say(message) {
    this.#message = message;
    this.#status.textContent = [message, this.#storageWarning].filter(Boolean).join(' ');
  }

  // The list is the first visit's example (`example`), or the person's: so
  // the line at the top says, and the status line while it is.
  showExample(example) {
    this.#lead.textContent = example ? EXAMPLE_LEAD : LEAD;
    if (example) {
      this.say(EXAMPLE_NOTE);
    } else {
      this.withdraw(EXAMPLE_NOTE);
    }
  }

  // The message said no more, if it is still the one said.
  withdraw(message) {
    if (this.#message === message) {
      this.say('');
    }
  }

  warnStorage(warning) {
    this.#storageWarning = warning;
    this.say(this.#message);
  }

  // The last change (`said`, or none), and which of Undo and Redo there is
  // to do. A button that goes while it holds the keyboard leaves it on the
  // other, or gives it back (false).
  showHistory(said, { canUndo, canRedo }) {
    const focused = this.#undoButton.ownerDocument.activeElement;
    const holding = [this.#undoButton, this.#redoButton].find((button) => button === focused);
    this.#historySaid.textContent = said;
    this.#undoButton.hidden = !canUndo;
    this.#redoButton.hidden = !canRedo;
    this.#history.hidden = !canUndo && !canRedo;
    if (holding?.hidden) {
      const other = holding === this.#undoButton ? this.#redoButton : this.#undoButton;
      if (other.hidden) {
        return false;
      }
      other.focus();
    }
    return true;
  }

  // The refused file offered to the console, with the keyboard on the offer.
  offerConsole(file) {
    this.#refused = file;
    this.#offer.hidden = false;
    this.#consoleButton.focus();
  }

  // The refused file's offer withdrawn: a list came in its place.
  hideOffer() {
    this.#refused = null;
    this.#offer.hidden = true;
  }
}

// A count as the notice says it: 1,000.
export const amount = (n) => n.toLocaleString('en');
export const crops = (n) => `${amount(n)} crop${n === 1 ? '' : 's'}`;

// What an error says, or its name where its message is empty (a full
// storage's QuotaExceededError may have none).
export function errorText(error) {
  return error?.message || error?.name || String(error);
}
