// The crop list: the rain values and the crops as rows to correct, and the
// cost as the person types. The cost is the program's own, run in a worker
// (program-workers.js) on the text the list stands for (list-input.js); the
// page works out nothing of it. A field whose text the program would not
// read as the person means it keeps the text, says why, and the cost waits
// for it.
import { CostBar } from './cost-bar.js';
import { EditedList } from './edited-list.js';
import { KeptList } from './kept-list.js';
import { ListFiles } from './list-files.js';
import { ListForm, cropNumber } from './list-form.js';
import { ListNotice, amount } from './list-notice.js';
import { LIST_PHASES, PROGRAM_PHASES } from './list-phases.js';
import { ListRows } from './list-rows.js';
import { followPageLife } from './page-life.js';
import { ListUndo } from './list-undo.js';
import { NextCropRow } from './next-crop-row.js';
import { ListCost } from './list-cost.js';
import { ListClient } from './list-client.js';
import { CropWorths } from './crop-worths.js';

const CHANGED_ELSEWHERE = 'The list was changed in another tab of this page: it is shown as it now is.';

export class CropList {
  // Each is set, and said, in the constructor.
  #runInConsole;
  #notice;
  #kept;
  #list;
  #listPhase;
  #programPhase;
  #current;
  #undo;
  #requests;
  #cost;
  #files;
  #rows;
  #form;
  #typedMeanwhile;
  #nextRow;
  #worths;

  constructor(document, { runInConsole }) {
    // Opens the console view on a file the list cannot read.
    this.#runInConsole = runInConsole;
    const get = (id) => document.getElementById(id);
    // The components, each the one writer of its part of the view. The
    // cost bar keeps itself placed: nothing is asked of it.
    new CostBar(document, get('cost-bar'));
    this.#notice = new ListNotice(document, {
      onUndo: () => this.undoLast(),
      onRunInConsole: (file) => this.#runInConsole(file),
    });
    // The list kept in this browser, and other tabs' changes to it.
    this.#kept = new KeptList(this.#notice, {
      onEdited: (edits) => this.onOthersEdited(edits),
      onReplaced: () => this.reread(CHANGED_ELSEWHERE),
    });
    // The list as shown and edited.
    this.#list = new EditedList();
    // Where the view is in its life cycle (see LIST_PHASES and
    // PROGRAM_PHASES): the kept list read, the program started.
    this.#listPhase = 'reading';
    this.#programPhase = 'waiting';
    // The crop the row buttons act on: the one last focused.
    this.#current = -1;
    // Fields' texts typed while another tab's change is read: made after it.
    this.#typedMeanwhile = [];
    // The row Next opens after the last crop, no crop until typed in.
    this.#nextRow = new NextCropRow();
    // Each crop's worth, shown on its row once its module is in.
    this.#worths = new CropWorths();
    // What Undo brings back.
    this.#undo = new ListUndo();
    // The work asked of the program's worker, and the cost it gives.
    this.#requests = new ListClient(this.#notice, {
      onAnswered: () => this.#cost.onAnswered(),
      // A download or share being made went with the worker, and is not
      // one a file opened later stops; the cost and chart are asked again
      // when the next one runs.
      onLost: () => this.#files.onWorkerFailed(),
      onBack: () => this.#cost.onWorkerBack(),
    });
    this.#cost = new ListCost(document, this.#requests, {
      list: () => this.#list,
      loading: () => this.#loading,
      started: () => this.#started,
    });
    // Files in and out.
    this.#files = new ListFiles(document, this.#requests, this.#notice, this.#worths, {
      list: () => this.#list,
      canOpen: () => !this.#loading && this.#started,
      canOpenHanded: () => this.#listPhase === 'settled' && this.#started,
      onOpened: (list, message) => this.replace(new EditedList(list), message),
      onAbandoned: () => {
        this.#requests.abort();
        this.#cost.abandon();
      },
    });
    // The rain fields, the row buttons and Go to crop.
    this.#form = new ListForm(document, {
      onRain: (key, text) => this.setText([key, text]) || this.#form.restoreRain(key, this.#list[key]),
      onRainDone: () => this.goToNext(-1),
      onAdd: () =>
        this.add(this.#current >= 0 && this.#current < this.#list.count ? this.#current + 1 : this.#list.count),
      onDuplicate: () => this.duplicate(this.#current),
      onMove: (by) => this.move(this.#current, by),
      onRemove: () => this.remove(this.#current),
      onClear: () => this.clear(),
      onGoTo: (text) => this.goTo(text),
    });
    // The crops' rows.
    this.#rows = new ListRows(document, get('crops'), {
      onSize: (i, text) => this.setText(['size', i, text]),
      onKind: (i, value) => this.setText(['kind', i, value]),
      onFocus: (i) => this.select(i),
      onChoose: (i) => this.select(i),
      onEnter: (i) => this.goToNext(i),
      // A kind tapped while the person was typing in that crop (the
      // keyboard in its size or kind) goes on to the next crop's size, as
      // Next from its kind does; a tap on another crop's kind corrects
      // that one alone, and puts the keyboard in no field.
      onChosen: (i, entering) => (entering ? this.goToNext(i) : this.select(i)),
      onNextRowLeft: () => {
        this.#nextRow.close();
        this.render();
      },
    });
    followPageLife(document, {
      onHidden: () => this.#kept.flush(),
      onLeft: () => this.#kept.leave(),
      onFrozen: () => {
        this.#files.stopMaking();
        this.#requests.release();
        this.#cost.forget();
      },
      onShownAgain: () => this.onShownAgain(),
    });
  }

  // Shown again from the back-forward cache: what other tabs kept while the
  // page was frozen is read before the next edit is taken, as an edit to the
  // list as it was left would be dropped; then new workers, and the cost.
  onShownAgain() {
    if (this.#kept.resume() && !this.#loading) {
      this.#notice.say(CHANGED_ELSEWHERE);
    }
    if (this.#started) {
      this.#requests.start();
      this.#cost.resume();
    }
  }

  // The kept list is being read: no edit is taken.
  get #loading() {
    return this.#listPhase === 'reading' || this.#listPhase === 'rereading';
  }

  get #started() {
    return this.#programPhase === 'started';
  }

  // The list kept in the browser, if any, then the program: the first cost.
  async start() {
    const replacement = await this.read();
    // Just after a file, Clear or Undo, Undo is offered again after a
    // reload or a crash: the list before it is kept.
    if (replacement && this.#kept.keeps && (await this.#kept.readUndo())) {
      this.#undo.keepStored();
      this.#notice.say('The list before it was last replaced (by a file, Clear or Undo) is kept.');
      this.#notice.offerUndo();
    }
    this.#listPhase = LIST_PHASES.settle[this.#listPhase];
    this.#files.openHanded();
  }

  // The list as kept, with the edits made since: whether it is a list just
  // replaced whole, with no edit since.
  async read() {
    this.#listPhase = LIST_PHASES.read[this.#listPhase];
    this.#cost.showReading();
    this.render();
    const loaded = await this.#kept.read();
    if (loaded) {
      this.#list = loaded.list;
      this.#notice.showExample(Boolean(loaded.example));
    }
    this.#listPhase = LIST_PHASES.readDone[this.#listPhase];
    this.render({ outside: true });
    this.#cost.update({ replaced: true });
    return loaded?.replacement ?? false;
  }

  // Another tab replaced the list, or kept edits this one has not seen.
  async reread(message) {
    if (this.#loading) {
      return;
    }
    this.#undo.forget();
    this.#notice.hideOffer();
    await this.read();
    this.#notice.say(message);
    const typed = this.#typedMeanwhile.splice(0);
    typed.forEach((edit) => this.edit(edit));
    if (typed.length > 0) {
      this.showChange({ outside: true });
    }
    this.#files.openHanded();
  }

  // Another tab's edits, in the order it made them. The crop this tab's
  // keyboard and row buttons act on moves with them: the same crop at its
  // new place, or none where it was removed, which is said.
  onOthersEdited(edits) {
    if (this.#loading) {
      return;
    }
    this.#notice.showExample(false);
    const was = this.#current;
    this.#current = this.#list.applyFollowing(edits, was);
    const typing = this.#rows.typingField();
    this.render({ outside: true });
    if (typing && this.#current !== was) {
      this.#rows.refocus(typing, this.#current);
    }
    if (was >= 0 && this.#current < 0) {
      this.#notice.say(`Crop ${amount(was + 1)} was removed in another tab of this page.`);
    }
    this.#cost.update();
  }

  // An edit of this tab: made to the list and kept at once.
  edit(edit) {
    this.#list.apply(edit);
    this.#kept.note(edit, this.#list);
  }

  // The program: the costs can be worked out. Their explanation waits for
  // its own module, and says it is coming.
  onProgramLoaded(module) {
    this.#requests.setModule(module);
    this.#cost.onProgramLoaded();
    this.begin(PROGRAM_PHASES.loaded);
  }

  onExplainerLoaded(explainer) {
    this.#cost.onExplainerLoaded(explainer);
    this.#worths.load(explainer).then((loaded) => loaded && this.render());
  }

  // The view is shown: its worker starts the first time, a page that only
  // uses the console starts none.
  onShown() {
    this.begin(PROGRAM_PHASES.shown);
  }

  begin(step) {
    const was = this.#programPhase;
    this.#programPhase = step[was];
    if (was === 'started' || this.#programPhase !== 'started') {
      return;
    }
    this.#cost.begin();
    this.#files.openHanded();
  }

  onProgramFailed(message) {
    this.#cost.showNoProgram();
    this.#notice.say(message);
  }

  // `outside`: the list changed other than through the field being typed in
  // (a file, Undo, Clear, the kept list read), so every field shows it.
  render({ outside = false } = {}) {
    const list = this.#list;
    // Typing goes on while another tab's change is read (setText).
    const view = { list, current: this.#current, loading: this.#loading, typing: this.#listPhase !== 'reading' };
    this.#form.showRain(view, { outside });
    this.#rows.render(this.#nextRow.rowsView(list, this.#current, this.#worths), { outside });
    this.#form.showButtons(view);
  }

  // Something changed: shown, kept, and the cost asked for again.
  showChange({ outside = false } = {}) {
    if (outside) {
      this.#nextRow.close();
    }
    // The example changed is the person's list.
    this.#notice.showExample(false);
    if (!this.#undo.spend() && !this.#notice.refused) {
      this.#notice.hideOffer();
    }
    this.render({ outside });
    this.#cost.update({ replaced: outside });
  }

  // A field's text as typed (['pre', text], ['size', i, text]): whether it
  // was taken, as it is not while the kept list is first read. One typed
  // while another tab's change is read waits for it. The first typed in
  // the row for the next crop adds that crop.
  setText(edit) {
    const added = this.#nextRow.isOpen && edit[1] === this.#list.count;
    const edits = added ? [['add', edit[1]], edit] : [edit];
    if (this.#listPhase === 'rereading') {
      this.#typedMeanwhile.push(...edits);
      return true;
    }
    if (this.#loading) {
      return false;
    }
    if (added) {
      this.#nextRow.close();
      this.#current = edit[1];
    }
    edits.forEach((each) => this.edit(each));
    this.showChange();
    return true;
  }

  // The crop the row buttons act on; the row for the next crop is none.
  select(i) {
    i = i < this.#list.count ? i : -1;
    if (this.#current !== i) {
      this.#current = i;
      this.render();
    }
  }

  // Crop n as typed in the Go to crop field, in view with the keyboard in
  // its size: the person is about to type there.
  goTo(text) {
    const n = cropNumber(text, this.#list.count);
    return typeof n === 'string' ? this.#notice.say(n) : this.#rows.selectSize(n - 1);
  }

  // Enter on a kind (i = -1: on a rain value): on to the next crop, after
  // the last the row for one.
  goToNext(i) {
    if (i + 1 >= this.#list.count && !this.#loading) {
      this.#nextRow.open();
      this.render();
      this.#rows.focus(this.#list.count);
    } else if (i + 1 < this.#list.count) {
      this.#rows.focus(i + 1);
    }
  }

  // A crop at `at`, its size empty and its kind the one above's, with the
  // keyboard in its size.
  add(at) {
    if (this.#loading) {
      return;
    }
    this.edit(['add', at]);
    this.#current = at;
    this.showChange();
    this.#rows.focus(at);
  }

  duplicate(i) {
    if (!this.#loading) {
      this.editRow(`Duplicated crop ${amount(i + 1)} as crop ${amount(i + 2)}.`, ['duplicate', i], () => i + 1);
    }
  }

  remove(i) {
    if (this.#loading) {
      return;
    }
    this.editRow(`Removed crop ${amount(i + 1)}.`, ['remove', i], () => Math.min(i, this.#list.count - 1));
    if (this.#current < 0) {
      this.#form.focusAdd();
    }
  }

  // Swaps crop i with its neighbour.
  move(i, by) {
    const j = i + by;
    if (this.#loading || j < 0 || j >= this.#list.count) {
      return;
    }
    this.editRow(
      `Moved crop ${amount(i + 1)} ${by < 0 ? 'up' : 'down'} to crop ${amount(j + 1)}.`,
      ['swap', i, j],
      () => j,
    );
    this.#form.keepMoving(by);
  }

  // A row button's edit. The list before it is kept for Undo and said, as a
  // file or Clear is: the crop it acted on may not be in view. Then crop
  // `at()` is the current one, in view, and the keyboard stays on the button
  // (or the list), not in a field, where a phone would raise its keyboard
  // over the list for nothing typed.
  editRow(message, edit, at) {
    this.#undo.keep(this.#list.copy(), this.#current);
    this.#notice.say(message);
    this.#notice.offerUndo();
    this.edit(edit);
    const current = at();
    this.#current = current;
    this.showChange();
    if (current >= 0) {
      this.#rows.reveal(current);
    }
  }

  // Replaces the whole list, and offers to undo it.
  replace(list, message) {
    this.#undo.keep(this.#list, -1);
    this.#kept.replace(list, this.#list);
    this.#list = list;
    this.#current = -1;
    this.#rows.box.scrollTop = 0;
    this.#notice.say(message);
    this.#notice.offerUndo();
    this.showChange({ outside: true });
  }

  clear() {
    this.replace(new EditedList(), 'The list is cleared.');
  }

  async undoLast() {
    if (!this.#undo.offered || this.#loading) {
      return;
    }
    const undo = this.#undo.take();
    if (undo.stored && !(await this.#undo.readStored(undo, this.#kept))) {
      this.#notice.hideOffer();
      this.#notice.say("The list before could not be read from this browser's storage.");
      return;
    }
    this.#kept.replace(undo.list, this.#list);
    this.#list = undo.list;
    this.#current = undo.current;
    this.#notice.hideOffer();
    this.#notice.say('The list is back as it was.');
    this.showChange({ outside: true });
    // The Undo button is gone with the offer: the keyboard goes to the
    // list, with the crop it was on in view.
    this.#rows.focusList(this.#current);
  }

  // A file handed to the installed app (start.js), with the count of those
  // that came with it.
  take(file, count, how) {
    this.#files.take(file, count, how);
  }
}
