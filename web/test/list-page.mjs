// The crop list view as a person uses it (Playwright's page-object
// pattern): the selectors, reads and waits of the list, so that a case reads
// as what the person types, taps and sees. The list's cost is checked
// against the native program's on the list's text, which the test keeps
// beside it as the person's list: `{ pre, prepre, crops: [[size, kind]...] }`.
// Made by page-driver.mjs for each engine's browser `b`, which it may launch
// again between cases, and by the benchmark, measure.mjs.
import assert from 'node:assert/strict';

import { ROW_HEIGHT } from '../list/list-rows.js';
import { runNative } from './settings.mjs';

// The native program's cost line on an input, as "cost=N", or null.
export const nativeCost = (input) => /cost=-?\d+\n$/.exec(runNative(input))?.[0].trim() ?? null;
// A list's text as the command line takes it.
export const listText = ({ pre, prepre, crops }) =>
  `${crops.length} ${pre} ${prepre}\n${crops.map(([size, kind]) => `${size} ${kind}\n`).join('')}`;
// The native program's cost of a list.
export const costOf = (list) => nativeCost(listText(list));

// What the list's lines say, where a case names them whole.
export const NO_CROPS = 'No crops yet: add one.';
// A cost line that is a cost, not a field waited for or a cost being
// worked out.
export const PLAIN_COST = /^cost=-?\d+$/;
// The list a first visit shows (the README's), and what the list says of it.
export const EXAMPLE = Object.freeze({
  pre: '10',
  prepre: '20',
  crops: Object.freeze([Object.freeze([3, 'a']), Object.freeze([2, 'b'])]),
});
export const EXAMPLE_SAID = 'This is an example list: type over it, or Clear the list to start your own.';
// The cost line of a list whose field waits for a value: `what` is the
// field, as "crop 2's size" or "the rain value pre".
export const waitingFor = (what) => `cost: waiting for ${what}`;
// The same once a cost was shown: it stays, as the list's so far.
export const waitingSoFar = (cost, what) => `${cost} so far, waiting for ${what}`;
export const PRE_EMPTY = `${waitingFor('the rain value pre')} (it is empty)`;
// A pattern of the whole of `text`, for the waits that take a pattern.
export const exactly = (text) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
// Two crops, for a case that needs a list typed and kept: a copy of its
// own each time, to change.
export const smallList = () => ({
  pre: '1',
  prepre: '2',
  crops: [
    [3, 'a'],
    [4, 'b'],
  ],
});
// The name Download and Share give the list's file: the day it is made.
export const INPUT_FILE = /^crops-\d{4}-\d{2}-\d{2}\.txt$/;
// The page's store, served so that a test can keep other tabs' changes
// from it (missOtherTabs): fresh({ rewrite: MISSING_OTHER_TABS }).
export const MISSING_OTHER_TABS = {
  '/list/list-store.js': (/** @type {string} */ source) => {
    const heard = "addEventListener('storage', (event) => {";
    if (!source.includes(heard)) {
      throw new Error("list-store.js no longer listens for other tabs' changes as the tests expect");
    }
    return source.replace(heard, `${heard} if (window.missingOtherTabs) return;`);
  },
};
// The crop count as the list says it.
export const cropsCount = (n) => (n === 0 ? NO_CROPS : `${n.toLocaleString('en')} crop${n === 1 ? '' : 's'}`);

// `b` is the browser the cases drive (browsers.mjs); `engine` its name,
// `visit` the driver's load of an address, `text` and `save` the console
// page's reads of an element's text and of a file saved.
export function listPage(b, { engine, visit, text, save }) {
  // The cost line as it stands.
  const cost = () => text('#list-cost');
  // What the list says it did (its status line), and a wait for it: a text
  // it starts with, or a pattern.
  const said = () => text('#list-status');
  const waitForSaid = (what, timeout) =>
    b.waitFor(
      ([source, flags, start]) => {
        const shown = document.getElementById('list-status').textContent;
        return start ? shown.startsWith(source) : new RegExp(source, flags).test(shown);
      },
      typeof what === 'string' ? [what, '', true] : [what.source, what.flags, false],
      timeout,
    );
  // The cost line waiting for a field's value (with the cost so far or
  // none), or matching a pattern.
  const waitForCostLine = (what, timeout) =>
    b.waitFor(
      ([source, flags, part]) => {
        const shown = document.getElementById('list-cost').textContent;
        return part ? shown.includes(source) : new RegExp(source, flags).test(shown);
      },
      typeof what === 'string' ? [`waiting for ${what}`, '', true] : [what.source, what.flags, false],
      timeout,
    );
  // The crop count, and a wait until it says `shown` (a number of crops, or
  // the text).
  const count = () => text('#crops-count');
  const waitForCount = (shown, timeout) =>
    b.waitFor(
      (c) => document.getElementById('crops-count').textContent === c,
      typeof shown === 'number' ? cropsCount(shown) : shown,
      timeout,
    );
  // A field's text, and the field's own word on it (its descriptions).
  const value = (selector) =>
    b.evaluate((s) => /** @type {HTMLInputElement | null} */ (document.querySelector(s))?.value, selector);
  const fieldSays = (selector) =>
    b.evaluate(
      (s) =>
        document
          .querySelector(s)
          .getAttribute('aria-describedby')
          .split(' ')
          .map((id) => document.getElementById(id).textContent)
          .filter(Boolean)
          .join(' '),
      selector,
    );
  const invalid = (selector) => b.evaluate((s) => document.querySelector(s).getAttribute('aria-invalid'), selector);
  // The list's view shown, or the other one.
  const waitForShown = (timeout) => b.waitFor(() => !document.getElementById('list-view').hidden, null, timeout);
  const waitForHidden = (timeout) => b.waitFor(() => document.getElementById('list-view').hidden, null, timeout);
  // Until the field of `selector` holds `shown`.
  const waitForValue = (selector, shown, timeout) =>
    b.waitFor(
      ([s, v]) => /** @type {HTMLInputElement | null} */ (document.querySelector(s))?.value === v,
      [selector, shown],
      timeout,
    );
  // The explanation of the cost, and a wait for it: a text it starts with.
  const explanation = () => text('#cost-explained');
  const waitForExplanation = (start, timeout) =>
    b.waitFor((t) => document.getElementById('cost-explained').textContent.startsWith(t), start, timeout);
  // A file chosen with the list's Open.
  const openFile = (path) => b.setFile('#open-list', path);
  // The offer (Undo) gone, as after an edit.
  const waitForNoOffer = (timeout) => b.waitFor(() => document.getElementById('list-offer').hidden, null, timeout);
  // Undo offered, as after a Clear.
  const waitForUndoOffered = () =>
    b.waitFor(() => !document.getElementById('list-history').hidden && !document.getElementById('undo-list').hidden);
  // Undo no longer offered.
  const waitForNoUndo = (timeout) =>
    b.waitFor(
      () => document.getElementById('list-history').hidden || document.getElementById('undo-list').hidden,
      null,
      timeout,
    );
  // Whether the button of `selector` is offered: in the page, not hidden.
  const isOffered = (selector) =>
    b.evaluate((s) => {
      const button = /** @type {HTMLElement | null} */ (document.querySelector(s));
      return Boolean(button && !button.closest('[hidden]'));
    }, selector);
  // Until the control is offered, or until it is not.
  const waitForOffered = (selector, offered, what) =>
    b
      .waitFor(
        ({ s, o }) => {
          const button = /** @type {HTMLElement | null} */ (document.querySelector(s));
          return Boolean(button && !button.closest('[hidden]')) === o;
        },
        { s: selector, o: offered },
        10_000,
      )
      .catch(() => assert.fail(`${what}: ${offered ? 'not offered' : 'still offered'}`));
  // The line over the bar that says the last change, and whether Undo and
  // Redo are there.
  const history = () =>
    b.evaluate(() => ({
      said: document.getElementById('list-history').hidden ? null : document.getElementById('history-said').textContent,
      undo: !document.getElementById('list-history').hidden && !document.getElementById('undo-list').hidden,
      redo: !document.getElementById('list-history').hidden && !document.getElementById('redo-list').hidden,
    }));
  // Undo or Redo tapped, and the line seen to say so.
  const undo = async () => {
    await b.click('#undo-list');
    await b.waitFor(() => /^Undone: /.test(document.getElementById('history-said').textContent));
  };
  const redo = async () => {
    await b.click('#redo-list');
    await b.waitFor(() => /^Redone: /.test(document.getElementById('history-said').textContent));
  };
  // Download as input, saved as a person saves it (the console page's save).
  // (An earlier catchDownloads on the page is let go first.)
  const saveDownload = async () => {
    await b.evaluate(() => {
      window.downloadsCaught = false;
    });
    return save(
      async () => {},
      () => b.click('#download-input'),
    );
  };
  // The cost as it is once the worker has answered for the list as it stands.
  const waitForCost = (expected, timeout = 30_000) =>
    b
      .waitFor(
        (e) => {
          const shown = document.getElementById('list-cost');
          return shown.textContent === e && !shown.hasAttribute('aria-busy');
        },
        expected,
        timeout,
      )
      .catch(async (error) => {
        // The fields beside it, and their own cost where every crop is in
        // view: a cost that is theirs says the list typed is not the one the
        // test meant, one that is not says the page showed another list's.
        const shown = await b.evaluate(() => {
          const cost = document.getElementById('list-cost');
          const rows = [
            .../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#crops .crop:not([hidden])')),
          ]
            .map(
              (e) =>
                /** @type {[number, string, string]} */ ([
                  Number(e.dataset.index),
                  /** @type {HTMLInputElement} */ (e.querySelector('.size')).value,
                  /** @type {HTMLInputElement} */ (e.querySelector('.kind')).value,
                ]),
            )
            .sort(([x], [y]) => x - y);
          return {
            cost: cost.textContent,
            busy: cost.hasAttribute('aria-busy'),
            pre: /** @type {HTMLInputElement} */ (document.getElementById('pre')).value,
            prepre: /** @type {HTMLInputElement} */ (document.getElementById('prepre')).value,
            count: document.getElementById('crops-count').textContent,
            rows,
            said: document.getElementById('list-status').textContent,
          };
        });
        const crops = shown.rows.map(([, size, kind]) => [size, kind]);
        const whole =
          Number.parseInt(shown.count.replaceAll(',', ''), 10) === crops.length ||
          (crops.length === 0 && /^No crops/.test(shown.count));
        const fields = listText({ ...shown, crops })
          .trim()
          .replaceAll('\n', ' / ');
        throw new Error(
          `the list's cost is "${shown.cost}"${shown.busy ? ' (busy)' : ''}, not "${expected}", beside fields of ` +
            `"${fields}"${whole ? `, whose cost is ${nativeCost(listText({ ...shown, crops }))}` : ` (${shown.count})`}, the list saying "${shown.said}" (${error.message})`,
        );
      });
  async function toList() {
    await b.click('#to-list');
    await b.waitFor(
      () => !document.getElementById('list-view').hidden && document.getElementById('console-view').hidden,
    );
    // The list takes no edit until the kept one is read.
    await b.waitFor(() => !/^cost: reading/.test(document.getElementById('list-cost').textContent), null, 30_000);
  }
  // A field clicked, as a person taps it (a crop's field scrolled to
  // first), and the keyboard seen in it before the next step, as a person
  // sees the cursor there before going on. A click that did not reach it
  // is clicked again once, and said; twice is a failure, by name, rather
  // than a wrong cost later. (Under a loaded machine's WebKit, a Remove
  // once acted on the crop focused before the click on another crop.)
  async function focusField(selector) {
    const at = /data-index="(\d+)"/.exec(selector);
    for (let tries = 1; ; ++tries) {
      if (at) {
        await reach(Number(at[1]));
      }
      await b.click(selector);
      try {
        await b.waitFor((s) => document.activeElement === document.querySelector(s), selector, 5_000);
        return;
      } catch {
        const focused = await b.evaluate(() => {
          const e = document.activeElement;
          return e?.getAttribute('aria-label') ?? (e?.id || e?.tagName);
        });
        if (tries === 2) {
          throw new Error(`a click on ${selector}, made twice, left the keyboard on ${focused}`);
        }
        console.log(`${engine}: a click on ${selector} left the keyboard on ${focused}: clicked again`);
      }
    }
  }
  // A field's text typed over, as a person selects it and types.
  async function retype(selector, typed) {
    await focusField(selector);
    await b.evaluate((s) => document.querySelector(s).select(), selector);
    await b.type(typed);
  }
  const row = (i, field) => `#crops .crop[data-index="${i}"]:not([hidden]) .${field}`;
  // The list scrolled, as a person scrolls it, until crop i is in view.
  async function reach(i) {
    await b.evaluate(
      (at, height) => {
        const element = document.querySelector(`#crops .crop[data-index="${at}"]:not([hidden])`);
        if (element) {
          element.scrollIntoView({ block: 'nearest' });
        } else {
          document.getElementById('crops').scrollTop = at * height - 10;
        }
      },
      i,
      ROW_HEIGHT,
    );
    await b.waitFor((s) => document.querySelector(s) !== null, row(i, 'size'));
    // Clear of the cost bar held over the foot of the view, as a person
    // brings a row out from under it before tapping it.
    await b.evaluate(
      (s) => document.querySelector(s).closest('.crop').scrollIntoView({ block: 'nearest' }),
      row(i, 'size'),
    );
  }
  // Until row i is in view: inside the list's box, and not under the cost bar.
  const waitForInView = (i, timeout = 5_000) =>
    b.waitFor(
      (at) => {
        const element = document.querySelector(`#crops .crop[data-index="${at}"]:not([hidden])`);
        if (!element) {
          return false;
        }
        const row = element.getBoundingClientRect();
        const box = document.getElementById('crops').getBoundingClientRect();
        const bar = document.getElementById('cost-bar').getBoundingClientRect();
        return row.top >= box.top - 1 && row.bottom <= box.bottom + 1 && row.bottom <= Math.max(bar.top, 0) + 1;
      },
      i,
      timeout,
    );
  // The crop list still, as a person sees it before tapping: its cost
  // and explanation in. They move what is below them as they come, and a
  // loaded WebKit clicked where a button had been (Clear, Add a crop,
  // Undo), on the list or the page. A view that gets no cost in that time
  // is tapped as it is.
  const waitForStill = () =>
    b
      .waitFor(
        () => {
          const cost = document.getElementById('list-cost');
          return (
            !cost.hasAttribute('aria-busy') &&
            !/^(…|cost: working|cost: reading)/.test(cost.textContent) &&
            !document.getElementById('cost-explained').hasAttribute('aria-busy')
          );
        },
        null,
        10_000,
      )
      .catch(() => {});
  // The list cleared, as a person taps Clear once the list is still, and
  // seen cleared before anything is typed into it. Clear is brought to the
  // middle of the view first, clear of the cost bar.
  async function clear() {
    await waitForStill();
    await b.evaluate(() => document.getElementById('clear-list').scrollIntoView({ block: 'center' }));
    await b.click('#clear-list');
    await waitForCount(NO_CROPS);
  }
  // A list typed by keyboard alone into a cleared list: the rain values,
  // then for each crop its size, Tab, its kind, and Enter for the next.
  // Each field is seen to hold the keyboard before it is typed in, as a
  // person sees the cursor move. (Under a loaded machine's WebKit, Add a
  // crop has left the keyboard on the page's body: typed blind, two crops
  // became one holding the second's keys, whose cost, right for its
  // fields, read as another list's.)
  async function typeList({ pre, prepre, crops }) {
    await toList();
    await clear();
    await b.click('#pre');
    await b.type(pre);
    await b.click('#prepre');
    await b.type(prepre);
    await waitForStill();
    await b.click('#add-crop');
    for (const [i, [size, kind]] of crops.entries()) {
      if (i > 0) {
        await b.press('Enter');
      }
      await keyboardIn(row(i, 'size'), i > 0 ? `Enter after crop ${i}` : 'Add a crop');
      await b.type(String(size));
      await b.press('Tab');
      await keyboardIn(row(i, 'kind'), `Tab from crop ${i + 1}'s size`);
      await b.type(kind);
    }
  }
  // The line at the top of the list: its text, how many lines it takes,
  // and whether it is in view above the rain values.
  async function lead() {
    return b.evaluate(() => {
      const shown = document.getElementById('list-lead');
      const text = document.createRange();
      text.selectNodeContents(shown);
      const { top, bottom } = shown.getBoundingClientRect();
      return {
        text: shown.textContent,
        lines: new Set([...text.getClientRects()].map((line) => Math.round(line.top))).size,
        atTop: top >= 0 && bottom <= document.getElementById('pre').getBoundingClientRect().top,
      };
    });
  }
  // What the field of `selector` says under it (a rain value's line, or its
  // crop's): its text, its lines, and whether any of it is cut off.
  async function fieldNote(selector) {
    return b.evaluate((s) => {
      const field = document.querySelector(s);
      const note = field.closest('.crop')?.querySelector('.why') ?? document.getElementById(`${field.id}-why`);
      const text = document.createRange();
      text.selectNodeContents(note);
      return {
        text: note.textContent,
        lines: new Set([...text.getClientRects()].map((line) => Math.round(line.top))).size,
        cut: note.scrollWidth > note.clientWidth + 1 || note.scrollHeight > note.clientHeight + 1,
      };
    }, selector);
  }
  // The tariff's chart as drawn: its labels (where they are, and at what
  // size at the page's width), those under the net axis in order, the
  // bands' edges, whether an axis is broken, the marker's place, the band
  // shaded and the caption.
  const chart = () =>
    b.evaluate(() => {
      const svg = /** @type {SVGSVGElement} */ (/** @type {unknown} */ (document.getElementById('tariff-chart')));
      const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
      const labels = [...svg.querySelectorAll('text.label')].map((label) => {
        const { left, right, top, bottom } = label.getBoundingClientRect();
        return {
          text: label.textContent,
          x: Number(label.getAttribute('x')),
          size: parseFloat(getComputedStyle(label).fontSize) * scale,
          left,
          right,
          top,
          bottom,
        };
      });
      const circle = svg.querySelector('.marker circle');
      const band = svg.querySelector('.band');
      // The net axis's labels are on one line, the chart's lowest.
      const line = (label) => Number(label.getAttribute('y'));
      const lowest = Math.max(...[...svg.querySelectorAll('text.label')].map(line));
      return {
        labels,
        netLabels: labels
          .filter((label, i) => line(svg.querySelectorAll('text.label')[i]) === lowest)
          .sort((p, q) => p.left - q.left)
          // Copies: WebDriver BiDi gives an object met twice only once.
          .map((label) => ({ ...label })),
        edges: svg.querySelectorAll('.edge').length,
        broken: svg.querySelector('.break') !== null,
        cx: circle ? Number(circle.getAttribute('cx')) : null,
        bandLeft: Number(band.getAttribute('x')),
        bandRight: Number(band.getAttribute('x')) + Number(band.getAttribute('width')),
        caption: document.getElementById('band').textContent,
      };
    });
  // The worth each row in the page shows, in the crops' order, as
  // [number, worth, worth in full]: '' where it shows none.
  const worths = () =>
    b.evaluate(() =>
      [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#crops .crop:not([hidden])'))]
        .sort((x, y) => Number(x.dataset.index) - Number(y.dataset.index))
        .map((e) => {
          const worth = /** @type {HTMLElement} */ (e.querySelector('.worth'));
          return [Number(e.dataset.index) + 1, worth.textContent, worth.title];
        }),
    );
  // Whether row i is the row for the next crop, no crop yet; null where
  // the row is not in the page.
  async function isNextRow(i) {
    return b.evaluate(
      (s) => document.querySelector(s)?.classList.contains('next-crop') ?? null,
      `#crops .crop[data-index="${i}"]:not([hidden])`,
    );
  }
  // Crop i chosen by a tap on its number, as a person chooses a row
  // without raising the keyboard.
  async function chooseCrop(i) {
    await reach(i);
    await b.click(row(i, 'number'));
  }
  // The page opened in a second tab at the list, seen to show `list` there;
  // the tab is the one driven until b.useTab(0).
  async function openSecondTab(origin, list) {
    await b.openTab(`${origin}/#list`);
    await toList();
    await catchDownloads();
    await showsList(list, 'in a second tab');
  }
  // The page loaded again at the list, which shows `list` (showsList).
  async function reloadedShows(origin, list, when) {
    await reloadToList(origin);
    await catchDownloads();
    await showsList(list, when);
  }
  // A list typed, and the native program's cost for it seen.
  async function typeToCost(list) {
    await typeList(list);
    await waitForCost(costOf(list));
  }
  // Until the keyboard is in the field of `selector`, where `after` (the
  // step before, named in the failure) should have put it.
  const keyboardIn = (selector, after) =>
    b
      .waitFor((s) => document.activeElement === document.querySelector(s), selector, 5_000)
      .catch(async () => {
        const e = await b.evaluate(
          () =>
            document.activeElement?.getAttribute('aria-label') ??
            (document.activeElement?.id || document.activeElement?.tagName),
        );
        throw new Error(`${after} left the keyboard on ${e}, not in ${selector}`);
      });
  // The list's downloads caught in the page, as Blobs, not saved.
  const catchDownloads = () =>
    b.evaluate(() => {
      window.downloads = [];
      const make = URL.createObjectURL;
      URL.createObjectURL = (blob) => {
        window.downloads.push(/** @type {Blob} */ (blob));
        return make.call(URL, blob);
      };
      window.downloadsCaught = true;
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function caught() {
        if (!window.downloadsCaught || !/^crops-\d{4}-\d{2}-\d{2}\.txt$/.test(this.download)) {
          click.call(this);
        }
      };
    });

  // The list as IndexedDB holds it: "pre prepre count", or null.
  const keptList = () =>
    b.evaluate(
      () =>
        new Promise((done) => {
          const opening = indexedDB.open('cropcost');
          opening.onsuccess = () => {
            const got = opening.result.transaction('lists').objectStore('lists').get('list');
            got.onsuccess = () =>
              done(got.result ? `${got.result.pre} ${got.result.prepre} ${got.result.count}` : null);
            got.onerror = () => done(null);
          };
          opening.onerror = () => done(null);
        }),
    );
  // Every edit written: the page's journal of edits since the list it last
  // wrote whole (localStorage, list-store.js) holds none.
  const written = () =>
    b.evaluate(() => {
      const journal = JSON.parse(localStorage.getItem('cropcost-list-edits') ?? 'null');
      return !journal || journal.edits.length === 0;
    });
  // Until IndexedDB holds `expected` ("pre prepre count") with every edit
  // written, looked at every `every` ms; `what` names the list in the
  // failure ("the list", "the cleared list").
  async function waitForKept(expected, what = 'the list', every = 100) {
    for (const until = Date.now() + 10_000; (await keptList()) !== expected || !(await written());) {
      assert.ok(Date.now() < until, `${what} is kept (${await keptList()}, every edit written: ${await written()})`);
      await new Promise((done) => setTimeout(done, every));
    }
  }
  // Until every edit is written, and what IndexedDB then holds.
  async function keptOnceWritten() {
    for (const until = Date.now() + 10_000; !(await written());) {
      assert.ok(Date.now() < until, 'every edit is written');
      await new Promise((done) => setTimeout(done, 20));
    }
    return keptList();
  }
  // Another tab's changes not heard in this tab until hearOtherTabs(), as
  // in a tab too busy to take its events in time (a page served with
  // MISSING_OTHER_TABS).
  const missOtherTabs = () =>
    b.evaluate(() => {
      window.missingOtherTabs = true;
    });
  const hearOtherTabs = () =>
    b.evaluate(() => {
      window.missingOtherTabs = false;
    });
  // No tab writes the whole list until letWrite(): this tab holds the
  // storage's lock, as a tab writing a long list holds it.
  const holdWrites = () =>
    b.evaluate(
      () =>
        new Promise((held) => {
          navigator.locks.request('cropcost-list', () => {
            held(undefined);
            return new Promise((done) => {
              window.letWrite = done;
            });
          });
        }),
    );
  const letWrite = () => b.evaluate(() => window.letWrite());
  // The edits in the journal every tab reads, not yet written whole.
  const journal = () =>
    b.evaluate(() => JSON.parse(localStorage.getItem('cropcost-list-edits') ?? 'null')?.edits ?? []);
  // The page loaded again at an address that names no view, and the list
  // shown.
  async function reloadToList(origin) {
    await visit(`${origin}/`);
    await toList();
  }
  // The list's fields, row by row, as the person sees them.
  async function shownList() {
    return b.evaluate(() => ({
      pre: /** @type {HTMLInputElement} */ (document.getElementById('pre')).value,
      prepre: /** @type {HTMLInputElement} */ (document.getElementById('prepre')).value,
      count: document.getElementById('crops-count').textContent,
      // The row for the next crop is no crop.
      rows: [
        .../** @type {NodeListOf<HTMLElement>} */ (
          document.querySelectorAll('#crops .crop:not([hidden]):not(.next-crop)')
        ),
      ]
        .map(
          (element) =>
            /** @type {[number, string, string]} */ ([
              Number(element.dataset.index),
              /** @type {HTMLInputElement} */ (element.querySelector('.size')).value,
              /** @type {HTMLInputElement} */ (element.querySelector('.kind')).value,
            ]),
        )
        .sort(([x], [y]) => x - y),
    }));
  }
  // What Download writes for the list (caught by catchDownloads).
  async function downloaded() {
    await b.evaluate(() => {
      window.downloads = [];
    });
    await b.click('#download-input');
    await b.waitFor(() => window.downloads.length > 0);
    return b.evaluate(() => window.downloads.at(-1).text());
  }
  // The fields show `list`, Download writes it, and the cost is the
  // native program's on that file: the two must be the same list.
  async function showsList(list, when) {
    await waitForCost(costOf(list));
    const shown = await shownList();
    assert.deepEqual(
      { pre: shown.pre, prepre: shown.prepre },
      { pre: list.pre, prepre: list.prepre },
      `the rain values ${when}`,
    );
    const n = list.crops.length;
    assert.equal(shown.count, cropsCount(n), `the count ${when}`);
    assert.ok(shown.rows.length > 0 || n === 0, `rows are shown ${when}`);
    for (const [i, size, kind] of shown.rows) {
      assert.deepEqual([size, kind], [String(list.crops[i][0]), list.crops[i][1]], `crop ${i + 1}'s fields ${when}`);
    }
    assert.equal(await downloaded(), listText(list), `the download ${when}`);
  }
  // A file dropped on the list's view, as a person drops one, made in the
  // page: the keyboard stays where it was.
  const dropFile = (name, contents) =>
    b.evaluate(
      (n, c) => {
        const data = new DataTransfer();
        data.items.add(new File([c], n, { type: 'text/plain' }));
        document
          .getElementById('list-view')
          .dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      },
      name,
      contents,
    );
  // The element holding the keyboard: a crop's field as "index class", or
  // the element's id.
  const focusedField = () =>
    b.evaluate(() => {
      const e = document.activeElement;
      const crop = /** @type {HTMLElement | null} */ (e?.closest('.crop'));
      return crop ? `${crop.dataset.index} ${e.className}` : e?.id || e?.tagName;
    });
  // Whether the keyboard is in a text field (where a phone raises its keyboard).
  const typingIn = () => b.evaluate(() => document.activeElement?.tagName === 'INPUT');

  return {
    text,
    cost,
    waitForShown,
    waitForHidden,
    waitForValue,
    explanation,
    waitForExplanation,
    waitForNoOffer,
    waitForCost,
    said,
    waitForSaid,
    waitForCostLine,
    count,
    waitForCount,
    keyboardIn,
    typeToCost,
    reloadedShows,
    openSecondTab,
    chooseCrop,
    isNextRow,
    worths,
    chart,
    history,
    isOffered,
    waitForOffered,
    waitForInView,
    undo,
    redo,
    lead,
    fieldNote,
    value,
    fieldSays,
    invalid,
    openFile,
    waitForUndoOffered,
    waitForNoUndo,
    missOtherTabs,
    hearOtherTabs,
    holdWrites,
    letWrite,
    journal,
    saveDownload,
    toList,
    focusField,
    retype,
    row,
    reach,
    waitForStill,
    clear,
    typeList,
    catchDownloads,
    keptList,
    written,
    waitForKept,
    keptOnceWritten,
    reloadToList,
    shownList,
    downloaded,
    showsList,
    dropFile,
    focusedField,
    typingIn,
  };
}
