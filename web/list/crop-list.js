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
import { ListHistory } from './list-history.js';
import { RowActions } from './row-actions.js';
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
  #history;
  #requests;
  #cost;
  #files;
  #rows;
  #form;
  #typedMeanwhile;
  #nextRow;
  #worths;
  #actions;

  constructor(document, { runInConsole }) {
    // Opens the console view on a file the list cannot read.
    this.#runInConsole = runInConsole;
    const get = (id) => document.getElementById(id);
    // The components, each the one writer of its part of the view. The
    // cost bar keeps itself placed: nothing is asked of it.
    new CostBar(document, get('cost-bar'));
    this.#notice = new ListNotice(document, {
      onUndo: () => this.travel(true),
      onRedo: () => this.travel(false),
      onRunInConsole: (file) => this.#runInConsole(file),
    });
    // The list kept in this browser, and other tabs' changes to it.
    this.#kept = new KeptList(this.#notice, {
      onEdited: (edits) => this.onOthersEdited(edits),
      onReplaced: () => this.reread(CHANGED_ELSEWHERE),
      onHistory: () => this.#adoptHistory(),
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
    // What Undo and Redo go through.
    this.#history = new ListHistory({
      edit: (edit) => this.edit(edit),
      list: () => this.#list,
      swap: (list) => this.#swap(list),
      keep: (data) => this.#kept.keepHistory(data),
    });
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
        this.#actions.add(
          this.#current >= 0 && this.#current < this.#list.count ? this.#current + 1 : this.#list.count,
        ),
      onDuplicate: () => this.#actions.duplicate(this.#current),
      onMove: (by) => this.#actions.move(this.#current, by),
      onRemove: () => this.#actions.remove(this.#current),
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
      onOverflow: () => this.render(),
      onNextRowLeft: () => {
        this.#nextRow.close();
        this.render();
      },
    });
    // What the row buttons do.
    const parts = { history: this.#history, notice: this.#notice, rows: this.#rows, form: this.#form };
    this.#actions = new RowActions(parts, {
      list: () => this.#list,
      loading: () => this.#loading,
      current: () => this.#current,
      onChanged: (current) => {
        this.#current = current;
        this.showChange();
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
    // Undo goes on where it was left; where no history is kept for the list
    // (a release that kept none), just after a file, Clear or Undo, the list
    // before it is still kept, and offered.
    if (!this.#adoptHistory() && replacement && this.#kept.keeps && (await this.#kept.readUndo())) {
      this.#history.recordStored('Replaced the list');
      this.#notice.say('The list before it was last replaced (by a file, Clear or Undo) is kept.');
      this.#showHistory();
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
    this.#history.forget();
    this.#showHistory();
    this.#notice.hideOffer();
    await this.read();
    // Changes made meanwhile were made on the list before it was read again.
    this.#history.forget();
    this.#showHistory();
    this.#adoptHistory();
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
    // This tab's changes may no longer be where they were made.
    this.#history.forget();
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
    this.#form.showButtons({ ...view, long: this.#rows.overflows });
  }

  // Something changed: shown, kept, and the cost asked for again.
  showChange({ outside = false } = {}) {
    if (outside) {
      this.#nextRow.close();
    }
    // The example changed is the person's list.
    this.#notice.showExample(false);
    this.#showHistory();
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
    const before = this.#current;
    if (added) {
      this.#nextRow.close();
      this.#current = edit[1];
    }
    this.#history.typed(edits, before, this.#current);
    this.showChange();
    return true;
  }

  // The crop the row buttons act on; the row for the next crop is none.
  select(i) {
    i = i < this.#list.count ? i : -1;
    // The next keys are typed in this crop: a change of their own.
    this.#history.seal();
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

  // Replaces the whole list, which Undo brings back (`said`, the change
  // as the history line says it: "Opened crops.txt").
  replace(list, message, said = message.replace(/:.*$|\.$/s, '')) {
    const before = this.#current;
    const { list: replaced, kept } = this.#swap(list);
    this.#history.recordReplaced(said, replaced, before, kept);
    this.#current = -1;
    this.#rows.box.scrollTop = 0;
    this.#notice.say(message);
    this.#notice.hideOffer();
    this.showChange({ outside: true });
  }

  clear() {
    this.replace(new EditedList(), 'The list is cleared.', 'Cleared the list');
  }

  // `list` in place of the list: the one it replaced, and the promise of
  // both kept.
  #swap(list) {
    const other = this.#list;
    const kept = this.#kept.replace(list, other);
    this.#list = list;
    return { list: other, kept };
  }

  // The history kept for the list as shown (another tab's, or this tab's
  // before a reload), taken up: whether there was one.
  #adoptHistory() {
    const adopted = !this.#loading && this.#history.adopt(this.#kept.readHistory());
    if (adopted) {
      this.#showHistory();
    }
    return adopted;
  }

  #showHistory() {
    return this.#notice.showHistory(this.#history.said, this.#history);
  }

  // Undo (`back`) or Redo of the last change, with the crop it was made on
  // in view. The keyboard stays on the button while there is more to do.
  async travel(back) {
    const step = this.#loading ? null : await this.#history.travel(back, this.#kept);
    if (!step) {
      if (this.#history.lost) {
        this.#notice.say("The list before could not be read from this browser's storage.");
      }
      this.#showHistory();
      return;
    }
    this.#current = back ? step.before : step.after;
    this.#notice.say(this.#history.said);
    this.showChange({ outside: true });
    if (!this.#showHistory()) {
      this.#rows.focusList(this.#current);
    } else if (this.#current >= 0) {
      this.#rows.reveal(this.#current);
    }
  }

  // A file handed to the installed app (start.js), with the count of those
  // that came with it.
  take(file, count, how) {
    this.#files.take(file, count, how);
  }
}
