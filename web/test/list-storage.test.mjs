// The crop list kept in the browser, in every engine (page-driver.mjs):
// the kept list read and written however soon the page is reloaded, Undo
// after a reload, the back-forward cache, two tabs of the page, and the
// first visit's example list.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { inEveryEngine, pause, scratch } from './page-driver.mjs';
import {
  costOf,
  EXAMPLE,
  EXAMPLE_SAID,
  exactly,
  listText,
  MISSING_OTHER_TABS,
  smallList,
  NO_CROPS,
  PRE_EMPTY,
} from './list-page.mjs';

inEveryEngine(({ engine, b, it, fresh, server, visit, consoleView, listView }) => {
  it('the crop list: nothing typed while the kept list is read is taken or written over it', async () => {
    // The kept list's read held 3 s, as a big list's read takes.
    const s = await fresh({
      rewrite: {
        '/list/list-store.js': (source) => {
          const changed = source.replace(
            'async load() {',
            'async load() {\n    await new Promise((done) => setTimeout(done, 3000));',
          );
          assert.notEqual(changed, source, 'list-store.js has load()');
          return changed;
        },
      },
    });
    await listView.toList();
    const kept = {
      pre: '6',
      prepre: '8',
      crops: [
        [4, 'a'],
        [9, 'b'],
      ],
    };
    await listView.typeToCost(kept);
    await listView.waitForKept('6 8 2', 'the list');
    await visit(`${s.origin}/`);
    // While it is read: the cost line says so, and a key in pre is not taken.
    await listView.waitForCostLine(/reading the list kept/);
    await b.click('#pre');
    await b.type('5');
    await b.click('#add-crop');
    assert.match(await listView.cost(), /reading the list kept/, 'the keys came while the list was read');
    await listView.waitForCost(costOf(kept));
    await listView.catchDownloads();
    await listView.showsList(kept, 'once the kept list is read');
    // A key taken would be in the journal of edits until it is written:
    // what is kept once none is left to write.
    assert.equal(await listView.keptOnceWritten(), '6 8 2', 'the kept list is as it was');
  });

  it('the crop list: a key is kept however soon the page is reloaded after it, and Undo of a Clear outlives a reload', async () => {
    const s = await fresh();
    await listView.catchDownloads();
    const list = smallList();
    await listView.typeToCost(list);
    for (const [after, value] of [
      [0, '21'],
      [50, '22'],
      [150, '23'],
    ]) {
      await listView.retype('#pre', value);
      // The fixed time is the point: the page reloaded this soon after the key.
      await pause(after);
      await listView.reloadToList(s.origin);
      assert.equal(await listView.value('#pre'), value, `pre reloaded ${after} ms after its key`);
    }
    list.pre = '23';
    // A size typed and the page reloaded at once: the size too.
    await listView.retype(listView.row(1, 'size'), '9');
    await listView.reloadToList(s.origin);
    await listView.catchDownloads();
    list.crops[1] = [9, 'b'];
    await listView.showsList(list, 'after a reload just after a size typed');
    // Cleared, reloaded: Undo is offered and brings the list back.
    await listView.clear();
    await listView.waitForCostLine('the rain value pre');
    await listView.waitForKept('  0', 'the cleared list');
    await listView.reloadToList(s.origin);
    await listView.waitForUndoOffered();
    await b.click('#undo-list');
    await listView.catchDownloads();
    await listView.showsList(list, 'after Clear, a reload and Undo');
  });

  it('the crop list: Undo of a Clear cut off as it is written leaves the list and its Redo as they were', async () => {
    const s = await fresh();
    await listView.catchDownloads();
    const list = smallList();
    await listView.typeToCost(list);
    await listView.clear();
    await listView.waitForKept('  0', 'the cleared list');
    // From here, the first write to the storage is the last to go through,
    // as where the page is closed while it writes.
    await b.evaluate(() => {
      const begin = IDBDatabase.prototype.transaction;
      window.writes = [];
      IDBDatabase.prototype.transaction = function cutAfterFirst(names, mode, options) {
        const transaction = begin.call(this, names, mode, options);
        if (mode === 'readwrite') {
          const write = { done: false };
          window.writes.push(write);
          transaction.addEventListener('complete', () => {
            write.done = true;
          });
          if (window.writes.length > 1) {
            queueMicrotask(() => transaction.abort());
          }
        }
        return transaction;
      };
    });
    await b.click('#undo-list');
    await b.waitFor(() => window.writes[0]?.done === true);
    await listView.reloadedShows(s.origin, list, 'after Undo of a Clear cut off as it was written, and a reload');
    // And its Redo is the cleared list, not the list again.
    assert.equal((await listView.history()).redo, true, 'Redo after a reload');
    await listView.redo();
    await listView.waitForCount(0);
  });

  it('the crop list: after a Clear and a reload, Undo takes back the first edit, then the Clear', async () => {
    const s = await fresh();
    await listView.catchDownloads();
    const list = smallList();
    await listView.typeToCost(list);
    await listView.clear();
    await listView.waitForKept('  0', 'the cleared list');
    await listView.reloadToList(s.origin);
    await listView.waitForUndoOffered();
    // One key: the first edit after the reload, the last change.
    await listView.retype('#pre', '7');
    await listView.undo();
    await listView.waitForValue('#pre', '');
    assert.equal(await listView.count(), NO_CROPS, 'the first Undo takes the key, and leaves the list cleared');
    await listView.undo();
    await listView.catchDownloads();
    await listView.showsList(list, 'after Clear, a reload, a key and two Undos');
    await listView.reloadedShows(s.origin, list, 'and a reload');
  });

  it("the crop list: a key typed just after a Clear is kept, however late the storage's lock is let go", async () => {
    // The lock a replacement is written under let go a second after its
    // work: a key in that time must reach the journal, as it does at any
    // other time.
    const s = await fresh({
      rewrite: {
        '/list/list-store.js': (source) => {
          const changed = source.replace(
            'const locked = (work) => (navigator.locks ? navigator.locks.request(LOCK, work) : work());',
            'const locked = async (work) => { const result = await (navigator.locks ? navigator.locks.request(LOCK, work) : work()); ' +
              'await new Promise((done) => setTimeout(done, 1000)); return result; };',
          );
          assert.notEqual(changed, source, 'list-store.js has locked()');
          return changed;
        },
      },
    });
    const list = smallList();
    await listView.typeToCost(list);
    await listView.clear();
    // The cleared list written, its lock not yet let go: a key then.
    await listView.waitForKept('  0', 'the cleared list', 20);
    await listView.retype('#pre', '7');
    // Past the lock's late letting go: the key written with the list.
    await listView.waitForKept('7  0', 'the key typed just after Clear');
    await listView.reloadToList(s.origin);
    assert.equal(await listView.value('#pre'), '7', 'the key typed just after Clear, reloaded');
  });

  it('the crop list lets its workers go while the page is kept in the back-forward cache, and takes new ones when it is shown again', async (t) => {
    const s = await fresh({}, 'list');
    await listView.toList();
    const list = smallList();
    await listView.typeToCost(list);
    const before = await consoleView.liveWorkers();
    // Once the list is kept (a page writing its storage is not kept in the
    // cache), away to a page of another origin (one of this origin would want the
    // workers' locks, and the browser drops a page whose locks are wanted),
    // and back.
    await listView.waitForKept('1 2 2', 'the list');
    const away = await server();
    await visit(`${away.origin}/#console`);
    await consoleView.waitForPrompt();
    await b.back();
    await b.waitFor((origin) => location.origin === origin, s.origin, 30_000);
    await listView.waitForShown(30_000);
    await listView.waitForCostLine(/^cost=/, 30_000);
    // Every field as it was left (WebKit empties them on the way back).
    await listView.catchDownloads();
    await listView.showsList(list, 'shown again');
    const after = await consoleView.liveWorkers();
    const kept = before.filter((name) => after.includes(name));
    if (kept.length === 0) {
      t.diagnostic(`${engine} loaded the page anew rather than keeping it`);
    }
    // The console's two workers may be the ones it had; the list's are new.
    assert.ok(
      kept.length <= 2,
      `the list's workers lived on in the cache: ${kept.length} of ${before.length} workers kept`,
    );
    // And the list goes on with the new ones.
    await listView.retype(listView.row(1, 'size'), '9');
    list.crops[1] = [9, 'b'];
    await listView.waitForCost(costOf(list));
  });

  it('the crop list shown again from the back-forward cache shows what another tab kept meanwhile, and keeps every key', async (t) => {
    const s = await fresh({}, 'list');
    await listView.toList();
    const list = smallList();
    await listView.typeToCost(list);
    await listView.waitForKept('1 2 2', 'the list');
    await b.evaluate(() => {
      window.leftHere = true;
    });
    // A key, and the page left before the list is written whole after it.
    await listView.retype(listView.row(1, 'size'), '9');
    list.crops[1] = [9, 'b'];
    const away = await server();
    await visit(`${away.origin}/#console`);
    await consoleView.waitForPrompt();
    // Meanwhile another tab changes the list.
    await b.openTab(`${s.origin}/#list`);
    try {
      await listView.toList();
      await listView.waitForValue(listView.row(1, 'size'), '9', 15_000);
      await listView.retype('#prepre', '8');
      list.prepre = '8';
      await listView.waitForCost(costOf(list));
    } finally {
      await b.closeTab(1);
    }
    await b.back();
    await b.waitFor((origin) => location.origin === origin, s.origin, 30_000);
    await listView.waitForShown(30_000);
    await listView.waitForCostLine(/^cost=/, 30_000);
    // A page whose document went as it was read (a loaded Chromium once
    // navigated again after showing it) was not kept either.
    const kept = await b
      .evaluate(() => window.leftHere === true)
      .catch((error) => {
        if (!/Execution context was destroyed/.test(error?.message)) {
          throw error;
        }
        return false;
      });
    if (!kept) {
      t.diagnostic(`${engine} loaded the page anew rather than keeping it`);
    }
    await listView.waitForCost(costOf(list));
    if (kept) {
      assert.equal(
        await listView.said(),
        'The list was changed in another tab of this page: it is shown as it now is.',
      );
    }
    await listView.catchDownloads();
    await listView.showsList(list, "shown again after another tab's change");
    // The next key is kept, with the ones before.
    await listView.retype('#pre', '5');
    list.pre = '5';
    await listView.waitForCost(costOf(list));
    assert.doesNotMatch(await listView.said(), /could not be kept/, 'the list is kept');
    await listView.reloadedShows(s.origin, list, 'reloaded after a key typed once shown again');
  });

  it("the crop list: an edit in another tab makes the example list the person's in this tab too", async () => {
    const s = await fresh({}, '');
    await listView.waitForSaid(exactly(EXAMPLE_SAID));
    await b.openTab(`${s.origin}/`);
    try {
      await listView.waitForSaid(exactly(EXAMPLE_SAID));
      await listView.retype('#pre', '7');
      await listView.waitForSaid(/^$/);
    } finally {
      await b.closeTab(1);
    }
    await listView.waitForValue('#pre', '7', 15_000);
    assert.equal(await listView.said(), '', 'the first tab no longer calls the list an example');
  });

  it("the crop list: another tab's Remove leaves this tab's keyboard in the same crop, or out of the fields where that crop went", async () => {
    const s = await fresh({}, 'list');
    await listView.toList();
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [10, 'a'],
        [20, 'b'],
        [30, 'a'],
        [40, 'b'],
        [50, 'a'],
        [60, 'b'],
      ],
    };
    await listView.typeToCost(list);
    await listView.focusField(listView.row(4, 'size'));
    await b.openTab(`${s.origin}/#list`);
    try {
      await listView.toList();
      await listView.waitForCount(6, 15_000);
      // Crop 2 removed there: crop 5 here is crop 4 now, with the keyboard in it.
      await listView.focusField(listView.row(1, 'size'));
      await b.click('#remove-crop');
      await listView.waitForCount(5);
      await b.useTab(0);
      list.crops.splice(1, 1);
      await listView.waitForCount(5, 15_000);
      assert.equal(await listView.focusedField(), '3 size', 'the keyboard after another tab removed a crop above it');
      assert.equal(
        await b.evaluate(() => /** @type {HTMLInputElement} */ (document.activeElement).value),
        '50',
        "the field holding the keyboard is the same crop's",
      );
      assert.equal(await listView.text('#remove-crop'), 'Remove crop 4', 'the row buttons act on the same crop');
      await b.type('5');
      list.crops[3] = [505, 'a'];
      await listView.catchDownloads();
      await listView.showsList(list, 'after a key in the crop the keyboard followed');
      // That very crop removed there: the keyboard leaves the fields, and the page says why.
      await listView.focusField(listView.row(3, 'size'));
      await b.useTab(1);
      await listView.focusField(listView.row(3, 'size'));
      await b.click('#remove-crop');
      await b.useTab(0);
      list.crops.splice(3, 1);
      await listView.waitForCount(4, 15_000);
      assert.equal(
        await listView.typingIn(),
        false,
        'the keyboard in a field after its crop was removed in another tab',
      );
      assert.equal(await listView.said(), 'Crop 4 was removed in another tab of this page.');
      await listView.showsList(list, 'after the crop holding the keyboard was removed in another tab');
    } finally {
      await b.closeTab(1);
    }
  });

  it('the crop list: a download being made as the page goes into the back-forward cache is said to be stopped, and the next one is made', async () => {
    await fresh({}, 'list');
    await listView.toList();
    const list = smallList();
    await listView.typeToCost(list);
    await listView.catchDownloads();
    // Left and shown again in the one task that asks for the download, so
    // that the worker making it goes before it answers.
    await b.evaluate(() => {
      document.getElementById('download-input').click();
      dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));
      dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true }));
    });
    assert.equal(await listView.said(), 'The download being made was stopped when the page was left: download again.');
    await listView.waitForCost(costOf(list));
    await listView.showsList(list, 'downloaded again');
  });

  it("the crop list: two tabs of the page show each other's changes and never write over each other", async () => {
    const s = await fresh();
    // The height asked for, not what the earlier cases' downloads left: the
    // fields are tapped clear of the cost bar.
    await b.clearDownloads();
    await listView.catchDownloads();
    const small = {
      pre: '1',
      prepre: '2',
      crops: [
        [3, 'a'],
        [4, 'b'],
      ],
    };
    await listView.typeToCost(small);
    const big = { pre: '5', prepre: '6', crops: Array.from({ length: 300 }, (_, i) => [i * 7 - 500, 'abz'[i % 3]]) };
    await listView.openSecondTab(s.origin, small);
    try {
      // A file opened in the first tab shows in the second.
      const path = join(scratch, 'two-tabs.txt');
      writeFileSync(path, listText(big));
      await b.useTab(0);
      await listView.openFile(path);
      await listView.waitForCost(costOf(big));
      await b.useTab(1);
      await listView.waitForCount(300, 15_000);
      await listView.showsList(big, 'in the second tab after a file opened in the first');
      // A key in the second shows in the first, and is kept there too.
      await listView.retype(listView.row(0, 'size'), '77');
      big.crops[0] = [77, 'a'];
      await listView.waitForCost(costOf(big));
      await b.useTab(0);
      await listView.waitForValue(listView.row(0, 'size'), '77', 15_000);
      await listView.showsList(big, 'in the first tab after a key in the second');
      await listView.retype('#prepre', '8');
      big.prepre = '8';
      await b.useTab(1);
      await listView.waitForValue('#prepre', '8', 15_000);
      await listView.showsList(big, 'in the second tab after a key in the first');
    } finally {
      await b.closeTab(1);
    }
    await listView.reloadedShows(s.origin, big, "reloaded after both tabs' changes");
  });

  it('the crop list: Undo and Redo go on after a reload, where they were left, Clear and its Undo too', async () => {
    const s = await fresh();
    await listView.catchDownloads();
    const list = smallList();
    await listView.typeToCost(list);
    await listView.focusField(listView.row(0, 'size'));
    await b.click('#remove-crop');
    await listView.retype('#pre', '9');
    const edited = { ...list, pre: '9', crops: list.crops.slice(1) };
    await listView.showsList(edited, 'after a Remove and a key');
    // Reloaded at once: the key is the last change, the Remove before it.
    await listView.reloadedShows(s.origin, edited, 'reloaded');
    assert.deepEqual(await listView.history(), { said: 'Typed in the rain value pre.', undo: true, redo: false });
    await listView.undo();
    await listView.showsList({ ...edited, pre: list.pre }, 'after a reload and Undo');
    await listView.undo();
    await listView.showsList(list, 'after a reload and two Undos');
    // What was undone is redone after another reload.
    await listView.reloadedShows(s.origin, list, 'reloaded after two Undos');
    assert.deepEqual(await listView.history(), { said: 'Undone: removed crop 1.', undo: true, redo: true });
    await listView.redo();
    await listView.showsList({ ...edited, pre: list.pre }, 'after a reload and Redo');
    // A Clear, a reload, and its Undo, then the Remove's.
    await listView.clear();
    await listView.waitForKept('  0', 'the cleared list');
    await listView.reloadToList(s.origin);
    await listView.undo();
    await listView.catchDownloads();
    await listView.showsList({ ...edited, pre: list.pre }, 'after a Clear, a reload and Undo');
    await listView.undo();
    await listView.showsList(list, 'and Undo of the Remove before the Clear');
  });

  // `list` typed in a fresh page (`options` as fresh() takes them) and shown
  // in a second tab; then `work`, and the second tab closed.
  const inTwoTabs = async (list, options, work) => {
    const s = await fresh(options);
    await b.clearDownloads();
    await listView.catchDownloads();
    await listView.typeToCost(list);
    await listView.openSecondTab(s.origin, list);
    try {
      await work();
    } finally {
      await b.closeTab(1);
    }
  };

  it('the crop list: three Removes, three Undos, a Redo, a reload and an Undo give back the list', async () => {
    const s = await fresh();
    await listView.catchDownloads();
    const list = { pre: '1', prepre: '2', crops: [1, 2, 3, 4, 5].map((n) => [n, 'ab'[n % 2]]) };
    await listView.typeToCost(list);
    // Crop 2 removed three times over: crops 2, 3 and 4 go.
    await listView.focusField(listView.row(1, 'size'));
    for (let n = 0; n < 3; ++n) {
      await b.click('#remove-crop');
    }
    await listView.showsList({ ...list, crops: [list.crops[0], list.crops[4]] }, 'after three Removes');
    for (let n = 0; n < 3; ++n) {
      await listView.undo();
    }
    await listView.showsList(list, 'after three Undos');
    await listView.redo();
    const redone = { ...list, crops: list.crops.filter((_, i) => i !== 1) };
    await listView.showsList(redone, 'after a Redo');
    await listView.reloadedShows(s.origin, redone, 'reloaded after the Redo');
    await listView.undo();
    await listView.showsList(list, 'after the reload and an Undo');
  });

  it("the crop list: a tab's Undo takes back another tab's change, and both tabs show the same history", async () => {
    const list = smallList();
    await inTwoTabs(list, {}, async () => {
      await b.useTab(0);
      await listView.retype(listView.row(1, 'size'), '8');
      const edited = { ...list, crops: [list.crops[0], [8, 'b']] };
      await listView.waitForCost(costOf(edited));
      await b.useTab(1);
      await listView.waitForValue(listView.row(1, 'size'), '8', 15_000);
      await b.waitFor(() => document.getElementById('history-said').textContent === "Typed in crop 2's size.");
      await listView.undo();
      await listView.showsList(list, "in the second tab after its Undo of the first tab's key");
      await b.useTab(0);
      await listView.waitForValue(listView.row(1, 'size'), '4', 15_000);
      await listView.showsList(list, "in the first tab after the second tab's Undo");
      assert.deepEqual(await listView.history(), { said: "Undone: typed in crop 2's size.", undo: true, redo: true });
      await listView.redo();
      await listView.showsList(edited, 'in the first tab after its Redo');
    });
  });

  it("the crop list: a change made before another tab's is heard is not undone as if it came first", async () => {
    const list = smallList();
    await inTwoTabs(list, { rewrite: MISSING_OTHER_TABS }, async () => {
      await listView.missOtherTabs();
      // The first tab duplicates crop 1; the second, not hearing it, types
      // one key in crop 2's size. In the journal's order the key comes
      // after the duplicate, and lands on the crop then second.
      await b.useTab(0);
      await listView.focusField(listView.row(0, 'size'));
      await b.click('#duplicate-crop');
      await listView.waitForCount(3);
      await b.useTab(1);
      await listView.retype(listView.row(1, 'size'), '8');
      await listView.hearOtherTabs();
      const both = { ...list, crops: [list.crops[0], [8, 'a'], list.crops[1]] };
      await listView.showsList(both, 'in the second tab, in the journal order');
      // Its Undo was worked out on the list before the duplicate: it is not
      // offered, as it would bring back crop 2 where crop 3 is.
      assert.equal((await listView.history()).undo, false, 'Undo offered for a change made out of order');
    });
  });

  it("the crop list: an edit made before another tab's earlier edit is heard is kept after it, in both tabs", async () => {
    const s = await fresh({ rewrite: MISSING_OTHER_TABS });
    await b.clearDownloads();
    await listView.catchDownloads();
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [3, 'a'],
        [4, 'b'],
        [5, 'a'],
      ],
    };
    await listView.typeToCost(list);
    await listView.waitForKept('1 2 3');
    await listView.openSecondTab(s.origin, list);
    try {
      // The first tab's edit still in the journal when the second's comes,
      // or already written whole into the list.
      for (const [i, when] of /** @type {[number, string][]} */ ([
        [0, 'in the journal'],
        [1, 'written whole'],
      ])) {
        await listView.missOtherTabs();
        if (when === 'in the journal') {
          await listView.holdWrites();
        }
        const before = String(list.crops[i][0]);
        await b.useTab(0);
        await listView.retype(listView.row(i, 'size'), `7${i}`);
        list.crops[i] = [Number(`7${i}`), list.crops[i][1]];
        await listView.waitForCost(costOf(list));
        await b.useTab(1);
        if (when === 'in the journal') {
          assert.ok((await listView.journal()).length > 0, "the first tab's edit in the journal");
        } else {
          await listView.keptOnceWritten();
        }
        assert.equal(await listView.value(listView.row(i, 'size')), before, "the first tab's edit not heard yet");
        await listView.retype('#pre', `9${i}`);
        list.pre = `9${i}`;
        await listView.hearOtherTabs();
        if (when === 'in the journal') {
          await listView.letWrite();
        }
        await listView.showsList(list, `in the second tab, its edit made with the first's ${when}`);

        await b.useTab(0);
        await listView.waitForValue('#pre', list.pre, 15_000);
        await listView.showsList(list, `in the first tab, the second's edit made with its own ${when}`);
        await b.useTab(1);
      }
    } finally {
      await b.closeTab(1);
    }
    await listView.reloadedShows(s.origin, list, "reloaded after both tabs' edits");
  });

  it('a first visit opens on the crop list with an example, which Clear takes away for good; an address naming the console opens the console', async () => {
    const example = EXAMPLE;
    // The views shown once the page's script has chosen one (and marked its tab).
    const shownView = async () => {
      await b.waitFor(() => document.querySelector('.views a[aria-current="page"]') !== null);
      return b.evaluate(() => ['list', 'console'].filter((view) => !document.getElementById(`${view}-view`).hidden));
    };
    // At a phone's size, its first screen says in a line at the top what
    // the page does, and that the list is an example.
    await b.viewport(360, 640);
    const s = await fresh({}, '');
    assert.deepEqual(await shownView(), ['list'], 'the view of a first visit');
    await listView.waitForCost(costOf(example));
    assert.equal(await listView.said(), EXAMPLE_SAID, 'the list is said to be an example');
    assert.deepEqual(
      await listView.lead(),
      { text: 'An example: type yours to see its cost.', lines: 1, atTop: true },
      'the line at the top of a first visit',
    );
    // A change to it is the person's list: no longer said to be an example,
    // and kept with the example's crops, however soon the page is reloaded.
    await listView.retype('#pre', '15');
    await listView.waitForSaid(/^$/);
    assert.deepEqual(
      await listView.lead(),
      { text: 'Type your crops to see what they cost.', lines: 1, atTop: true },
      "the line at the top once the list is the person's",
    );
    await b.viewport(900, 700);
    await visit(`${s.origin}/`);
    assert.deepEqual(await shownView(), ['list'], 'the view used last');
    await listView.waitForCost(costOf({ ...example, pre: '15' }));
    assert.equal(await listView.said(), '');
    await listView.catchDownloads();
    await listView.showsList({ ...example, pre: '15' }, 'changed and reloaded');
    // Cleared, it stays cleared.
    await listView.clear();
    await listView.waitForCostLine(exactly(PRE_EMPTY));
    await listView.waitForKept('  0', 'the cleared list');
    await listView.reloadToList(s.origin);
    await listView.catchDownloads();
    assert.equal(await listView.cost(), PRE_EMPTY);
    assert.equal(await listView.count(), NO_CROPS);
    assert.doesNotMatch(await listView.said(), /example/);

    // A first visit at #console: the console, and the console again at an
    // address that names no view; the list there is still the example.
    const other = await fresh({}, 'console');
    await consoleView.waitForPrompt();
    assert.deepEqual(await shownView(), ['console'], 'the view of a first visit at #console');
    await visit(`${other.origin}/`);
    await consoleView.waitForPrompt();
    assert.deepEqual(await shownView(), ['console'], 'the view used last');
    await listView.toList();
    await listView.waitForCost(costOf(example));
  });
});
