// The page's timed figures, printed, never asserted (the pass/fail test has
// no timing in it): in each engine, how late the page's thread runs a 10 ms
// timer (and, where the engine reports them, its long tasks) while a run
// writes without end, when a long run ends and its last screen is laid out,
// while a big file runs and while it is saved; Save's time; the browser's
// memory over the endless run. For the crop list: the time from a key to the
// cost it changes and to its being kept (in the journal, and the whole list
// written), at 1,000 crops and at a million, a million-crop file's
// opening, the memory it takes, and the page's thread meanwhile. The
// touches (taps and keys) a person makes to enter the same forty crops in
// each view, and for a task set (ten crops entered, one corrected, one
// removed, one moved, two Undos, a share), driven through the page. Then Lighthouse's performance score.
//
//   CROPCOST_ENGINES, CROPCOST_PAGE, CROPCOST_GENERATE  as for the test
//   CROPCOST_MEASURE          what to measure: console, list, entry, or some of
//                             them comma-separated (console,list,entry)
//   CROPCOST_FILE_CROPS       the big file's crops (10000000)
//   CROPCOST_ENDLESS_SECONDS  how long the endless run is watched (30)
//   CROPCOST_ENDING_CROPS     the crops of the run watched to its end (3000000)
//
// The page is driven through the tests' page objects (console-page.mjs,
// list-page.mjs), which wait for what a person waits to see before a tap
// and aim it clear of the cost bar.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { engines, launch, memorySizes } from './browsers.mjs';
import { consolePage } from './console-page.mjs';
import { costOf, listPage, PLAIN_COST } from './list-page.mjs';
import { seeded } from './random.mjs';
import { serve } from './server.mjs';
import { generate, pageDir, pause } from './settings.mjs';

const fileCrops = Number(process.env.CROPCOST_FILE_CROPS ?? 10_000_000);
const endlessSeconds = Number(process.env.CROPCOST_ENDLESS_SECONDS ?? 30);
const endingCrops = Number(process.env.CROPCOST_ENDING_CROPS ?? 3_000_000);
const selected = (process.env.CROPCOST_ENGINES ?? engines.join(',')).split(',').filter(Boolean);
const parts = (process.env.CROPCOST_MEASURE ?? 'console,list,entry').split(',');
const scratch = mkdtempSync(join(tmpdir(), 'cropcost-measure-'));
// Its generated files go however the run ends, a stop included.
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
const mb = (bytes) => `${Math.round(bytes / 2 ** 20)} MB`;

const generated = (crops) => {
  const file = join(scratch, `crops-${crops}.txt`);
  execFileSync('sh', ['-c', '"$0" "$1" > "$2"', generate, String(crops), file]);
  return file;
};
const path = parts.includes('console') ? generated(fileCrops) : null;

// From now on, in the page: the longest a 10 ms timer ran late, the number of
// ticks over 50 ms late, and Chromium's longest task and their count.
function watch() {
  window.lag = { longest: 0, over: 0, stop: false, longtask: null, longtasks: 0 };
  const tick = () => {
    const asked = performance.now();
    setTimeout(() => {
      const late = performance.now() - asked - 10;
      window.lag.longest = Math.max(window.lag.longest, late);
      window.lag.over += late > 50 ? 1 : 0;
      if (!window.lag.stop) {
        tick();
      }
    }, 10);
  };
  tick();
  if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
    window.lag.longtask = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        window.lag.longtask = Math.max(window.lag.longtask, entry.duration);
        window.lag.longtasks += 1;
      }
    }).observe({ type: 'longtask' });
  }
}
async function watched(b) {
  const lag = await b.evaluate(() => {
    window.lag.stop = true;
    return window.lag;
  });
  return (
    `a timer late by at most ${Math.round(lag.longest)} ms (${lag.over} ticks over 50 ms)` +
    (lag.longtask === null ? '' : `, ${lag.longtasks} long tasks, the longest ${Math.round(lag.longtask)} ms`)
  );
}

// The crop list's keys and their costs: for each of `keys` digits typed
// over the focused size, one at a time, the time from the key to the cost
// shown for it (the page's own clock, from the key's event).
async function keysToCost(b, keys) {
  const times = [];
  for (let k = 0; k < keys; ++k) {
    await b.evaluate(() => {
      /** @type {HTMLInputElement} */ (document.activeElement).select();
      window.keyed = null;
      window.answered = null;
      document.addEventListener(
        'keydown',
        (event) => {
          window.keyed = event.timeStamp;
        },
        { once: true, capture: true },
      );
      const cost = document.getElementById('list-cost');
      new MutationObserver((changes, observer) => {
        if (window.keyed !== null && !cost.hasAttribute('aria-busy') && cost.textContent.startsWith('cost=')) {
          window.answered = performance.now();
          observer.disconnect();
        }
      }).observe(cost, { attributes: true, childList: true, characterData: true, subtree: true });
    });
    await b.type(String((k % 9) + 1));
    await b.waitFor(() => window.answered !== null, null, 60_000);
    times.push(await b.evaluate(() => window.answered - window.keyed));
  }
  times.sort((x, y) => x - y);
  return `median ${Math.round(times[times.length >> 1])} ms, longest ${Math.round(times.at(-1))} ms over ${keys} keys`;
}

// The crop list's keys and their keeping: for each of `keys` digits typed
// over the focused size, the time from the key to its edit in the journal
// (written in the key's own task) and to the whole list's next version in
// IndexedDB (a moment after the last key).
async function keysToKept(b, keys) {
  const journaled = [];
  const written = [];
  for (let k = 0; k < keys; ++k) {
    await b.evaluate(() => {
      const journal = () => JSON.parse(localStorage.getItem('cropcost-list-edits') ?? '{"version":0,"edits":[]}');
      const field = /** @type {HTMLInputElement} */ (document.activeElement);
      field.select();
      const version = journal().version;
      window.kept = { keyed: null, journaled: null, written: null };
      document.addEventListener(
        'keydown',
        (event) => {
          window.kept.keyed = event.timeStamp;
        },
        { once: true, capture: true },
      );
      // After the page's own handler, which writes the journal.
      document.addEventListener(
        'input',
        () => {
          const edit = journal().edits.at(-1);
          if (edit?.at(-1) === field.value) {
            window.kept.journaled = performance.now();
          }
        },
        { once: true },
      );
      const poll = setInterval(() => {
        if (journal().version > version) {
          window.kept.written = performance.now();
          clearInterval(poll);
        }
      }, 5);
    });
    await b.type(String((k % 9) + 1));
    await b.waitFor(() => window.kept.written !== null && window.kept.journaled !== null, null, 60_000);
    const kept = await b.evaluate(() => window.kept);
    journaled.push(kept.journaled - kept.keyed);
    written.push(kept.written - kept.keyed);
  }
  const figures = (times) => {
    times.sort((x, y) => x - y);
    return `median ${Math.round(times[times.length >> 1])} ms, longest ${Math.round(times.at(-1))} ms`;
  };
  return `a key to its journal entry: ${figures(journaled)}; to the whole list written: ${figures(written)} (${keys} keys)`;
}

async function measureList(b, { listView }, engine) {
  // A file opened, until the list says so by its name and shows its cost.
  const openList = async (file) => {
    await listView.openFile(file);
    await listView.waitForSaid(`Opened ${basename(file)}`, 120_000);
    await listView.waitForCostLine(PLAIN_COST, 120_000);
    return listView.said();
  };
  const focusSize = () => listView.focusField(listView.row(0, 'size'));
  await listView.toList();
  await openList(generated(1000));
  await focusSize();
  await b.evaluate(watch);
  console.log(`${engine}: list of 1,000 crops, a key to its cost: ${await keysToCost(b, 20)}; ${await watched(b)}`);
  await b.evaluate(watch);
  console.log(`${engine}: list of 1,000 crops, ${await keysToKept(b, 10)}; meanwhile ${await watched(b)}`);

  const before = memorySizes(b.processes()).reduce((sum, { bytes }) => sum + bytes, 0);
  await b.evaluate(watch);
  const opening = Date.now();
  const said = await openList(generated(1_000_000));
  console.log(
    `${engine}: a million-crop file: "${said}"; its cost shown ${((Date.now() - opening) / 1000).toFixed(2)} s ` +
      `after it was chosen: ${await watched(b)}`,
  );
  await focusSize();
  await b.evaluate(watch);
  console.log(`${engine}: list of a million crops, a key to its cost: ${await keysToCost(b, 5)}; ${await watched(b)}`);
  await b.evaluate(watch);
  console.log(`${engine}: list of a million crops, ${await keysToKept(b, 5)}; meanwhile ${await watched(b)}`);
  const after = memorySizes(b.processes()).reduce((sum, { bytes }) => sum + bytes, 0);
  // performance.memory is Chromium's alone.
  const heap = await b.evaluate(
    () =>
      /** @type {Performance & { memory?: { usedJSHeapSize: number } }} */ (performance).memory?.usedJSHeapSize ?? null,
  );
  const rows = await b.evaluate(() => document.querySelectorAll('#crops .crop').length);
  console.log(
    `${engine}: the browser's PSS ${mb(before)} before the million, ${mb(after)} with it` +
      `${heap === null ? '' : `; the page's JS heap ${mb(heap)}`}; ${rows} row elements`,
  );
  await listView.clear();
}

// Forty crops as a person has them on paper: sizes of 1 to 3 digits, kinds
// in runs (mostly apple, then banana, a few of another kind).
function paperList() {
  const random = seeded(20261219);
  const kinds = [...'a'.repeat(14), ...'b'.repeat(10), ...'cc', ...'a'.repeat(8), ...'bbb', 'z', ...'aa'];
  const crops = kinds.map((kind) => {
    const digits = 1 + Math.floor(random() * 3);
    return [10 ** (digits - 1) + Math.floor(random() * 9 * 10 ** (digits - 1)), kind];
  });
  return { pre: '7.7', prepre: '0.3', crops };
}

// Each tap and key a person makes, counted as it is made through the page:
// `browser` is `b` counting each click as a tap and each key, for the page
// objects to drive. A click that a page object makes again, as one that
// left the keyboard elsewhere, counts again, and is said.
function touching(b) {
  const counted = { taps: 0, keys: 0 };
  const browser = {
    ...b,
    click: (selector) => {
      counted.taps += 1;
      return b.click(selector);
    },
    type: (text) => {
      counted.keys += text.length;
      return b.type(text);
    },
    press: (key) => {
      counted.keys += 1;
      return b.press(key);
    },
  };
  return { counted, browser };
}
const touches = ({ taps, keys }) => `${taps + keys} (${taps} tap${taps === 1 ? '' : 's'}, ${keys} keys)`;

// A list entered in the console, counted by `counting` (touching()): a tap
// on its answer field, then the count and rain line and a "size kind" line
// for each crop, each with Enter. `again`: the list entered once more, in
// a new run, whose tap on New run counts too. The run's cost.
async function enterInConsole(b, { consoleView, views }, counting, list, again = false) {
  await consoleView.toConsole();
  const touched = views(counting.browser).consoleView;
  await (again ? touched : consoleView).newRun();
  await counting.browser.click('#line');
  for (const line of [
    `${list.crops.length} ${list.pre} ${list.prepre}`,
    ...list.crops.map(([size, kind]) => `${size} ${kind}`),
  ]) {
    await touched.answer(line);
  }
  await consoleView.waitForFinish();
  return /cost=-?\d+/.exec(await consoleView.screen())?.[0] ?? null;
}

// A list entered in a cleared crop list (cleared uncounted), counted by
// `counting`: the rain fields, Add, then each crop's size and its kind: a
// tap on apple or banana, which goes on to the next crop; another kind by
// Next, its letter and Next; the last crop's kind, where it is the one
// above's, as it starts. The list's cost.
async function enterInList(b, { listView, views }, counting, list) {
  await listView.toList();
  await listView.clear();
  const touched = views(counting.browser).listView;
  const { row } = listView;
  const { type, press } = counting.browser;
  await touched.focusField('#pre');
  await type(list.pre);
  await touched.focusField('#prepre');
  await type(list.prepre);
  await listView.waitForStill();
  await counting.browser.click('#add-crop');
  let keyboardFrom = 'Add a crop';
  for (const [i, [size, kind]] of list.crops.entries()) {
    await listView.keyboardIn(row(i, 'size'), keyboardFrom);
    await type(String(size));
    const last = i === list.crops.length - 1;
    if (last && kind === list.crops[i - 1]?.[1]) {
      continue;
    }
    if (!last && (kind === 'a' || kind === 'b')) {
      // The crop's row out from under the cost bar, as a person sees the
      // button before tapping it.
      await listView.reach(i);
      await counting.browser.click(row(i, `choice[data-kind="${kind}"]`));
      keyboardFrom = `the tap on crop ${i + 1}'s ${kind === 'a' ? 'apple' : 'banana'}`;
    } else {
      await press('Enter');
      await listView.keyboardIn(row(i, 'kind'), `Enter in crop ${i + 1}'s size`);
      await type(kind);
      if (!last) {
        await press('Enter');
        keyboardFrom = `Enter in crop ${i + 1}'s kind`;
      }
    }
  }
  await listView.waitForCostLine(PLAIN_COST, 30_000);
  return listView.cost();
}

// Forty crops entered in each view; then the task set of a season's list:
// ten crops entered, crop 4 corrected, crop 7 removed, crop 2 moved down,
// two Undos, and a share. The console keeps no list: each change there is
// the list, as it then is, entered again in a new run, and the share a
// Save of the transcript.
async function measureEntry(b, views, engine) {
  const { listView } = views;
  const total = ({ taps, keys }) => taps + keys;
  const list = paperList();
  const inConsole = touching(b);
  const consoleCost = await enterInConsole(b, views, inConsole, list);
  const inList = touching(b);
  const listCost = await enterInList(b, views, inList, list);
  console.log(
    `${engine}: ${list.crops.length} crops entered by touch: the console ${touches(inConsole.counted)}, ` +
      `the crop list ${touches(inList.counted)}: the list takes ${(total(inList.counted) / total(inConsole.counted)).toFixed(2)}× ` +
      `the console's; costs ${consoleCost} and ${listCost}${consoleCost === listCost ? '' : ' (NOT THE SAME LIST)'}`,
  );

  const ten = { ...list, crops: list.crops.slice(0, 10) };
  const corrected = { ...ten, crops: ten.crops.map((crop, i) => (i === 3 ? [45, crop[1]] : crop)) };
  const removed = { ...corrected, crops: corrected.crops.filter((_, i) => i !== 6) };
  const moved = {
    ...removed,
    crops: [removed.crops[0], removed.crops[2], removed.crops[1], ...removed.crops.slice(3)],
  };
  // The console: the ten, then each list after a change, Undo twice being
  // the moved list's two before it again.
  const consoleTasks = touching(b);
  for (const [i, each] of [ten, corrected, removed, moved, removed, corrected].entries()) {
    await enterInConsole(b, views, consoleTasks, each, i > 0);
  }
  await consoleTasks.browser.click('#save');
  await views.consoleView.waitForStatusText(/^(Saved|The transcript could not)/, 60_000);
  // The crop list: the ten, then each change by its own taps and keys.
  const listTasks = touching(b);
  await enterInList(b, views, listTasks, ten);
  const task = views.views(listTasks.browser).listView;
  await listTasks.browser.click('#go-to-crop');
  await listTasks.browser.type('4');
  await listTasks.browser.press('Enter');
  await listView.keyboardIn(listView.row(3, 'size'), 'Go to crop 4');
  await listTasks.browser.type('45');
  await task.chooseCrop(6);
  await listView.waitForStill();
  await listTasks.browser.click('#remove-crop');
  await task.chooseCrop(1);
  await listTasks.browser.click('#move-down');
  await listTasks.browser.click('#undo-list');
  await listTasks.browser.click('#undo-list');
  await listView.waitForCost(costOf(corrected));
  await listTasks.browser.click('#share-list');
  await listView.waitForSaid(/^(Shared|This browser|The list)/);
  console.log(
    `${engine}: the task set (ten crops entered, crop 4 corrected, crop 7 removed, crop 2 moved down, ` +
      `two Undos, a share): the console ${touches(consoleTasks.counted)}, each change the list entered again; ` +
      `the crop list ${touches(listTasks.counted)}`,
  );
  await listView.clear();
}

// The console's endless run, a long run to its end, and a big file and its
// Save.
async function measureConsole(b, { consoleView }, engine) {
  await consoleView.toConsole();
  await consoleView.newRun();

  // A run that writes without end.
  await consoleView.answer('2000000000 1 1');
  await b.evaluate(watch);
  const before = memorySizes(b.processes()).reduce((sum, { bytes }) => sum + bytes, 0);
  await b.press('Control+D');
  await pause(endlessSeconds * 1000);
  const during = memorySizes(b.processes()).reduce((sum, { bytes }) => sum + bytes, 0);
  const shown = (await consoleView.screen()).length;
  console.log(
    `${engine}: endless run, ${endlessSeconds} s: ${await watched(b)}; the screen holds ` +
      `${shown.toLocaleString('en')} characters; the browser's PSS ${mb(before)} before, ${mb(during)} at the end`,
  );

  // A long run to its end, and its last screen laid out.
  await consoleView.newRun();
  await consoleView.answer(`${endingCrops} 1 1`);
  await b.evaluate(watch);
  let started = Date.now();
  await b.press('Control+D');
  await consoleView.waitForFinish('', 300_000);
  await pause(1000);
  console.log(
    `${engine}: ${endingCrops.toLocaleString('en')} crops' prompts to their end, ` +
      `${((Date.now() - started) / 1000).toFixed(1)} s and 1 s after: ${await watched(b)}`,
  );

  // A big file, then its Save.
  await b.evaluate(watch);
  started = Date.now();
  await b.setFile('#open-file', path);
  await consoleView.waitForFinish(` on ${basename(path)} (`, 300_000);
  console.log(
    `${engine}: ${fileCrops.toLocaleString('en')} crops from a file, "Finished" after ` +
      `${((Date.now() - started) / 1000).toFixed(2)} s: ${await watched(b)}`,
  );
  await b.evaluate(watch);
  started = Date.now();
  await b.click('#save');
  await consoleView.waitForStatusText(/^(Saved|The transcript could not)/, 300_000);
  console.log(
    `${engine}: its Save, "${(await consoleView.status()).slice(0, 60)}…" after ` +
      `${((Date.now() - started) / 1000).toFixed(2)} s: ${await watched(b)}`,
  );
}

const measures = { entry: measureEntry, list: measureList, console: measureConsole };
for (const engine of selected) {
  const b = await launch(engine);
  const server = await serve(pageDir);
  // The page objects on a browser: `b`, or one that counts what it is made
  // to do.
  const views = (browser) => {
    const consoleView = consolePage(browser, engine);
    const listView = listPage(browser, {
      engine,
      visit: (url) => browser.goto(url),
      text: consoleView.text,
      save: consoleView.save,
    });
    return { consoleView, listView };
  };
  try {
    console.log(`${engine}: ${b.version}`);
    // Loaded once at the console, each part going to its view by the
    // view's link, as a person goes.
    await b.goto(`${server.origin}/#console`);
    await views(b).consoleView.waitForPrompt();
    for (const [part, measure] of Object.entries(measures)) {
      if (parts.includes(part)) {
        const started = Date.now();
        await measure(b, { ...views(b), views }, engine);
        console.log(`${engine}: the ${part} part took ${((Date.now() - started) / 1000).toFixed(1)} s`);
      }
    }
  } finally {
    await b.close();
    await server.close();
  }
}

if (existsSync(join(pageDir, 'index.html')) && selected.includes('chromium')) {
  const run = spawnSync(process.execPath, [fileURLToPath(new URL('lighthouse.mjs', import.meta.url))], {
    encoding: 'utf8',
    env: process.env,
  });
  // Its score and timings for each view it loads, under the view's line.
  let view = '(no view)';
  for (const line of run.stdout.split('\n')) {
    const heading = /^(#\w+): Lighthouse /.exec(line);
    if (heading) {
      view = heading[1];
    } else if (/^Performance: /.test(line)) {
      console.log(`Lighthouse, ${view}: ${line.replace(' (printed, not asserted)', '')}`);
    } else if (/^ {2}\S/.test(line) && !/: .*\(/.test(line)) {
      console.log(`  ${line.trim()}`);
    }
  }
}
