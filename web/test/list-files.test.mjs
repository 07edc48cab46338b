// The crop list's files in every engine (page-driver.mjs): Download and
// Share of the list as input, files opened (a plain list or not, a million
// crops, dropped on the list), launched with the app and shared to it, and
// what the list says it did with them.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { inEveryEngine, batch, fileCrops, pause, runNative, scratch, sha256 } from './page-driver.mjs';
import { costOf, INPUT_FILE, listText, nativeCost, NO_CROPS, PLAIN_COST } from './list-page.mjs';
import { seeded } from './random.mjs';

inEveryEngine(({ engine, b, it, fresh, visit, consoleView, listView }) => {
  it('the crop list: Download as input gives the file the command line takes, and generated lists cost as the native program says', async (t) => {
    // One Download as a person makes it, saved where the engine saves.
    await listView.typeList({ pre: '10', prepre: '20', crops: [[3, 'a']] });
    const small = '1 10 20\n3 a\n';
    await listView.waitForCost(nativeCost(small));
    const one = await listView.saveDownload();
    assert.match(one.name, INPUT_FILE, 'the file is named for the day');
    const today = new Date();
    assert.ok(
      [0, -1].some((days) => {
        const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() + days);
        return one.name === `crops-${day.toLocaleDateString('sv')}.txt`;
      }),
      `${one.name} is of the day it was made`,
    );
    assert.equal(one.sha256, sha256(small), "the file saved is the list's input");

    // Generated lists opened from files, each Downloaded back: sizes across
    // the 32-bit range, rain values whole, decimal and with exponents, and
    // files with the blanks, leading zeros and carriage returns a plain
    // list may have.
    const random = seeded(20261216);
    const pick = (items) => items[Math.floor(random() * items.length)];
    const rain = () =>
      pick([
        () => String(Math.floor(random() * 200) - 100),
        () => (random() * 100 - 50).toFixed(Math.floor(random() * 4) + 1),
        () => `${(random() * 10).toFixed(2)}e${Math.floor(random() * 6) - 3}`,
        () => pick(['7.7', '0.3', '-0', '.5', '5.', '1E2']),
      ])();
    const size = () =>
      pick([
        () => Math.floor(random() * 2 ** 32) - 2 ** 31,
        () => Math.floor(random() * 2000) - 1000,
        () => Math.floor(random() * 30),
        () => pick([0, -1, 2147483647, -2147483648]),
      ])();
    const lists = [];
    for (let k = 0; k < 300; ++k) {
      const crops = Array.from({ length: Math.floor(random() * 12) }, () => [
        size(),
        pick(['a', 'a', 'b', 'b', 'c', 'x', '7', '-']),
      ]);
      const list = { pre: rain(), prepre: rain(), crops };
      const end = pick(['\n', '\n', '\r\n']);
      const file =
        `${crops.length} ${list.pre}  ${list.prepre}${end}` +
        crops
          .map(
            ([s, kind]) =>
              `${pick(['', ' '])}${s >= 0 && random() < 0.1 ? `00${s}` : s}${pick([' ', '\t', /\d/.test(kind) ? ' ' : '', '  '])}${kind}${end}`,
          )
          .join('') +
        pick(['', '\n']);
      lists.push({ list, file });
    }
    await listView.catchDownloads();
    const started = Date.now();
    const shown = await b.evaluate(
      async (files) => {
        const input = /** @type {HTMLInputElement} */ (document.getElementById('open-list'));
        const costShown = document.getElementById('list-cost');
        const status = document.getElementById('list-status');
        const until = (test) =>
          new Promise((done, fail) => {
            const limit = Date.now() + 20_000;
            const check = () =>
              test()
                ? done()
                : Date.now() > limit
                  ? fail(new Error(`waited on "${status.textContent}"`))
                  : setTimeout(check, 5);
            check();
          });
        const results = [];
        for (const [k, file] of files.entries()) {
          const data = new DataTransfer();
          data.items.add(new File([file], `list-${k}.txt`, { type: 'text/plain' }));
          input.files = data.files;
          input.dispatchEvent(new Event('change', { bubbles: true }));
          await until(
            () => status.textContent.startsWith(`Opened list-${k}.txt`) && !costShown.hasAttribute('aria-busy'),
          );
          const cost = costShown.textContent;
          const before = window.downloads.length;
          document.getElementById('download-input').click();
          await until(() => window.downloads.length > before);
          results.push({ cost, input: await window.downloads.at(-1).text() });
        }
        return results;
      },
      lists.map(({ file }) => file),
    );
    t.diagnostic(`${lists.length} lists opened, costed and downloaded in ${Date.now() - started} ms`);
    for (const [k, { list, file }] of lists.entries()) {
      const { cost, input } = shown[k];
      assert.equal(input, listText(list), `list ${k}: the downloaded input is the list`);
      assert.equal(cost, nativeCost(input), `list ${k}: the cost shown is the native program's on the download`);
      assert.equal(cost, nativeCost(file), `list ${k}: and on the file opened`);
    }
  });

  it('the crop list: a file that is not a plain list is named and runs in the console as the program reads it', async () => {
    await listView.toList();
    const before = await listView.cost();
    for (const [name, input, said] of /** @type {[string, string, RegExp][]} */ ([
      [
        'fraction.txt',
        '2 10 20\n5.5 a\n1 a\n',
        /fraction\.txt is not a plain list at line 2: "5\.5 a": crop 1 is not a whole number and one letter/,
      ],
      ['short.txt', '3 1 2\n1 a\n', /short\.txt is not a plain list at line 2: the text ends after 1 of its 3 crops/],
    ])) {
      const path = join(scratch, name);
      writeFileSync(path, input);
      await listView.openFile(path);
      await listView.waitForSaid(`${name} is not`);
      assert.match(await listView.said(), said);
      assert.equal(await listView.cost(), before, 'the list stays as it was');
      assert.equal(await consoleView.focused(), 'run-in-console', 'the keyboard is on the offer');
      await b.press('Enter');
      await listView.waitForHidden();
      await consoleView.waitForFinish(name);
      assert.equal(await consoleView.screen(), runNative(input));
      await listView.toList();
    }
  });

  it('the crop list: a million-crop file opens, only the rows in view are in the page, and an edit gives the new cost', async () => {
    await listView.toList();
    const input = batch(fileCrops);
    const path = join(scratch, 'million.txt');
    writeFileSync(path, input, 'latin1');
    const opening = Date.now();
    await listView.openFile(path);
    await listView.waitForSaid('Opened million.txt', 60_000);
    const opened = Date.now() - opening;
    await listView.waitForCost(nativeCost(input), 60_000);
    console.log(
      `${engine}: ${fileCrops} crops opened in ${opened} ms (the page says ${await b.evaluate(() => document.getElementById('list-status').textContent.match(/in ([\d.]+ s)/)?.[1])}), their cost shown ${Date.now() - opening} ms after the file was chosen`,
    );
    // Halfway down: the rows there are the file's.
    const lines = input.split('\n');
    await b.evaluate(() => {
      const box = document.getElementById('crops');
      box.scrollTop = box.scrollHeight / 2;
    });
    await b.waitFor(
      () =>
        Number(
          /** @type {HTMLElement | null} */ (document.querySelector('#crops .crop:not([hidden])'))?.dataset.index,
        ) > 1000,
    );
    const shownRows = await b.evaluate(() =>
      [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#crops .crop:not([hidden])'))]
        .map((element) => ({
          i: Number(element.dataset.index),
          size: /** @type {HTMLInputElement} */ (element.querySelector('.size')).value,
          kind: /** @type {HTMLInputElement} */ (element.querySelector('.kind')).value,
          top: element.getBoundingClientRect().top,
        }))
        .filter(({ top }) => top >= document.getElementById('crops').getBoundingClientRect().top),
    );
    assert.ok(
      shownRows.length > 0 && shownRows[0].i > fileCrops * 0.4 && shownRows[0].i < fileCrops * 0.6,
      `the rows shown start at ${shownRows[0]?.i}`,
    );
    for (const { i, size, kind } of shownRows.slice(0, 3)) {
      assert.equal(`${size} ${kind}`, lines[i + 1], `crop ${i + 1} is the file's`);
    }
    // Only about a screenful of rows are elements, at the top and halfway.
    const elements = await b.evaluate(() => document.querySelectorAll('#crops .crop').length);
    assert.ok(elements < 60, `${elements} rows are elements`);
    const edited = shownRows[0].i;
    const editing = Date.now();
    await listView.retype(listView.row(edited, 'size'), '-123456');
    lines[edited + 1] = `-123456 ${shownRows[0].kind}`;
    await listView.waitForCost(nativeCost(lines.join('\n')), 60_000);
    console.log(
      `${engine}: an edit to crop ${edited + 1} of ${fileCrops}: the new cost shown ${Date.now() - editing} ms after its last key`,
    );
    // A rain value that turns the cost around, typed key by key: at every
    // key and every change of the cost line, a plain cost shown is the
    // native cost of the list as the fields then stand; any other is marked
    // as being worked out.
    const before = await listView.cost();
    await b.evaluate(() => {
      const shown = document.getElementById('list-cost');
      const pre = /** @type {HTMLInputElement} */ (document.getElementById('pre'));
      window.costStates = [];
      const note = () => window.costStates.push({ text: shown.textContent, pre: pre.value });
      const watch = new MutationObserver(note);
      watch.observe(shown, { childList: true, characterData: true, subtree: true, attributes: true });
      document.addEventListener('input', note);
      window.stopWatching = () => {
        watch.disconnect();
        document.removeEventListener('input', note);
      };
    });
    await listView.retype('#pre', '1000000000000');
    const withPre = (pre) =>
      [lines[0].replace(/^(\S+\s+)\S+/, (_, count) => `${count}${pre}`), ...lines.slice(1)].join('\n');
    const after = nativeCost(withPre('1000000000000'));
    assert.notEqual(after, before, 'the rain value changes the cost');
    await listView.waitForCost(after, 60_000);
    const states = await b.evaluate(() => window.costStates);
    const costs = new Map();
    for (const { text: shown, pre } of states.filter(({ text: shown }) => PLAIN_COST.test(shown))) {
      if (!costs.has(pre)) {
        costs.set(pre, nativeCost(withPre(pre)));
      }
      assert.equal(shown, costs.get(pre), `the cost shown with pre at ${pre} (${states.length} states seen)`);
    }
    // Typing at a million crops: one question to the program at a time,
    // the latest list asked next.
    await b.evaluate(() => {
      window.inFlight = { now: 0, most: 0 };
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function counted(message, ...rest) {
        if (message?.type === 'cost') {
          window.inFlight.now += 1;
          window.inFlight.most = Math.max(window.inFlight.most, window.inFlight.now);
          if (!this.counted) {
            this.counted = true;
            this.addEventListener('message', ({ data }) => {
              window.inFlight.now -= data.type === 'cost' && data.answered ? 1 : 0;
            });
          }
        }
        return post.call(this, message, ...rest);
      };
    });
    // A size half typed, key by key: the same holds of every plain cost.
    await b.evaluate((i) => {
      window.stopWatching();
      const size = () =>
        /** @type {HTMLInputElement | null} */ (
          document.querySelector(`#crops .crop[data-index="${i}"]:not([hidden]) .size`)
        )?.value;
      window.costStates = [];
      const note = () =>
        window.costStates.push({ text: document.getElementById('list-cost').textContent, size: size() });
      new MutationObserver(note).observe(document.getElementById('list-cost'), {
        childList: true,
        characterData: true,
        subtree: true,
        attributes: true,
      });
      document.addEventListener('input', note);
    }, edited);
    await listView.retype(listView.row(edited, 'size'), '-1234567');
    const withSize = (size) =>
      withPre('1000000000000')
        .split('\n')
        .map((line, k) => (k === edited + 1 ? `${size} ${shownRows[0].kind}` : line))
        .join('\n');
    lines[edited + 1] = `-1234567 ${shownRows[0].kind}`;
    await listView.waitForCost(nativeCost(withSize('-1234567')), 60_000);
    const sizeStates = await b.evaluate(() => window.costStates);
    const sizeCosts = new Map();
    for (const { text: shown, size } of sizeStates.filter(({ text: shown }) => PLAIN_COST.test(shown))) {
      if (!sizeCosts.has(size)) {
        sizeCosts.set(size, nativeCost(withSize(size)));
      }
      assert.equal(
        shown,
        sizeCosts.get(size),
        `the cost shown with crop ${edited + 1}'s size at ${size} (${sizeStates.length} states seen)`,
      );
    }
    assert.ok(
      sizeStates.some(({ text: shown, size }) => size === '-' && shown.includes('waiting for crop')),
      'the size half typed, "-", is waited for',
    );
    // The count here lets an answer go only after the page has handled it,
    // and the page asks its next question as it does: one more than the
    // page's own count.
    const most = await b.evaluate(() => window.inFlight.most);
    assert.ok(most <= 2, `${most - 1} questions in flight at once while typing`);
    // Download of the million: the file the command line takes, at the cost shown.
    await listView.catchDownloads();
    await b.click('#download-input');
    await b.waitFor(() => window.downloads.length > 0, null, 60_000);
    const download = await b.evaluate(() => window.downloads.at(-1).text());
    assert.equal(download.split('\n').length, fileCrops + 2, "the download's lines");
    assert.equal(nativeCost(download), await listView.cost(), "the download's cost is the cost shown");
    // A file opened while a cost is being worked out, and a download being
    // made: the file's cost, not the old list's, and the download said to
    // be stopped.
    const small = {
      pre: '4',
      prepre: '6',
      crops: [
        [12, 'a'],
        [30, 'b'],
      ],
    };
    await listView.retype(listView.row(edited, 'size'), '77');
    await b.evaluate((c) => {
      document.getElementById('download-input').click();
      const data = new DataTransfer();
      data.items.add(new File([c], 'small.txt', { type: 'text/plain' }));
      document
        .getElementById('list-view')
        .dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, listText(small));
    await listView.waitForSaid('Opened small.txt', 60_000);
    assert.match(
      await listView.said(),
      /^Opened small\.txt; the download being made was stopped by it: download again: 2 crops/,
    );
    await listView.waitForCost(costOf(small), 60_000);
    assert.equal(await listView.count(), '2 crops');
    await listView.clear();
  });

  it('the crop list: a file, Undo and Clear show in every field, the one holding the keyboard too', async () => {
    await listView.catchDownloads();
    const typed = {
      pre: '3',
      prepre: '4',
      crops: [
        [5, 'a'],
        [6, 'b'],
      ],
    };
    await listView.typeList(typed);
    await listView.showsList(typed, 'as typed');
    const fromFile = {
      pre: '10',
      prepre: '20',
      crops: [
        [7, 'b'],
        [1, 'a'],
        [9, 'c'],
      ],
    };
    // The keyboard in the rain value pre, a 7 typed, then a file dropped.
    await listView.retype('#pre', '7');
    typed.pre = '7';
    await listView.dropFile('replacing.txt', listText(fromFile));
    await listView.waitForSaid('Opened replacing.txt');
    assert.equal(await listView.focusedField(), 'pre', 'the keyboard stayed in pre');
    await listView.showsList(fromFile, 'after a file dropped with the keyboard in pre');
    // The same with the keyboard in a crop's size, and then Undo.
    await listView.retype(listView.row(1, 'size'), '8');
    await listView.dropFile('again.txt', listText(fromFile));
    await listView.waitForSaid('Opened again.txt');
    assert.equal(await listView.focusedField(), '1 size', "the keyboard stayed in crop 2's size");
    await listView.showsList(fromFile, 'after a file dropped with the keyboard in a size');
    await b.click('#undo-list');
    await listView.showsList(
      {
        ...fromFile,
        crops: [
          [7, 'b'],
          [8, 'a'],
          [9, 'c'],
        ],
      },
      'after Undo',
    );
    await listView.clear();
    await listView.waitForCostLine('the rain value pre');
    assert.deepEqual(
      await listView.shownList(),
      { pre: '', prepre: '', count: NO_CROPS, rows: [] },
      'the fields after Clear',
    );
  });

  // Files handed to the installed app open in the list as a file opened
  // there does. The file handler's launches come through the browser's
  // launchQueue, which desktop browsers give only an installed app, or no
  // page at all: a stand-in is put in its place before the page's scripts
  // run (load-check.js served with it after its own text, in every
  // engine: WebKit's WebDriver runs no script before the page's), and
  // hands the page Files as the browser's file handles do.
  it('the crop list: files launched with the app open in the list, even before the program has loaded', async () => {
    const early = {
      pre: '10',
      prepre: '20',
      crops: [
        [3, 'a'],
        [2, 'b'],
        [-7, 'c'],
      ],
    };
    const later = { pre: '1.5', prepre: '0', crops: [[40, 'b']] };
    const standIn = `
window.launched = (files) => window.launchConsumer({ files: files.map(([name, text]) =>
  ({ kind: 'file', name, getFile: async () => new File([text], name, { type: 'text/plain' }) })) });
Object.defineProperty(window, 'launchQueue', { configurable: true, value: { setConsumer(consumer) {
  window.launchConsumer = consumer;
  window.launched(${JSON.stringify([
    ['launched.txt', listText(early)],
    ['other.txt', listText(later)],
  ])});
} } });
`;
    // The program held back: the launch comes before the list can open it.
    const s = await fresh({ hold: ['/cropcost.wasm'], rewrite: { '/load-check.js': (source) => source + standIn } });
    await consoleView.waitForStatusText(/Loading/);
    // Its script runs once the page is painted, and takes the launched files.
    await b
      .waitFor(() => typeof window.launchConsumer === 'function', null, 10_000)
      .catch(() => assert.fail('the page takes the launched files'));
    // The launch shows the list, while the program is still held back.
    await listView.waitForShown(10_000).catch(() => assert.fail('the list is shown'));
    assert.doesNotMatch(
      await listView.said(),
      /Opened|loading/,
      'the file was opened or refused before the program loaded',
    );
    s.release();
    await listView.waitForSaid('Opened', 30_000);
    assert.match(
      await listView.said(),
      /^Opened launched\.txt \(the first of the 2 files opened: a list is one file\): 3 crops, in [\d.]+ s\.$/,
    );
    await listView.catchDownloads();
    await listView.showsList(early, 'launched before the program loaded');
    // Launched again into the page as it runs, from the console.
    await b.click('#to-console');
    await b.evaluate((file) => window.launched([['later.txt', file]]), listText(later));
    await listView.waitForSaid('Opened later.txt');
    assert.match(await listView.said(), /^Opened later\.txt: 1 crop, in [\d.]+ s\.$/);
    await listView.showsList(later, 'launched into the running page');
  });

  // The share target as the operating system uses it: a form POSTed to the
  // manifest's action, with the fields it names, which the service worker
  // answers with a redirect to the page; here made by the page's own fetch
  // once the service worker controls it. A share with the host gone is
  // answered all the same.
  it('the crop list: a file or text shared to the app opens in the list, with no network', async () => {
    const s = await fresh();
    await b.waitFor(() => navigator.serviceWorker?.controller != null, null, 15_000);
    const shared = {
      pre: '4',
      prepre: '6',
      crops: [
        [12, 'a'],
        [30, 'b'],
        [1, 'c'],
      ],
    };
    const sharedText = {
      pre: '-3',
      prepre: '2.5',
      crops: [
        [8, 'a'],
        [9, 'b'],
      ],
    };
    const share = (fields, redirect) =>
      b.evaluate(
        async (given, follow) => {
          const link = /** @type {HTMLLinkElement} */ (document.querySelector('link[rel=manifest]')).href;
          const { share_target: target } = await (await fetch(link)).json();
          const form = new FormData();
          for (const [param, name, text] of given) {
            const field = param === 'files' ? target.params.files[0].name : target.params[param];
            form.append(field, name ? new File([text], name, { type: 'text/plain' }) : text);
          }
          const answer = await fetch(new URL(target.action, link), {
            method: target.method,
            body: form,
            redirect: follow,
          });
          return {
            type: answer.type,
            url: answer.url,
            scope: (await navigator.serviceWorker.getRegistration()).scope,
          };
        },
        fields,
        redirect,
      );

    // Two files: the first opens, and the page says there were two.
    const first = await share(
      [
        ['title', null, 'crops'],
        ['files', 'shared.txt', listText(shared)],
        ['files', 'second.txt', listText(sharedText)],
      ],
      'follow',
    );
    assert.equal(first.url, first.scope, 'the share is answered by a redirect to the page');
    // Firefox follows a redirect its service worker makes, and reports
    // meanwhile "Failed to load ‘’. A ServiceWorker intercepted the request
    // and encountered an unexpected error." as an error of the page: the
    // same with a redirect to a file of the service worker's cache, with
    // the network and without. A share is a navigation, which takes the
    // redirect itself, as the manual fetch below does, with no such report.
    await b.collectErrors();
    b.pageErrors.splice(
      0,
      Infinity,
      ...b.pageErrors.filter((message) => !/^Failed to load ‘’\. A ServiceWorker intercepted/.test(message)),
    );
    await visit(first.url);
    await listView.waitForSaid('Opened', 30_000);
    assert.match(
      await listView.said(),
      /^Opened shared\.txt \(the first of the 2 files shared: a list is one file\): 3 crops, in [\d.]+ s\.$/,
    );
    await listView.catchDownloads();
    await listView.showsList(shared, 'shared as a file');
    // Text alone, with the host gone: kept as a file named by its title.
    await s.close();
    const second = await share(
      [
        ['title', null, 'pasted crops'],
        ['text', null, listText(sharedText)],
      ],
      'manual',
    );
    assert.equal(second.type, 'opaqueredirect', 'the share is answered by a redirect with no network');
    // Loaded anew (an address that differs from this one by its fragment
    // alone would only scroll), as the share's own navigation is.
    await visit(second.scope);
    await listView.waitForSaid('Opened', 30_000);
    assert.match(await listView.said(), /^Opened pasted crops: 2 crops, in [\d.]+ s\.$/);
    await listView.catchDownloads();
    await listView.showsList(sharedText, 'shared as text');
    // Opened once: the page opened again keeps the list and says nothing of it.
    await b.reload();
    await listView.toList();
    await listView.waitForCost(costOf(sharedText));
    // The fixed time is the point: a share opened again would say so at the
    // page's start, and the page shows no state for "nothing more is coming".
    await pause(500);
    assert.doesNotMatch(await listView.said(), /pasted/, 'the page opened again opens the share again');
  });

  // Share with the browser's Web Share API, which a desktop browser may
  // have only in part, or not at all: stand-ins recording what they are
  // given, and each way a browser answers.
  it("the crop list: Share sends the Download's file with the cost shown, or downloads it where the browser cannot share it", async () => {
    await listView.catchDownloads();
    const list = {
      pre: '7',
      prepre: '3',
      crops: [
        [13, 'a'],
        [4, 'b'],
        [9, 'x'],
      ],
    };
    await listView.typeToCost(list);
    const cost = await listView.cost();
    const input = await listView.downloaded();
    const sharing = (how) =>
      b.evaluate((way) => {
        window.shares = [];
        window.downloads = [];
        const define = (name, value) => Object.defineProperty(navigator, name, { configurable: true, value });
        const seen = async ({ files = [], ...rest }) => ({
          ...rest,
          files: await Promise.all(
            files.map(async (file) => ({ name: file.name, type: file.type, text: await file.text() })),
          ),
        });
        if (way === 'no Web Share') {
          define('share', undefined);
          define('canShare', undefined);
          return;
        }
        define('canShare', (data) => {
          window.shares.push({ asked: data.files?.length ?? 0 });
          return way !== 'no files';
        });
        define('share', async (data) => {
          window.shares.push(await seen(data));
          if (way !== 'shares') {
            throw new DOMException('', way === 'cancelled' ? 'AbortError' : 'NotAllowedError');
          }
        });
      }, how);
    const said = () => listView.waitForSaid(/^(Shared|The share|This browser|The list)/).then(() => listView.said());
    const file = { type: 'text/plain', text: input };
    // The list in short, with the figures its explanation shows.
    await listView.waitForExplanation('Why cost=', 15_000);
    const shown = await b.evaluate(() =>
      [...document.querySelectorAll('#cost-explained p')].map((p) => /: (-?[\d.]+)\.$/.exec(p.textContent)?.[1]),
    );
    // Then each crop with the worth its row shows.
    const worths = await listView.worths();
    const summary = [
      `3 crops worth ${shown[1]}, rain 7 and 3 (average 5), net ${shown[3]}: ${cost}`,
      ...['13 apple', '4 banana', '9 other (x)'].map((crop, i) => `Crop ${i + 1}: ${crop}, ${worths[i][1]}`),
    ].join('\n');
    assert.ok(
      worths.every(([, worth]) => /^worth -?[\d.]+$/.test(worth)),
      `every row shows a worth: ${JSON.stringify(worths)}`,
    );
    for (const [how, says, sent, downloads] of /** @type {[string, RegExp, boolean, boolean][]} */ ([
      ['shares', /^Shared the list as input \(\d+ bytes\), with its cost=-?\d+\.$/, true, false],
      ['cancelled', /^The share was cancelled: nothing was sent\.$/, true, false],
      ['refused', /^The list could not be shared \(NotAllowedError\)\. Downloaded the list as input/, true, true],
      ['no files', /^This browser cannot share a file\. Downloaded the list as input/, false, true],
      ['no Web Share', /^This browser cannot share a file\. Downloaded the list as input/, false, true],
    ])) {
      await sharing(how);
      await b.evaluate(() => {
        document.getElementById('list-status').textContent = '';
      });
      await b.click('#share-list');
      assert.match(await said(), says, `${how}: what the page says`);
      const { shares, caught } = await b.evaluate(async () => ({
        shares: window.shares,
        caught: await Promise.all(window.downloads.map((blob) => blob.text())),
      }));
      if (how !== 'no Web Share') {
        assert.deepEqual(shares[0], { asked: 1 }, `${how}: canShare is asked of the file`);
      }
      if (sent) {
        const name = shares[1].files[0]?.name;
        assert.match(name, INPUT_FILE, `${how}: the file shared is named for the day`);
        assert.deepEqual(
          shares[1],
          { title: name, text: summary, files: [{ name, ...file }] },
          `${how}: what is shared`,
        );
      }
      assert.equal(shares.length, sent ? 2 : how === 'no Web Share' ? 0 : 1, `${how}: the shares made`);
      // (catchDownloads, called again on a page, catches each twice.)
      assert.ok(
        downloads ? caught.length > 0 && caught.every((made) => made === input) : caught.length === 0,
        `${how}: the downloads: ${JSON.stringify(caught)}`,
      );
    }
    assert.equal(cost, nativeCost(input), "the cost shared is the native program's on the file");
    // A long list names its first 20 crops, and says the rest are in the file.
    const long = { pre: '1', prepre: '2', crops: Array.from({ length: 25 }, (_, i) => [i + 1, 'b']) };
    const path = join(scratch, 'long.txt');
    writeFileSync(path, listText(long));
    await listView.openFile(path);
    await listView.waitForCost(costOf(long));
    await listView.waitForExplanation('Why cost=', 15_000);
    await sharing('shares');
    await b.click('#share-list');
    assert.match(await said(), /^Shared the list as input/);
    const lines = (await b.evaluate(() => /** @type {{ text: string }} */ (window.shares[1]).text)).split('\n');
    assert.equal(lines.length, 22, 'the head, 20 crops and the rest in a line');
    assert.match(lines[20], /^Crop 20: 20 banana, worth [\d.]+$/);
    assert.equal(lines[21], 'and 5 more in the file.');
    await b.click('#undo-list');
    await listView.waitForCost(cost);

    // A field that holds no value: Share says what it waits for, as Download does.
    await sharing('shares');
    await listView.retype(listView.row(1, 'size'), '5.5');
    await b.click('#share-list');
    await listView.waitForSaid(/^The list is not yet input/);
    assert.match(await listView.said(), /^The list is not yet input: it waits for crop 2's size/);
    assert.deepEqual(
      await b.evaluate(() => [window.shares, window.downloads.length]),
      [[], 0],
      'shared or downloaded while it waits',
    );
    await b.evaluate(() => {
      delete navigator.share;
      delete navigator.canShare;
    });
    await listView.clear();
  });

  it('the crop list says what it did: one crop, the first of two files dropped, a list it cannot keep', async () => {
    // Storage that refuses every write with an error that has no message,
    // as a full one may.
    await fresh({
      rewrite: {
        '/list/list-store.js': (source) => {
          const changed = source.replace(
            '  async put(entries) {',
            "  async put(entries) {\n    throw new DOMException('', 'QuotaExceededError');",
          );
          assert.notEqual(changed, source, 'list-store.js has put()');
          return changed;
        },
      },
    });
    await listView.toList();
    await b.evaluate(() => {
      const data = new DataTransfer();
      data.items.add(new File(['1 2 3\n4 a\n'], 'one.txt', { type: 'text/plain' }));
      data.items.add(new File(['2 2 3\n4 a\n5 b\n'], 'two.txt', { type: 'text/plain' }));
      document
        .getElementById('list-view')
        .dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    await listView.waitForSaid(/^Opened one\.txt/);
    await listView.waitForSaid(/could not be kept/);
    assert.match(
      await listView.said(),
      /^Opened one\.txt \(the first of the 2 files dropped: a list is one file\): 1 crop, in [\d.]+ s\. The list could not be kept in this browser \(QuotaExceededError\); it lasts while the page is open\.$/,
    );
    await listView.waitForCost(nativeCost('1 2 3\n4 a\n'));
    // The warning stays said with what is said next.
    await b.click('#download-input');
    await listView.waitForSaid(/^Downloaded/);
    assert.match(await listView.said(), /The list could not be kept in this browser \(QuotaExceededError\)/);
  });
});
