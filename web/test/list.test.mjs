// The crop list in every engine (page-driver.mjs): its cost against the
// native program's on the list's text, its fields, files both ways, a
// million crops, and the list at a phone's width.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { inEveryEngine, batch, fileCrops, pause, runNative, scratch, sha256, shots } from './page-driver.mjs';
import { costOf, exactly, listText, nativeCost, NO_CROPS, PRE_EMPTY, waitingFor } from './list-page.mjs';
import { seeded } from './random.mjs';

inEveryEngine(({ engine, b, it, fresh, server, visit, consoleView, listView }) => {
  it('the crop list: a typed list gives the native cost, and corrections change it as the native program says', async () => {
    // Sizes of every sign and kinds of all three sorts, small enough that
    // the cost stays within the tariff's range: the extremes are the
    // generated lists'.
    const list = {
      pre: '7.7',
      prepre: '0.3',
      crops: [
        [3, 'a'],
        [2, 'b'],
        [-7, 'c'],
        [0, 'a'],
        [12, 'b'],
        [19, 'Z'],
        [1, 'a'],
        [5, 'b'],
        [-20, 'a'],
        [30, 'b'],
        [8, '-'],
        [4, 'a'],
      ],
    };
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
    assert.equal(
      await b.evaluate(() => document.querySelector('#crops .crop:not([hidden])').getAttribute('aria-setsize')),
      String(list.crops.length),
    );
    assert.equal(await listView.text(listView.row(5, 'kind-name')), 'other (Z)');

    // A slip in the middle, corrected: the cost the native program gives.
    const keyed = Date.now();
    await listView.retype(listView.row(6, 'size'), '100');
    list.crops[6] = [100, 'a'];
    await listView.waitForCost(costOf(list));
    console.log(
      `${engine}: a corrected size's cost shown ${Date.now() - keyed} ms after its last key (through the test's driver)`,
    );
    // From there by keyboard: up four crops, across to the kind, a new letter.
    for (let i = 0; i < 4; ++i) {
      await b.press('ArrowUp');
    }
    await b.press('Tab');
    assert.equal(await b.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Kind of crop 3');
    await b.type('b');
    list.crops[2] = [-7, 'b'];
    await listView.waitForCost(costOf(list));

    // Moved, duplicated and removed: the order is the program's.
    await listView.focusField(listView.row(8, 'size'));
    await b.click('#move-up');
    list.crops.splice(7, 2, list.crops[8], list.crops[7]);
    await listView.waitForCost(costOf(list));
    await listView.focusField(listView.row(0, 'size'));
    await b.click('#duplicate-crop');
    list.crops.splice(1, 0, list.crops[0]);
    await listView.waitForCost(costOf(list));
    await listView.focusField(listView.row(4, 'size'));
    await b.click('#remove-crop');
    list.crops.splice(4, 1);
    await listView.waitForCost(costOf(list));
    assert.equal(
      await b.evaluate(() => document.querySelector('#crops .crop:not([hidden])').getAttribute('aria-setsize')),
      String(list.crops.length),
    );
    assert.equal(await listView.count(), `${list.crops.length} crops`);
    assert.match(
      await listView.text('#band'),
      /^cost=-?\d+ is in the (first|second|third|fourth) of the tariff's four bands/,
    );
    assert.ok((await listView.text('#band')).startsWith(await listView.cost()), 'the chart names the cost shown');
    await b.screenshot(join(shots, `list-${engine}.png`));
  });

  it('the crop list: a field that holds no value says why, the cost waits for it, nothing typed is lost, and the page opened again brings it all back', async () => {
    const list = {
      pre: '10',
      prepre: '20',
      crops: [
        [3, 'a'],
        [2, 'b'],
        [4, 'c'],
      ],
    };
    await listView.typeList(list);
    const good = costOf(list);
    await listView.waitForCost(good);

    for (const [field, typedText, why, waits] of [
      [listView.row(1, 'size'), '5.5', /^Size: it is not a whole number/, "crop 2's size"],
      [listView.row(1, 'size'), '2147483648', /^Size: it is beyond the sizes/, "crop 2's size"],
      [listView.row(2, 'kind'), 'ab', /^Kind: it is more than one letter/, "crop 2's size"],
      ['#prepre', '2,5,1', /^Rain \(prepre\): it is not a decimal number/, 'the rain value prepre'],
    ]) {
      await listView.retype(field, typedText);
      await listView.waitForCostLine(waits);
      assert.equal(await listView.value(field), typedText, 'the text typed stays');
      assert.equal(await listView.invalid(field), 'true');
      const said = await listView.fieldSays(field);
      assert.match(said.trim(), why, `the field says why: ${said}`);
    }
    // The list kept as it stands, texts that are no value included, and back after a reload.
    await listView.waitForKept('10 2,5,1 3');
    // Opened again at an address that names no view: the last one used.
    await visit(`${await b.evaluate(() => location.origin)}/`);
    await listView.waitForShown();
    await listView.waitForCostLine('the rain value prepre');
    assert.equal(await listView.value('#prepre'), '2,5,1');
    assert.equal(await listView.value(listView.row(1, 'size')), '2147483648');
    assert.equal(await listView.value(listView.row(2, 'kind')), 'ab');
    await listView.retype('#prepre', '20');
    await listView.waitForCostLine("crop 2's size");
    await listView.retype(listView.row(1, 'size'), '2');
    await listView.retype(listView.row(2, 'kind'), 'c');
    await listView.waitForCost(good);

    // Cleared, and back with Undo.
    await b.click('#clear-list');
    await listView.waitForCostLine(exactly(PRE_EMPTY));
    await b.click('#undo-list');
    await listView.waitForCost(good);
  });

  it('the crop list: a rain value typed with a decimal comma is the number meant', async () => {
    const list = {
      pre: '10',
      prepre: '2,5',
      crops: [
        [3, 'a'],
        [2, 'b'],
      ],
    };
    const meant = { ...list, prepre: '2.5' };
    await listView.typeList(list);
    await listView.waitForCost(costOf(meant));
    assert.equal(await listView.value('#prepre'), '2,5', 'the text typed stays');
    assert.equal(await listView.invalid('#prepre'), 'false');
    // The explanation reads the rain value as the program is given it.
    await b
      .waitFor(
        () => document.getElementById('cost-explained').textContent.includes('The rain average: 6.25.'),
        null,
        15_000,
      )
      .catch(async (error) => {
        assert.fail(`the explanation is not of 2.5: ${await listView.explanation()} (${error.message})`);
      });
    const saved = await consoleView.save(
      async () => {},
      () => b.click('#download-input'),
    );
    assert.equal(saved.sha256, sha256(listText(meant)), 'Download writes the point');
  });

  it('the crop list: a rain value whose comma may be a thousands separator says how it is read', async () => {
    const list = { pre: '1,000', prepre: '12,500', crops: [[3, 'a']] };
    const meant = { ...list, pre: '1.000', prepre: '12.500' };
    await listView.typeList(list);
    await listView.waitForCost(costOf(meant));
    assert.equal(await listView.text('#pre-why'), 'Rain (pre): read as 1.000; for 1000, type it without the comma.');
    assert.equal(
      await listView.text('#prepre-why'),
      'Rain (prepre): read as 12.500; for 12500, type it without the comma.',
    );
    assert.equal(await listView.invalid('#pre'), 'false');
    // A decimal comma that cannot be a thousands separator needs no word.
    await listView.retype('#pre', '2,5');
    await listView.waitForCost(costOf({ ...meant, pre: '2.5' }));
    assert.equal(await listView.text('#pre-why'), '');
  });

  it('the crop list: Download as input gives the file the command line takes, and generated lists cost as the native program says', async (t) => {
    // One Download as a person makes it, saved where the engine saves.
    await listView.typeList({ pre: '10', prepre: '20', crops: [[3, 'a']] });
    const small = '1 10 20\n3 a\n';
    await listView.waitForCost(nativeCost(small));
    const one = await consoleView.save(
      async () => {},
      () => b.click('#download-input'),
    );
    assert.equal(one.name, 'cropcost-input.txt');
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
      await b.setFile('#open-list', path);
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
    await b.setFile('#open-list', path);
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
    for (const { text: shown, pre } of states.filter(({ text: shown }) => /^cost=-?\d+$/.test(shown))) {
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
    for (const { text: shown, size } of sizeStates.filter(({ text: shown }) => /^cost=-?\d+$/.test(shown))) {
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
      sizeStates.some(({ text: shown, size }) => size === '-' && /^cost: waiting for crop/.test(shown)),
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
    await b.click('#clear-list');
  });

  it("the crop list at a phone's width: by touch, with a number pad for numbers and no zoom", async () => {
    await listView.toList();
    await b.click('#clear-list');
    await b.click('#add-crop');
    await b.viewport(360, 740);
    const overflow = await b.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen`);
    for (const control of [
      '#to-list',
      '#to-console',
      '#pre',
      '#prepre',
      '#go-to-crop',
      '#go-crop',
      listView.row(0, 'size'),
      listView.row(0, 'choice[data-kind="a"]'),
      listView.row(0, 'choice[data-kind="b"]'),
      listView.row(0, 'kind'),
      '#add-crop',
      '#duplicate-crop',
      '#move-up',
      '#move-down',
      '#remove-crop',
      '#download-input',
      '#share-list',
      'label[for=open-list]',
      '#clear-list',
    ]) {
      const box = await b.evaluate((s) => {
        const element = document.querySelector(s);
        element.scrollIntoView({ block: 'center' });
        const { left, right, top, bottom } = element.getBoundingClientRect();
        const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
        return {
          left,
          right,
          width: window.innerWidth,
          height: bottom - top,
          font: parseFloat(getComputedStyle(element).fontSize),
          mode: element.getAttribute('inputmode'),
          field: element.tagName === 'INPUT',
          hit: hit && (element.contains(hit) ? s : hit.outerHTML.slice(0, 80)),
        };
      }, control);
      assert.ok(box.left >= 0 && box.right <= box.width, `${control} is within the width`);
      assert.equal(box.hit, control, `a tap at the middle of ${control} reaches it`);
      assert.ok(
        box.height >= 48 && box.right - box.left >= 48,
        `${control} is ${box.right - box.left} by ${box.height} px, less than a thumb's 48`,
      );
      if (box.field) {
        assert.ok(box.font >= 16, `${control}'s text is ${box.font} px: a phone zooms in on focus`);
      }
      if (/pre|size|go-to/.test(control)) {
        assert.ok(['numeric', 'decimal'].includes(box.mode), `${control} asks for a number pad`);
      }
    }
    // Every field of both views at 16 px or more, the console's answer line
    // (whose screen's text is smaller at this width) and the file inputs too.
    const fonts = await b.evaluate(() =>
      Object.fromEntries(
        [...document.querySelectorAll('input')].map((input) => [
          input.id || input.getAttribute('aria-label'),
          parseFloat(getComputedStyle(input).fontSize),
        ]),
      ),
    );
    for (const field of ['line', 'pre', 'prepre', 'open-file', 'open-list', 'Size of crop 1', 'Kind of crop 1']) {
      assert.ok(field in fonts, `${field} is measured: ${Object.keys(fonts)}`);
    }
    assert.deepEqual(
      Object.entries(fonts).filter(([, font]) => font < 16),
      [],
      'fields whose text is under 16 px',
    );
    await b.screenshot(join(shots, `list-phone-${engine}.png`));
    await b.viewport(900, 700);
    await b.click('#to-console');
  });

  // The cost bar and the row buttons as a phone shows them: the field
  // holding the keyboard (the crop of `at`) in view and not under the bar,
  // the bar and its cost inside the visual viewport, and each row button in
  // it, 48 px each way and what a tap at its middle reaches. Waited for,
  // a frame or two, as the page moves them after a focus.
  async function barInReach(at, when) {
    const seen = () =>
      b.evaluate(() => {
        const box = (element) => {
          const { left, right, top, bottom } = element.getBoundingClientRect();
          return { left, right, top, bottom };
        };
        const { offsetTop, height } = window.visualViewport;
        const field = document.activeElement;
        return {
          view: { top: offsetTop, bottom: offsetTop + height },
          width: document.documentElement.clientWidth,
          focused: field?.getAttribute('aria-label') ?? field?.id,
          field: box(field),
          bar: box(document.getElementById('cost-bar')),
          cost: box(document.getElementById('list-cost')),
          buttons: ['#add-crop', '#duplicate-crop', '#move-up', '#move-down', '#remove-crop'].map((s) => {
            const element = document.querySelector(s);
            const at = box(element);
            const hit = document.elementFromPoint((at.left + at.right) / 2, (at.top + at.bottom) / 2);
            return { s, ...at, hit: hit && (element.contains(hit) ? s : hit.outerHTML.slice(0, 80)) };
          }),
        };
      });
    const problems = (shown) => {
      const { view, bar, field, cost } = shown;
      const inside = (r) => r.top >= view.top - 0.5 && r.bottom <= view.bottom + 0.5;
      return [
        !inside(bar) &&
          `the bar (${bar.top} to ${bar.bottom}) is not inside the visual viewport (${view.top} to ${view.bottom})`,
        !inside(cost) && `the cost (${cost.top} to ${cost.bottom}) is not inside the visual viewport`,
        shown.focused !== at && `the keyboard is on ${shown.focused}, not ${at}`,
        // Within a pixel: zoomed twice, Chromium's own panning of the
        // visual viewport once left a field 0.56 px (a device pixel) over
        // its top edge.
        (field.bottom > bar.top + 1 || field.top < view.top - 1) &&
          `${at} (${field.top} to ${field.bottom}) is hidden by the bar (from ${bar.top}) or the view's edge`,
        ...shown.buttons.flatMap((button) => [
          !inside(button) && `${button.s} is out of view`,
          (button.left < 0 || button.right > shown.width) && `${button.s} is not within the width`,
          (button.bottom - button.top < 48 || button.right - button.left < 48) &&
            `${button.s} is ${button.right - button.left} by ${button.bottom - button.top} px`,
          button.hit !== button.s && `a tap at the middle of ${button.s} reaches ${button.hit}`,
        ]),
      ].filter(Boolean);
    };
    let shown;
    for (const until = Date.now() + 3_000; problems((shown = await seen())).length > 0 && Date.now() < until;) {
      await pause(50);
    }
    assert.deepEqual(
      problems(shown),
      [],
      `${when}: ${JSON.stringify({ view: shown.view, bar: shown.bar, field: shown.field })}`,
    );
  }

  it('the crop list on a phone: the cost bar and the row buttons in view above the field being typed in, the keyboard up or not', async (t) => {
    // The height asked for, not what the earlier cases' downloads left.
    await b.clearDownloads();
    await listView.toList();
    // The page loaded anew: its program answering (the chart drawn) before
    // a file is opened, as a file opened before then is to be opened again.
    await b.waitFor(() => document.querySelector('#tariff-chart .curve') !== null, null, 30_000);
    const list = { pre: '1', prepre: '2', crops: Array.from({ length: 40 }, (_, i) => [i * 3 - 50, 'abc'[i % 3]]) };
    const path = join(scratch, 'forty.txt');
    writeFileSync(path, listText(list));
    await b.setFile('#open-list', path);
    await listView.waitForCost(costOf(list));
    // Where the engine can (Chromium's pinch zoom), a visual viewport
    // smaller than the layout viewport, as iOS Safari's is with its
    // keyboard laid over the page: half the 360x640 phone's height.
    const sizes = [[360, 640], [360, 300], [640, 360], ...(b.can.cdp ? [[360, 640, 2]] : [])];
    for (const [width, height, zoom = 1] of sizes) {
      // The keyboard out of the list first, or the page would bring the
      // last crop's field back into view as the view's size changes.
      await b.evaluate(() => /** @type {HTMLElement | null} */ (document.activeElement)?.blur());
      await b.viewport(width, height);
      const shown = await b.evaluate(() => [window.innerWidth, window.innerHeight]);
      if (shown[0] !== width || shown[1] !== height) {
        t.diagnostic(
          `${engine}'s window is ${shown.join('x')} px when asked for ${width}x${height}: checked at that size`,
        );
      }
      const size = `${width}x${height}${zoom > 1 ? ` zoomed ${zoom} times (a visual viewport of ${height / zoom} px)` : ''}`;
      await b.evaluate(() => window.scrollTo(0, 0));
      if (zoom > 1) {
        // Zoomed first, and the field then focused as a tap would, which
        // the driver's clicks do not make in a zoomed page.
        await b.cdpSend('Emulation.setPageScaleFactor', { pageScaleFactor: zoom });
        await b.waitFor((z) => window.visualViewport.scale === z, zoom);
        await listView.reach(0);
        await b.evaluate((s) => document.querySelector(s).focus(), listView.row(0, 'size'));
      } else {
        await listView.focusField(listView.row(0, 'size'));
      }
      try {
        // Crops 1, 20 and 40 reached by the keyboard, as a person goes down
        // the list: each field must come out from under the bar.
        await barInReach('Size of crop 1', `${size}, crop 1`);
        for (const [from, to] of [
          [1, 20],
          [20, 40],
        ]) {
          for (let k = from; k < to; ++k) {
            await b.press('ArrowDown');
          }
          await barInReach(`Size of crop ${to}`, `${size}, crop ${to}`);
        }
        // Waiting for a field: its size emptied, the longer line.
        await b.press('End');
        for (let k = String(list.crops[39][0]).length; k > 0; --k) {
          await b.press('Backspace');
        }
        await listView.waitForCostLine("crop 40's size");
        await barInReach('Size of crop 40', `${size}, crop 40 empty`);
        await b.type(String(list.crops[39][0]));
        await listView.waitForCost(costOf(list));
      } finally {
        if (zoom > 1) {
          await b.cdpSend('Emulation.setPageScaleFactor', { pageScaleFactor: 1 });
        }
      }
      await b.screenshot(join(shots, `list-bar-${width}x${height}x${zoom}-${engine}.png`));
    }
    await b.viewport(900, 700);
    await b.click('#clear-list');
  });

  it("the crop list's cost is said once it settles, not at every key", async () => {
    await listView.toList();
    await b.click('#clear-list');
    // What the announcing region says, with how long the cost line had
    // stood unchanged then; the cost line itself is no live region.
    await b.evaluate(() => {
      const shown = document.getElementById('list-cost');
      let changed = performance.now();
      window.said = [];
      new MutationObserver(() => {
        changed = performance.now();
      }).observe(shown, { childList: true, characterData: true, subtree: true, attributes: true });
      new MutationObserver(() =>
        window.said.push({
          text: document.getElementById('cost-said').textContent,
          shown: shown.textContent,
          stood: performance.now() - changed,
          busy: shown.hasAttribute('aria-busy'),
        }),
      ).observe(document.getElementById('cost-said'), { childList: true, characterData: true, subtree: true });
    });
    assert.equal(
      await b.evaluate(() => document.getElementById('list-cost').getAttribute('aria-live')),
      'off',
      'the cost line, an output (a status), is not read out at each change',
    );
    const list = {
      pre: '12',
      prepre: '4.5',
      crops: [
        [31, 'a'],
        [-4, 'b'],
        [17, 'c'],
        [250, 'a'],
        [9, 'b'],
      ],
    };
    await listView.typeList(list);
    const cost = costOf(list);
    await listView.waitForCost(cost);
    await b.waitFor((c) => window.said.at(-1)?.text === c, cost, 10_000);
    await pause(1_500);
    const said = await b.evaluate(() => window.said);
    const told = `said: ${JSON.stringify(said)}`;
    assert.equal(said.filter(({ text }) => text === cost).length, 1, `the cost is said once: ${told}`);
    for (const { text: heard, shown, stood, busy } of said) {
      assert.doesNotMatch(heard, /waiting for|working/, told);
      assert.ok(
        heard === shown && !busy && stood >= 900,
        `"${heard}" said of the line "${shown}" that had stood ${stood} ms${busy ? ', busy' : ''}`,
      );
    }
    assert.ok(
      said.every(({ text }, k) => k === 0 || text !== said[k - 1].text),
      `nothing said twice running: ${told}`,
    );
    await b.click('#clear-list');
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
    await b.click('#clear-list');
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
    assert.ok(await b.evaluate(() => typeof window.launchConsumer === 'function'), 'the page takes the launched files');
    await pause(300);
    assert.ok(await b.evaluate(() => !document.getElementById('list-view').hidden), 'the list is shown');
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
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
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
    const file = { name: 'cropcost-input.txt', type: 'text/plain', text: input };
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
        assert.deepEqual(shares[1], { title: file.name, text: cost, files: [file] }, `${how}: what is shared`);
      }
      assert.equal(shares.length, sent ? 2 : how === 'no Web Share' ? 0 : 1, `${how}: the shares made`);
      // (catchDownloads, called again on a page, catches each twice.)
      assert.ok(
        downloads ? caught.length > 0 && caught.every((made) => made === input) : caught.length === 0,
        `${how}: the downloads: ${JSON.stringify(caught)}`,
      );
    }
    assert.equal(cost, nativeCost(input), "the cost shared is the native program's on the file");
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
    await b.click('#clear-list');
  });

  it('the crop list: Tab meets the crops in order, and Remove names, removes and can undo the crop the keyboard was on', async () => {
    await listView.catchDownloads();
    const list = { pre: '1', prepre: '2', crops: Array.from({ length: 60 }, (_, i) => [i + 1, 'ab'[i % 2]]) };
    const path = join(scratch, 'sixty.txt');
    writeFileSync(path, listText(list));
    await listView.toList();
    await b.setFile('#open-list', path);
    await listView.waitForCost(costOf(list));
    // Down the list and back, so that rows are reused for other crops.
    await listView.reach(45);
    await listView.reach(16);
    const inPage = await b.evaluate(() =>
      [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#crops .crop:not([hidden])'))].map((e) =>
        Number(e.dataset.index),
      ),
    );
    assert.deepEqual(
      inPage,
      [...inPage].sort((x, y) => x - y),
      "the rows are in the page in the crops' order",
    );
    await listView.focusField(listView.row(16, 'size'));
    const met = [];
    for (let k = 0; k < 12; ++k) {
      met.push(await listView.focusedField());
      await b.press('Tab');
    }
    assert.deepEqual(
      met,
      Array.from({ length: 12 }, (_, k) => `${16 + Math.floor(k / 2)} ${k % 2 ? 'kind' : 'size'}`),
    );
    const on = Number((await listView.focusedField()).split(' ')[0]);
    assert.equal(on, 22);
    assert.equal(await listView.text('#remove-crop'), 'Remove crop 23', 'Remove names the crop the keyboard is on');
    assert.ok(
      await b.evaluate(() => document.querySelector('#crops .crop[data-index="22"]').classList.contains('current')),
      'the crop is marked on its row',
    );
    await b.click('#remove-crop');
    const removed = { ...list, crops: list.crops.filter((_, i) => i !== on) };
    await listView.waitForCost(costOf(removed));
    assert.match(await listView.said(), /^Removed crop 23\./);
    assert.equal(await listView.downloaded(), listText(removed), 'crop 23 is the one removed');
    await b.click('#undo-list');
    await listView.waitForCost(costOf(list));
    assert.equal(await listView.downloaded(), listText(list), 'Undo brings crop 23 back');
    // Move twice, then Undo: the one move undone.
    await listView.focusField(listView.row(3, 'size'));
    await b.click('#move-down');
    await b.click('#move-down');
    const moved = [...list.crops];
    [moved[3], moved[4]] = [moved[4], moved[3]];
    [moved[4], moved[5]] = [moved[5], moved[4]];
    await listView.waitForCost(costOf({ ...list, crops: moved }));
    assert.equal(await listView.downloaded(), listText({ ...list, crops: moved }), 'crop 4 moved down twice');
    await b.click('#undo-list');
    [moved[4], moved[5]] = [moved[5], moved[4]];
    assert.equal(await listView.downloaded(), listText({ ...list, crops: moved }), 'Undo takes back the second move');
    // The offer goes with the next edit.
    await listView.retype(listView.row(0, 'size'), '2');
    await listView.waitForNoOffer();
    await b.click('#clear-list');
  });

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
    await listView.typeList(kept);
    await listView.waitForCost(costOf(kept));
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
    await new Promise((done) => setTimeout(done, 500));
    assert.equal(await listView.keptList(), '6 8 2', 'the kept list is as it was');
  });

  // The page on a server of its own with the scroll bar's range made
  // 20,000 px, so that 1,000 crops are a list taller than its element may
  // be, as a million are.
  const freshWithShortSpace = () =>
    fresh({
      rewrite: {
        '/list/list-rows.js': (source) => {
          const changed = source.replace(/^const SPACE_LIMIT = .*;$/m, 'const SPACE_LIMIT = 20_000;');
          assert.notEqual(changed, source, 'list-rows.js sets SPACE_LIMIT');
          return changed;
        },
      },
    });

  it('the crop list: small scrolls go row by row from the middle of a long list to either end', async () => {
    await freshWithShortSpace();
    await listView.toList();
    const count = 1000;
    const path = join(scratch, 'thousand.txt');
    writeFileSync(path, listText({ pre: '1', prepre: '1', crops: Array.from({ length: count }, (_, i) => [i, 'a']) }));
    await b.setFile('#open-list', path);
    await listView.waitForSaid('Opened thousand.txt', 30_000);
    // Steps of 100 px, each seen laid out: the first crop in view each time.
    const walk = (by) =>
      b.evaluate(
        async (step, last) => {
          const box = document.getElementById('crops');
          const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
          const first = () =>
            Math.min(
              ...[.../** @type {NodeListOf<HTMLElement>} */ (box.querySelectorAll('.crop:not([hidden])'))]
                .filter((row) => row.getBoundingClientRect().bottom > box.getBoundingClientRect().top + 1)
                .map((row) => Number(row.dataset.index)),
            );
          box.scrollTop = (box.scrollHeight - box.clientHeight) / 2;
          await frame();
          const seen = [first()];
          for (let n = 0; n < 2000; ++n) {
            box.scrollBy(0, step);
            await frame();
            seen.push(first());
            const end =
              step < 0
                ? seen.at(-1) === 0
                : box.querySelector(`.crop[data-index="${last}"]:not([hidden])`)?.getBoundingClientRect().bottom <=
                  box.getBoundingClientRect().bottom + 1;
            if (end) {
              break;
            }
          }
          return seen;
        },
        by,
        count - 1,
      );
    for (const by of [100, -100]) {
      const seen = await walk(by);
      const leaps = seen
        .slice(1)
        .map((at, k) => Math.abs(at - seen[k]))
        .filter((leap) => leap > 2);
      assert.deepEqual(
        leaps,
        [],
        `steps of ${by} px from crop ${seen[0] + 1} to crop ${seen.at(-1) + 1} (${seen.length} steps)`,
      );
      assert.ok(
        by > 0 ? seen.at(-1) > count - 20 : seen.at(-1) === 0,
        `steps of ${by} px ended at crop ${seen.at(-1) + 1}`,
      );
    }
  });

  it('the crop list: a key is kept however soon the page is reloaded after it, and Undo of a Clear outlives a reload', async () => {
    const s = await fresh();
    await listView.catchDownloads();
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [3, 'a'],
        [4, 'b'],
      ],
    };
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
    for (const [after, value] of [
      [0, '21'],
      [50, '22'],
      [150, '23'],
    ]) {
      await listView.retype('#pre', value);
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
    await b.click('#clear-list');
    await listView.waitForCostLine('the rain value pre');
    await listView.waitForKept('  0', 'the cleared list');
    await listView.reloadToList(s.origin);
    await listView.waitForUndoOffered();
    await b.click('#undo-list');
    await listView.catchDownloads();
    await listView.showsList(list, 'after Clear, a reload and Undo');
  });

  it('the crop list: Undo of a Clear cut off as it is written leaves the list and its Undo as they were', async () => {
    const s = await fresh();
    await listView.catchDownloads();
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [3, 'a'],
        [4, 'b'],
      ],
    };
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
    await b.click('#clear-list');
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
    await listView.reloadToList(s.origin);
    await listView.catchDownloads();
    await listView.showsList(list, 'after Undo of a Clear cut off as it was written, and a reload');
    // And its Undo is the cleared list, not the list again.
    await listView.waitForUndoOffered();
    await b.click('#undo-list');
    await listView.waitForCount(0);
  });

  it('the crop list: after a Clear and a reload, an edit is the last change, and Undo is offered no more', async () => {
    const s = await fresh();
    await listView.catchDownloads();
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [3, 'a'],
        [4, 'b'],
      ],
    };
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
    await b.click('#clear-list');
    await listView.waitForKept('  0', 'the cleared list');
    await listView.reloadToList(s.origin);
    await listView.waitForUndoOffered();
    // One key: the first edit after the reload.
    await listView.retype('#pre', '7');
    await listView
      .waitForNoOffer(5_000)
      .catch(() => assert.fail('Undo is still offered after an edit: it would take the edit away'));
    await listView.reloadToList(s.origin);
    assert.equal(await listView.value('#pre'), '7', 'the edit, reloaded');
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
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [3, 'a'],
        [4, 'b'],
      ],
    };
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
    await b.click('#clear-list');
    // The cleared list written, its lock not yet let go: a key then.
    await listView.waitForKept('  0', 'the cleared list', 20);
    await listView.retype('#pre', '7');
    await pause(1500);
    await listView.reloadToList(s.origin);
    assert.equal(await listView.value('#pre'), '7', 'the key typed just after Clear, reloaded');
  });

  it('the crop list lets its workers go while the page is kept in the back-forward cache, and takes new ones when it is shown again', async (t) => {
    const s = await fresh({}, 'list');
    await listView.toList();
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [3, 'a'],
        [4, 'b'],
      ],
    };
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
    const before = await consoleView.liveWorkers();
    // Once the list is kept (a page writing its storage is not kept in the
    // cache), away to a page of another origin (one of this origin would want the
    // workers' locks, and the browser drops a page whose locks are wanted),
    // and back.
    await pause(1000);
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
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [3, 'a'],
        [4, 'b'],
      ],
    };
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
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
    const kept = await b.evaluate(() => window.leftHere === true);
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
    await listView.reloadToList(s.origin);
    await listView.catchDownloads();
    await listView.showsList(list, 'reloaded after a key typed once shown again');
  });

  it("the crop list: an edit in another tab makes the example list the person's in this tab too", async () => {
    const s = await fresh({}, '');
    const example = 'This is an example list: type over it, or Clear the list to start your own.';
    await listView.waitForSaid(exactly(example));
    await b.openTab(`${s.origin}/`);
    try {
      await listView.waitForSaid(exactly(example));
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
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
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

  it('the crop list: Add names where it adds, after the crop the row buttons act on or at the end, and adds there', async () => {
    await listView.catchDownloads();
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [10, 'a'],
        [20, 'b'],
        [30, 'a'],
      ],
    };
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
    await listView.focusField(listView.row(1, 'size'));
    assert.equal(await listView.text('#add-crop'), 'Add a crop after crop 2');
    await b.click('#add-crop');
    await b.waitFor((s) => document.activeElement === document.querySelector(s), listView.row(2, 'size'), 5_000);
    await b.type('25');
    list.crops.splice(2, 0, [25, 'b']);
    await listView.showsList(list, 'after Add a crop after crop 2');
    await b.click('#clear-list');
    await listView.waitForCount(0);
    assert.equal(await listView.text('#add-crop'), 'Add a crop', 'Add in a list with no crop chosen');
  });

  it('the crop list: a download being made as the page goes into the back-forward cache is said to be stopped, and the next one is made', async () => {
    await fresh({}, 'list');
    await listView.toList();
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [3, 'a'],
        [4, 'b'],
      ],
    };
    await listView.typeList(list);
    await listView.waitForCost(costOf(list));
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
    await listView.typeList(small);
    await listView.waitForCost(costOf(small));
    const big = { pre: '5', prepre: '6', crops: Array.from({ length: 300 }, (_, i) => [i * 7 - 500, 'abz'[i % 3]]) };
    await b.openTab(`${s.origin}/#list`);
    try {
      await listView.toList();
      await listView.catchDownloads();
      await listView.showsList(small, 'in a second tab');
      // A file opened in the first tab shows in the second.
      const path = join(scratch, 'two-tabs.txt');
      writeFileSync(path, listText(big));
      await b.useTab(0);
      await b.setFile('#open-list', path);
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
    await listView.reloadToList(s.origin);
    await listView.catchDownloads();
    await listView.showsList(big, "reloaded after both tabs' changes");
  });

  it("the crop list: the keyboard after Add and Remove, unread texts moving with their crops, a crop added to a file's list, the arrows from a kind", async () => {
    await listView.catchDownloads();
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [10, 'a'],
        [20, 'b'],
        [30, 'c'],
        [40, 'a'],
      ],
    };
    await listView.typeList(list);
    await listView.showsList(list, 'as typed');
    // Add after crop 2: the keyboard in the new crop 3's size; what is typed goes there.
    await listView.focusField(listView.row(1, 'size'));
    await b.click('#add-crop');
    assert.equal(await listView.focusedField(), '2 size', 'the keyboard after Add');
    await b.type('25');
    await b.press('Tab');
    await b.type('b');
    list.crops.splice(2, 0, [25, 'b']);
    await listView.showsList(list, 'after Add and a crop typed');
    // Remove crop 3: the keyboard stays on Remove, which now names the crop
    // that took its place, and a second Remove removes that one.
    await listView.focusField(listView.row(2, 'size'));
    await b.click('#remove-crop');
    list.crops.splice(2, 1);
    assert.equal(await listView.focusedField(), 'remove-crop', 'the keyboard after Remove');
    await listView.showsList(list, 'after Remove');
    assert.equal(await listView.text('#remove-crop'), 'Remove crop 3', 'Remove names the crop now third');
    await b.click('#remove-crop');
    list.crops.splice(2, 1);
    await listView.showsList(list, 'after a second Remove');
    // A text that is no value yet stays with its crop as crops are added,
    // duplicated and removed around it.
    await listView.retype(listView.row(2, 'size'), '5.5');
    const unread = async (i, when) => {
      assert.equal(
        await b.evaluate((s) => document.querySelector(s)?.value, listView.row(i, 'size')),
        '5.5',
        `crop ${i + 1}'s size ${when}`,
      );
      assert.ok(
        (await listView.cost()).startsWith(waitingFor(`crop ${i + 1}'s size`)),
        `${when}: ${await listView.cost()}`,
      );
    };
    await unread(2, 'as typed');
    await listView.focusField(listView.row(0, 'size'));
    await b.click('#add-crop');
    await b.type('7');
    await b.press('Tab');
    await b.type('a');
    await unread(3, 'after a crop added before it');
    await listView.focusField(listView.row(1, 'size'));
    await b.click('#duplicate-crop');
    await unread(4, 'after a crop before it duplicated');
    await listView.focusField(listView.row(0, 'size'));
    await b.click('#remove-crop');
    await unread(3, 'after a crop before it removed');
    await listView.retype(listView.row(3, 'size'), '6');
    // The arrows from a kind go to the kind above and below.
    await listView.focusField(listView.row(1, 'kind'));
    await b.press('ArrowDown');
    assert.equal(await listView.focusedField(), '2 kind', 'ArrowDown from a kind');
    await b.press('ArrowUp');
    await b.press('ArrowUp');
    assert.equal(await listView.focusedField(), '0 kind', 'ArrowUp from a kind, twice');
    // A file's list, then Add with no crop chosen: a crop after its last.
    const fromFile = {
      pre: '3',
      prepre: '3',
      crops: [
        [1, 'a'],
        [2, 'b'],
      ],
    };
    await listView.dropFile('short.txt', listText(fromFile));
    await listView.waitForSaid('Opened short.txt');
    await b.click('#add-crop');
    assert.equal(await listView.focusedField(), '2 size', "the keyboard in the crop added after the file's");
    await b.type('9');
    await b.press('Tab');
    await b.type('c');
    await listView.showsList(
      { ...fromFile, crops: [...fromFile.crops, [9, 'c']] },
      "after a crop added to a file's list",
    );
  });

  it('the crop list by thumb: Next goes size, kind, next crop, a new crop takes the kind above, a kind is one tap, and A is hinted', async () => {
    await listView.catchDownloads();
    await listView.toList();
    await b.click('#clear-list');
    await listView.retype('#pre', '2');
    await listView.retype('#prepre', '3');
    // The first crop of a list: no kind assumed, and the cost waits for it.
    await b.click('#add-crop');
    assert.equal(await listView.focusedField(), '0 size', 'the keyboard after Add');
    await b.type('3');
    await listView.waitForCostLine(exactly(`${waitingFor("crop 1's kind")} (it is empty)`));
    // Next: size, kind, the next crop's size (added after the last), which
    // starts with the kind above.
    const list = { pre: '2', prepre: '3', crops: [] };
    for (const [i, size, kind] of /** @type {[number, string, string | null][]} */ ([
      [0, '3', 'b'],
      [1, '40', null],
      [2, '5', 'Z'],
      [3, '-6', null],
    ])) {
      if (i > 0) {
        await b.type(size);
      }
      await b.press('Enter');
      assert.equal(await listView.focusedField(), `${i} kind`, `Next from crop ${i + 1}'s size`);
      if (kind) {
        await b.type(kind);
      }
      list.crops.push([Number(size), kind ?? list.crops.at(-1)[1]]);
      await b.press('Enter');
      assert.equal(await listView.focusedField(), `${i + 1} size`, `Next from crop ${i + 1}'s kind`);
      assert.equal(
        await listView.value(listView.row(i + 1, 'kind')),
        list.crops.at(-1)[1],
        `crop ${i + 2} starts with crop ${i + 1}'s kind`,
      );
    }
    assert.equal(await listView.count(), '5 crops', 'Next after the last crop adds one');
    // A tap on a kind while typing in its crop: the kind, and on to the
    // next crop's size.
    await b.type('7');
    await b.click(listView.row(4, 'choice[data-kind="a"]'));
    list.crops.push([7, 'a']);
    assert.equal(await listView.focusedField(), '5 size', "a tap on crop 5's apple goes on to crop 6's size");
    await b.type('8');
    await b.click(listView.row(5, 'choice[data-kind="b"]'));
    list.crops.push([8, 'b']);
    await b.type('9');
    list.crops.push([9, 'b']);
    // A tap on another crop's kind, once the page is still (the cost
    // shown): that one corrected, and the keyboard out of the fields.
    await listView.waitForCost(costOf(list));
    await b.click(listView.row(2, 'choice[data-kind="a"]'));
    list.crops[2][1] = 'a';
    assert.equal(await listView.typingIn(), false, "the keyboard after a tap on another crop's kind");
    assert.equal(
      await listView.text('#remove-crop'),
      'Remove crop 3',
      'the crop tapped is the one the row buttons act on',
    );
    await listView.showsList(list, 'typed with Next and taps');
    assert.deepEqual(
      await b.evaluate(
        (k) =>
          [...document.querySelectorAll(k)].map(
            (e) => `${e.getAttribute('aria-label')} ${e.getAttribute('aria-pressed')}`,
          ),
        listView.row(2, 'choice'),
      ),
      ['Crop 3: apple true', 'Crop 3: banana false'],
      'the taps are named for their crop, and the kind pressed',
    );
    // A and B are kinds of their own to the program: the field says what
    // apple and banana are, and the cost is shown.
    for (const [letter, hint] of /** @type {[string, RegExp][]} */ ([
      ['A', /^Kind: A is another kind, not apple: apple is a\.$/],
      ['B', /^Kind: B is another kind, not banana: banana is b\.$/],
    ])) {
      await listView.retype(listView.row(1, 'kind'), letter);
      list.crops[1][1] = letter;
      await listView.showsList(list, `with crop 2's kind ${letter}`);
      const said = await listView.fieldSays(listView.row(1, 'kind'));
      assert.match(said.replace(/^other \([AB]\) /, ''), hint, `the hint for ${letter}`);
      assert.equal(await listView.invalid(listView.row(1, 'kind')), 'false', `${letter} is a kind`);
    }
  });

  it('the crop list: after Clear, Undo, Remove, Duplicate and Move the keyboard is on a button or the list, never in a field', async () => {
    await listView.catchDownloads();
    const list = {
      pre: '1',
      prepre: '2',
      crops: [
        [10, 'a'],
        [20, 'b'],
        [30, 'c'],
      ],
    };
    await listView.typeList(list);
    await listView.showsList(list, 'as typed');
    // The crop focused first (none in a cleared list), then the button; at
    // the list's end, Move down leaves the keyboard on Move up.
    for (const [at, button, on] of [
      [1, '#remove-crop', 'remove-crop'],
      [1, '#undo-list', 'crops'],
      [1, '#duplicate-crop', 'duplicate-crop'],
      [1, '#move-down', 'move-down'],
      [2, '#move-down', 'move-up'],
      [2, '#undo-list', 'crops'],
      [1, '#clear-list', 'clear-list'],
      [null, '#undo-list', 'crops'],
    ]) {
      if (at !== null) {
        await listView.focusField(listView.row(at, 'size'));
      }
      await listView.waitForStill();
      await b.click(button);
      await b.waitFor((id) => document.activeElement?.id === id, on, 5_000).catch(() => {});
      assert.equal(await listView.typingIn(), false, `the keyboard in a field after ${button}`);
      assert.equal(await listView.focusedField(), on, `the keyboard after ${button}`);
    }
    await listView.showsList(
      {
        ...list,
        crops: [
          [10, 'a'],
          [20, 'b'],
          [20, 'b'],
          [30, 'c'],
        ],
      },
      'after Undo of the Clear',
    );
  });

  it('the crop list: Go to crop brings crop N of a long list into view with the keyboard in its size', async () => {
    await freshWithShortSpace();
    await listView.toList();
    await listView.catchDownloads();
    const list = { pre: '1', prepre: '1', crops: Array.from({ length: 1000 }, (_, i) => [i, 'ab'[i % 2]]) };
    const path = join(scratch, 'go-to.txt');
    writeFileSync(path, listText(list));
    await b.setFile('#open-list', path);
    await listView.waitForCost(costOf(list));
    const inView = (i) =>
      b.evaluate(
        (k) => {
          const box = document.getElementById('crops').getBoundingClientRect();
          const { top, bottom } = document.querySelector(k).getBoundingClientRect();
          return top >= box.top - 1 && bottom <= box.bottom + 1;
        },
        listView.row(i, 'size'),
      );
    for (const [n, go] of /** @type {[number, string][]} */ ([
      [750, 'Enter'],
      [3, '#go-crop'],
      [1000, 'Enter'],
      [501, '#go-crop'],
    ])) {
      await listView.retype('#go-to-crop', String(n));
      await (go === 'Enter' ? b.press('Enter') : b.click(go));
      assert.equal(await listView.focusedField(), `${n - 1} size`, `the keyboard after Go to crop ${n}`);
      assert.ok(await inView(n - 1), `crop ${n} is in view`);
      assert.equal(
        await listView.text('#remove-crop'),
        `Remove crop ${n.toLocaleString('en')}`,
        'the row buttons act on it',
      );
      await b.type(String(n * 7));
      list.crops[n - 1][0] = n * 7;
    }
    await listView.showsList(list, 'after sizes typed at crops gone to');
    for (const typed of ['1001', '0', 'x']) {
      await listView.retype('#go-to-crop', typed);
      await b.press('Enter');
      assert.match(await listView.said(), new RegExp(`^There is no crop ${typed}: the crops are 1 to 1,000\\.$`));
      assert.equal(await listView.focusedField(), 'go-to-crop', `the keyboard stays in Go to crop after ${typed}`);
    }
  });

  it("the crop list: a net amount on a band's edge is named in the band that takes it, under the chart and in the bar, and the chart's costs are the program's", async () => {
    await listView.toList();
    await b.click('#clear-list');
    // No crops: the net amount is minus the rain average. Where two bands
    // meet, the lower one takes the net amount from 5 on (its cost is in
    // the range of both).
    for (const [net, band, bar] of [
      [5, "second of the tariff's four bands, which gives costs from 20 to 50", 'band 2 of 4: net from 5 to 15'],
      [15, "second of the tariff's four bands, which gives costs from 20 to 50", 'band 2 of 4: net from 5 to 15'],
      [20, "third of the tariff's four bands, which gives costs from 50 to 60", 'band 3 of 4: net above 15, up to 20'],
    ]) {
      await listView.retype('#pre', String(-net));
      await listView.retype('#prepre', String(-net));
      const cost = nativeCost(`0 ${-net} ${-net}\n`);
      await listView.waitForCost(cost);
      assert.equal(await listView.text('#band'), `${cost} is in the ${band}.`, `net ${net}`);
      assert.equal(await listView.text('#cost-band'), bar, `net ${net} in the bar`);
    }
    // The chart's axes: the net amounts where the bands meet, and the
    // program's costs there.
    const labels = await b.evaluate(() =>
      [...document.querySelectorAll('#tariff-chart text.label')]
        .filter((label) => label.getAttribute('text-anchor') === 'end' && !label.closest('.marker'))
        .map((label) => label.textContent),
    );
    assert.deepEqual(
      labels,
      [5, 15, 20].map((net) => nativeCost(`0 ${-net} ${-net}\n`).slice('cost='.length)),
      "the chart's costs are the program's",
    );
  });

  it('a first visit opens on the crop list with an example, which Clear takes away for good; an address naming the console opens the console', async () => {
    const example = {
      pre: '10',
      prepre: '20',
      crops: [
        [3, 'a'],
        [2, 'b'],
      ],
    };
    // The views shown once the page's script has chosen one (and marked its tab).
    const shownView = async () => {
      await b.waitFor(() => document.querySelector('.views a[aria-current="page"]') !== null);
      return b.evaluate(() => ['list', 'console'].filter((view) => !document.getElementById(`${view}-view`).hidden));
    };
    const s = await fresh({}, '');
    assert.deepEqual(await shownView(), ['list'], 'the view of a first visit');
    await listView.waitForCost(costOf(example));
    assert.match(await listView.said(), /^This is an example list: /, 'the list is said to be an example');
    // A change to it is the person's list: no longer said to be an example,
    // and kept with the example's crops, however soon the page is reloaded.
    await listView.retype('#pre', '15');
    await listView.waitForSaid(/^$/);
    await visit(`${s.origin}/`);
    assert.deepEqual(await shownView(), ['list'], 'the view used last');
    await listView.waitForCost(costOf({ ...example, pre: '15' }));
    assert.equal(await listView.said(), '');
    await listView.catchDownloads();
    await listView.showsList({ ...example, pre: '15' }, 'changed and reloaded');
    // Cleared, it stays cleared.
    await b.click('#clear-list');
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

  it("the crop list shows its cost before its explanation's module has come, and the explanation once it has", async () => {
    const s = await fresh({ hold: ['/cost-explained.wasm'] }, 'list');
    await listView.waitForShown();
    await listView.waitForCost('cost=26');
    assert.ok(s.held() > 0, "the explanation's module was held back all along");
    assert.equal(await listView.explanation(), 'Why this is the cost: coming in a moment.');
    s.release();
    await listView.waitForExplanation('Why cost=26:');
    assert.equal(await listView.cost(), 'cost=26', 'the cost is the same once explained');
  });

  it("the crop list explains its cost with the program's own figures, follows each edit, and charts it around the list's net amount", async () => {
    // The explanation of the list as it stands: the cost it explains, its
    // figures, its rule's whole part, and the band on the cost's line.
    const explained = async () => {
      await b.waitFor(
        () => {
          const shown = document.getElementById('cost-explained');
          return !shown.hasAttribute('aria-busy') && shown.querySelector('.explained-head') !== null;
        },
        null,
        30_000,
      );
      return b.evaluate(() => ({
        lines: [...document.querySelectorAll('#cost-explained p')].map((p) => p.textContent),
        band: document.getElementById('cost-band').textContent,
        inLine:
          document.getElementById('cost-band').parentElement.classList.contains('cost-line') &&
          document.getElementById('cost-band').previousElementSibling?.id === 'list-cost',
        after: document.getElementById('cost-explained').previousElementSibling?.classList.contains('tariff'),
      }));
    };
    const followsCost = async (list, what) => {
      const cost = costOf(list);
      await listView.waitForCost(cost);
      const shown = await explained();
      assert.equal(shown.lines[0], `Why ${cost}:`, `${what}: the explanation is of the cost shown`);
      const whole = /, whole part (-?\d+)\.$/.exec(shown.lines.at(-1));
      assert.ok(whole, `${what}: the rule states a whole part: ${shown.lines.at(-1)}`);
      assert.equal(`cost=${whole[1]}`, cost, `${what}: the rule's whole part is the native cost`);
      assert.equal(`cost=${whole[1]}`, await listView.cost(), `${what}: the rule's whole part is the cost shown`);
      assert.ok(
        shown.inLine && shown.after,
        `${what}: the band is on the cost's line, the explanation after the chart`,
      );
      return shown;
    };

    await fresh();
    // At every change of the view: an explanation or band shown as the
    // current cost's is beside that cost, shown as worked out.
    const watchExplained = () =>
      b.evaluate(() => {
        window.explainedFaults = [];
        const check = () => {
          const cost = document.getElementById('list-cost');
          const current = cost.hasAttribute('aria-busy') ? null : cost.textContent;
          const head = document.querySelector('#cost-explained .explained-head')?.textContent ?? '';
          const claim = /^Why (cost=-?\d+):$/.exec(head);
          if (claim && claim[1] !== current) {
            window.explainedFaults.push(`"${head}" beside "${cost.textContent}"`);
          }
          const band = document.getElementById('cost-band').textContent;
          if (band && !/^cost=-?\d+$/.test(current)) {
            window.explainedFaults.push(`"${band}" beside "${cost.textContent}"`);
          }
        };
        new MutationObserver(check).observe(document.getElementById('list-view'), {
          subtree: true,
          childList: true,
          characterData: true,
          attributes: true,
        });
      });
    const list = {
      pre: '10',
      prepre: '20',
      crops: [
        [3, 'a'],
        [2, 'b'],
      ],
    };
    await listView.typeList(list);
    await watchExplained();
    // The README's session, every figure the program's: 22.1 is the float
    // 22.100000381469727, so the net amount is the float just above 7.1.
    assert.deepEqual(await followsCost(list, "the README's list"), {
      lines: [
        'Why cost=26:',
        "The crops' total value: 22.1.",
        'The rain average: 15.',
        'The net amount, the total less the average: 7.1000004.',
        "Net 7.1000004 (held as 7.100000381469727) is from 5 to 15, the tariff's second band: " +
          '(7.100000381469727 \u2212 5) \u00d7 3 + 20 = 26.30000114440918, whole part 26.',
      ],
      band: 'band 2 of 4: net from 5 to 15',
      inLine: true,
      after: true,
    });

    // A field that holds no value: no figures at all, an old list's least of all.
    await listView.retype(listView.row(0, 'size'), '3.5');
    await listView.waitForCostLine('');
    assert.equal(await listView.explanation(), '', 'no explanation while a field holds no value');
    assert.equal(await listView.text('#cost-band'), '', 'no band while a field holds no value');
    // Edited to a cost of about 2000, far beyond where the bands meet.
    await listView.retype(listView.row(0, 'size'), '300');
    await listView.retype(listView.row(0, 'kind'), 'b');
    await listView.retype(listView.row(1, 'size'), '80');
    await listView.retype(listView.row(1, 'kind'), 'a');
    list.crops = [
      [300, 'b'],
      [80, 'a'],
    ];
    const big = await followsCost(list, 'after the edits');
    assert.match(
      big.lines.at(-1),
      /^Net 2005 is above 20, the tariff's fourth band: 2005 \u2212 20 \+ 60 = 2045, whole part 2045\.$/,
    );
    assert.equal(big.band, 'band 4 of 4: net above 20');

    assert.deepEqual(await b.evaluate(() => window.explainedFaults), [], "an old list's explanation shown as current");

    // The chart around this net amount, its band shaded and the net marked
    // where it is; its labels readable at a phone's width, none on another.
    await b.viewport(360, 740);
    await b.waitFor(
      () =>
        document.querySelector('#tariff-chart .marker circle') !== null &&
        !/above the chart/.test(document.getElementById('tariff-chart').textContent),
      null,
      10_000,
    );
    const chart = await b.evaluate(() => {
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
      return {
        labels,
        cx: Number(circle.getAttribute('cx')),
        bandLeft: Number(band.getAttribute('x')),
        bandRight: Number(band.getAttribute('x')) + Number(band.getAttribute('width')),
        caption: document.getElementById('band').textContent,
      };
    });
    const netLabels = chart.labels.filter((label) => label.bottom === Math.max(...chart.labels.map((l) => l.bottom)));
    const [first, last] = [netLabels[0], netLabels.at(-1)];
    assert.ok(
      Number(first.text) <= 2005 && Number(last.text) >= 2005,
      `the chart spans net 2005: ${first.text} to ${last.text}`,
    );
    const at = first.x + ((2005 - Number(first.text)) / (Number(last.text) - Number(first.text))) * (last.x - first.x);
    assert.ok(Math.abs(chart.cx - at) < 0.01, `the marker is at net 2005 (${at}), not ${chart.cx}`);
    assert.ok(chart.bandLeft < chart.cx && chart.cx < chart.bandRight, 'the marker is in the band shaded');
    assert.match(chart.caption, /^cost=2045 is in the fourth of the tariff's four bands/);
    for (const label of chart.labels) {
      assert.ok(label.size >= 12, `the chart's label ${label.text} is ${label.size.toFixed(1)} px at 360 px`);
      for (const other of chart.labels) {
        const apart =
          label === other ||
          label.right <= other.left ||
          other.right <= label.left ||
          label.bottom <= other.top ||
          other.bottom <= label.top;
        assert.ok(apart, `the chart's labels ${label.text} and ${other.text} overlap`);
      }
    }
    await b.evaluate(() => document.getElementById('cost-explained').scrollIntoView());
    await b.screenshot(join(shots, `list-explained-${engine}.png`));
    await b.viewport(900, 700);

    // A net amount that is no number (the rain values infinite, of opposite
    // signs) is in no band, in the bar and under the chart alike.
    await listView.retype('#pre', '1e39');
    await listView.retype('#prepre', '-1e39');
    await listView.waitForCost(costOf({ ...list, pre: '1e39', prepre: '-1e39' }));
    await b.waitFor(
      () =>
        !document.getElementById('cost-explained').hasAttribute('aria-busy') &&
        /not a number/.test(document.getElementById('cost-explained').textContent),
      null,
      15_000,
    );
    assert.equal(await listView.text('#cost-band'), 'no band: the net amount is not a number');
    assert.match(
      await listView.text('#band'),
      /^cost=0: the net amount is not a number, in none of the tariff's bands\.$/,
    );

    // An explanation that comes to another cost than the program's is a
    // fault, said as such, and none of its figures is shown.
    await fresh({
      rewrite: {
        '/program/cost-explained.js': (source) => {
          const changed = source.replace('cost: Number(explained.cost) }', 'cost: Number(explained.cost) + 1 }');
          assert.notEqual(changed, source, 'cost-explained.js gives the cost');
          return changed;
        },
      },
    });
    await listView.typeList(list);
    await listView.waitForCost('cost=2045');
    await b.waitFor(
      () =>
        !document.getElementById('cost-explained').hasAttribute('aria-busy') &&
        document.getElementById('cost-explained').textContent !== '',
    );
    assert.equal(
      await listView.explanation(),
      "No explanation: the explanation module works it out as cost=2046, not the program's cost=2045.",
    );
    assert.equal(await listView.text('#cost-band'), '');
    // Without the module the cost is still the program's, and the
    // explanation says why there is none.
    await fresh({ fail: ['/cost-explained.wasm'] });
    await listView.typeList(list);
    await listView.waitForCost('cost=2045');
    await b.waitFor(() => document.getElementById('cost-explained').textContent !== '');
    assert.equal(
      await listView.explanation(),
      'No explanation: the explanation could not be loaded: /cost-explained.wasm answered 404 Not Found.',
    );
    b.pageErrors.splice(0, Infinity, ...b.pageErrors.filter((message) => !message.includes('cost-explained.wasm')));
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
