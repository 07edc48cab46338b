// The list's notice: the status line (#list-status), which says what was
// done and why, and the offer under it (#list-offer) to undo the last
// replacement or to run a file the list could not read in the console.
// Nothing else writes either or sets their buttons' hidden flags.
export class ListNotice {
  // `onUndo()` is told of a click on Undo; `onRunInConsole(file)` of one on
  // "Run it in the console", with the file offered.
  constructor(document, { onUndo, onRunInConsole }) {
    const get = (id) => document.getElementById(id);
    this.status = get('list-status');
    this.offer = get('list-offer');
    this.undoButton = get('undo-list');
    this.consoleButton = get('run-in-console');
    // What the status line says, less the storage warning.
    this.message = '';
    // Why the list is not kept in this browser: said after every message
    // until the page is opened again.
    this.storageWarning = '';
    // The file the list could not read, offered to the console until it is
    // run there or an edit by a row button drops it; while it is offered,
    // edits leave the offer shown.
    this.refused = null;
    this.undoButton.addEventListener('click', () => onUndo());
    this.consoleButton.addEventListener('click', () => {
      const file = this.refused;
      this.hideOffer();
      this.refused = null;
      if (file) {
        onRunInConsole(file);
      }
    });
  }

  say(message) {
    this.message = message;
    this.status.textContent = [message, this.storageWarning].filter(Boolean).join(' ');
  }

  // The message said no more, if it is still the one said.
  withdraw(message) {
    if (this.message === message) {
      this.say('');
    }
  }

  warnStorage(warning) {
    this.storageWarning = warning;
    this.say(this.message);
  }

  // Undo offered. A file refused before stays known: an edit after this
  // one still leaves the offer shown.
  offerUndo() {
    this.offer.hidden = false;
    this.undoButton.hidden = false;
    this.consoleButton.hidden = true;
  }

  // The refused file offered to the console, with the keyboard on the offer.
  offerConsole(file) {
    this.refused = file;
    this.offer.hidden = false;
    this.undoButton.hidden = true;
    this.consoleButton.hidden = false;
    this.consoleButton.focus();
  }

  // The file refused is no longer offered, once the offer is replaced.
  dropRefused() {
    this.refused = null;
  }

  hideOffer() {
    this.offer.hidden = true;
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
