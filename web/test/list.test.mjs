// The crop list in every engine (page-driver.mjs): its cost against the
// native program's on the list's text, its fields, files both ways, a
// million crops, and the list at a phone's width.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { inEveryEngine, batch, fileCrops, runNative, scratch, sha256, shots } from './page-driver.mjs';
import { seeded } from './random.mjs';

inEveryEngine(({ engine, b, visit, text, screen, status, waitForFinish, save, focused, it, listCost, nativeCost, listText, waitForListCost, toList, focusField, retype, row, typeList, catchDownloads }) => {
  it('the crop list: a typed list gives the native cost, and corrections change it as the native program says', async () => {
    // Sizes of every sign and kinds of all three sorts, small enough that
    // the cost stays within the tariff's range: the extremes are the
    // generated lists'.
    const list = { pre: '7.7', prepre: '0.3', crops: [[3, 'a'], [2, 'b'], [-7, 'c'], [0, 'a'], [12, 'b'], [19, 'Z'],
      [1, 'a'], [5, 'b'], [-20, 'a'], [30, 'b'], [8, '-'], [4, 'a']] };
    await typeList(list);
    await waitForListCost(nativeCost(listText(list)));
    assert.equal(await b.evaluate(() => document.querySelector('#crops .crop:not([hidden])').getAttribute('aria-setsize')), String(list.crops.length));
    assert.equal(await text(row(5, 'kind-name')), 'other (Z)');

    // A slip in the middle, corrected: the cost the native program gives.
    const keyed = Date.now();
    await retype(row(6, 'size'), '100');
    list.crops[6] = [100, 'a'];
    await waitForListCost(nativeCost(listText(list)));
    console.log(`${engine}: a corrected size's cost shown ${Date.now() - keyed} ms after its last key (through the test's driver)`);
    // From there by keyboard: up four crops, across to the kind, a new letter.
    for (let i = 0; i < 4; ++i) {
      await b.press('ArrowUp');
    }
    await b.press('Tab');
    assert.equal(await b.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Kind of crop 3');
    await b.type('b');
    list.crops[2] = [-7, 'b'];
    await waitForListCost(nativeCost(listText(list)));

    // Moved, duplicated and removed: the order is the program's.
    await focusField(row(8, 'size'));
    await b.click('#move-up');
    list.crops.splice(7, 2, list.crops[8], list.crops[7]);
    await waitForListCost(nativeCost(listText(list)));
    await focusField(row(0, 'size'));
    await b.click('#duplicate-crop');
    list.crops.splice(1, 0, list.crops[0]);
    await waitForListCost(nativeCost(listText(list)));
    await focusField(row(4, 'size'));
    await b.click('#remove-crop');
    list.crops.splice(4, 1);
    await waitForListCost(nativeCost(listText(list)));
    assert.equal(await b.evaluate(() => document.querySelector('#crops .crop:not([hidden])').getAttribute('aria-setsize')), String(list.crops.length));
    assert.equal(await text('#crops-count'), `${list.crops.length} crops`);
    assert.match(await text('#band'), /^cost=-?\d+ is in the (first|second|third|fourth) of the tariff's four bands/);
    assert.ok((await text('#band')).startsWith(await listCost()), 'the chart names the cost shown');
    await b.screenshot(join(shots, `list-${engine}.png`));
  });

  it('the crop list: a field that holds no value says why, the cost waits for it, nothing typed is lost, and the page opened again brings it all back', async () => {
    const list = { pre: '10', prepre: '20', crops: [[3, 'a'], [2, 'b'], [4, 'c']] };
    await typeList(list);
    const good = nativeCost(listText(list));
    await waitForListCost(good);

    for (const [field, typedText, why, waits] of [
      [row(1, 'size'), '5.5', /^Size: it is not a whole number/, /^cost: waiting for crop 2's size/],
      [row(1, 'size'), '2147483648', /^Size: it is beyond the sizes/, /^cost: waiting for crop 2's size/],
      [row(2, 'kind'), 'ab', /^Kind: it is more than one letter/, /^cost: waiting for crop 2's size/],
      ['#prepre', '2,5', /^Rain \(prepre\): it is not a decimal number/, /^cost: waiting for the rain value prepre/],
    ]) {
      await retype(field, typedText);
      await b.waitFor((w) => new RegExp(w).test(document.getElementById('list-cost').textContent), waits.source);
      assert.equal(await b.evaluate((s) => document.querySelector(s).value, field), typedText, 'the text typed stays');
      assert.equal(await b.evaluate((s) => document.querySelector(s).getAttribute('aria-invalid'), field), 'true');
      const said = await b.evaluate((s) => document.querySelector(s).getAttribute('aria-describedby').split(' ')
        .map((id) => document.getElementById(id).textContent).join(' '), field);
      assert.match(said.trim(), why, `the field says why: ${said}`);
    }
    // The list kept as it stands, texts that are no value included, and back after a reload.
    await b.waitFor(() => new Promise((done) => {
      const opening = indexedDB.open('cropcost');
      opening.onsuccess = () => {
        const got = opening.result.transaction('lists').objectStore('lists').get('list');
        got.onsuccess = () => done(got.result?.prepre === '2,5');
        got.onerror = () => done(false);
      };
      opening.onerror = () => done(false);
    }), null, 10_000);
    // Opened again at an address that names no view: the last one used.
    await visit(`${await b.evaluate(() => location.origin)}/`);
    await b.waitFor(() => !document.getElementById('list-view').hidden && /^cost: waiting for the rain value prepre/.test(document.getElementById('list-cost').textContent));
    assert.equal(await b.evaluate(() => document.getElementById('prepre').value), '2,5');
    assert.equal(await b.evaluate((s) => document.querySelector(s).value, row(1, 'size')), '2147483648');
    assert.equal(await b.evaluate((s) => document.querySelector(s).value, row(2, 'kind')), 'ab');
    await retype('#prepre', '20');
    await b.waitFor(() => /^cost: waiting for crop 2's size/.test(document.getElementById('list-cost').textContent));
    await retype(row(1, 'size'), '2');
    await retype(row(2, 'kind'), 'c');
    await waitForListCost(good);

    // Cleared, and back with Undo.
    await b.click('#clear-list');
    await b.waitFor(() => document.getElementById('list-cost').textContent === 'cost: waiting for the rain value pre (it is empty)');
    await b.click('#undo-list');
    await waitForListCost(good);
  });

  it('the crop list: Download as input gives the file the command line takes, and generated lists cost as the native program says', async (t) => {
    // One Download as a person makes it, saved where the engine saves.
    await typeList({ pre: '10', prepre: '20', crops: [[3, 'a']] });
    const small = '1 10 20\n3 a\n';
    await waitForListCost(nativeCost(small));
    const one = await save(async () => {}, () => b.click('#download-input'));
    assert.equal(one.name, 'cropcost-input.txt');
    assert.equal(one.sha256, sha256(small), 'the file saved is the list\'s input');

    // Generated lists opened from files, each Downloaded back: sizes across
    // the 32-bit range, rain values whole, decimal and with exponents, and
    // files with the blanks, leading zeros and carriage returns a plain
    // list may have.
    const random = seeded(20261216);
    const pick = (items) => items[Math.floor(random() * items.length)];
    const rain = () => pick([
      () => String(Math.floor(random() * 200) - 100),
      () => (random() * 100 - 50).toFixed(Math.floor(random() * 4) + 1),
      () => `${(random() * 10).toFixed(2)}e${Math.floor(random() * 6) - 3}`,
      () => pick(['7.7', '0.3', '-0', '.5', '5.', '1E2']),
    ])();
    const size = () => pick([
      () => Math.floor(random() * 2 ** 32) - 2 ** 31,
      () => Math.floor(random() * 2000) - 1000,
      () => Math.floor(random() * 30),
      () => pick([0, -1, 2147483647, -2147483648]),
    ])();
    const lists = [];
    for (let k = 0; k < 300; ++k) {
      const crops = Array.from({ length: Math.floor(random() * 12) }, () => [size(), pick(['a', 'a', 'b', 'b', 'c', 'x', '7', '-'])]);
      const list = { pre: rain(), prepre: rain(), crops };
      const end = pick(['\n', '\n', '\r\n']);
      const file = `${crops.length} ${list.pre}  ${list.prepre}${end}` + crops.map(([s, kind]) =>
        `${pick(['', ' '])}${s >= 0 && random() < 0.1 ? `00${s}` : s}${pick([' ', '\t', /\d/.test(kind) ? ' ' : '', '  '])}${kind}${end}`).join('') + pick(['', '\n']);
      lists.push({ list, file });
    }
    await catchDownloads();
    const started = Date.now();
    const shown = await b.evaluate(async (files) => {
      const input = document.getElementById('open-list');
      const costShown = document.getElementById('list-cost');
      const status = document.getElementById('list-status');
      const until = (test) => new Promise((done, fail) => {
        const limit = Date.now() + 20_000;
        const check = () => (test() ? done() : Date.now() > limit ? fail(new Error(`waited on "${status.textContent}"`)) : setTimeout(check, 5));
        check();
      });
      const results = [];
      for (const [k, file] of files.entries()) {
        const data = new DataTransfer();
        data.items.add(new File([file], `list-${k}.txt`, { type: 'text/plain' }));
        input.files = data.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));
        await until(() => status.textContent.startsWith(`Opened list-${k}.txt`) && !costShown.hasAttribute('aria-busy'));
        const cost = costShown.textContent;
        const before = window.downloads.length;
        document.getElementById('download-input').click();
        await until(() => window.downloads.length > before);
        results.push({ cost, input: await window.downloads.at(-1).text() });
      }
      return results;
    }, lists.map(({ file }) => file));
    t.diagnostic(`${lists.length} lists opened, costed and downloaded in ${Date.now() - started} ms`);
    for (const [k, { list, file }] of lists.entries()) {
      const { cost, input } = shown[k];
      assert.equal(input, listText(list), `list ${k}: the downloaded input is the list`);
      assert.equal(cost, nativeCost(input), `list ${k}: the cost shown is the native program's on the download`);
      assert.equal(cost, nativeCost(file), `list ${k}: and on the file opened`);
    }
  });

  it('the crop list: a file that is not a plain list is named and runs in the console as the program reads it', async () => {
    await toList();
    const before = await listCost();
    for (const [name, input, said] of [
      ['fraction.txt', '2 10 20\n5.5 a\n1 a\n', /fraction\.txt is not a plain list at line 2: "5\.5 a": crop 1 is not a whole number and one letter/],
      ['short.txt', '3 1 2\n1 a\n', /short\.txt is not a plain list at line 2: the text ends after 1 of its 3 crops/],
    ]) {
      const path = join(scratch, name);
      writeFileSync(path, input);
      await b.setFile('#open-list', path);
      await b.waitFor((n) => document.getElementById('list-status').textContent.startsWith(`${n} is not`), name);
      assert.match(await text('#list-status'), said);
      assert.equal(await listCost(), before, 'the list stays as it was');
      assert.equal(await focused(), 'run-in-console', 'the keyboard is on the offer');
      await b.press('Enter');
      await b.waitFor(() => document.getElementById('list-view').hidden);
      await waitForFinish(name);
      assert.equal(await screen(), runNative(input));
      await toList();
    }
  });

  it('the crop list: a million-crop file opens, only the rows in view are in the page, and an edit gives the new cost', async () => {
    await toList();
    const input = batch(fileCrops);
    const path = join(scratch, 'million.txt');
    writeFileSync(path, input, 'latin1');
    const opening = Date.now();
    await b.setFile('#open-list', path);
    await b.waitFor(() => document.getElementById('list-status').textContent.startsWith('Opened million.txt'), null, 60_000);
    const opened = Date.now() - opening;
    await waitForListCost(nativeCost(input), 60_000);
    console.log(`${engine}: ${fileCrops} crops opened in ${opened} ms (the page says ${await b.evaluate(() => document.getElementById('list-status').textContent.match(/in ([\d.]+ s)/)?.[1])}), their cost shown ${Date.now() - opening} ms after the file was chosen`);
    // Halfway down: the rows there are the file's.
    const lines = input.split('\n');
    await b.evaluate(() => {
      const box = document.getElementById('crops');
      box.scrollTop = box.scrollHeight / 2;
    });
    await b.waitFor(() => Number(document.querySelector('#crops .crop:not([hidden])')?.dataset.index) > 1000);
    const shownRows = await b.evaluate(() => [...document.querySelectorAll('#crops .crop:not([hidden])')]
      .map((element) => ({ i: Number(element.dataset.index), size: element.querySelector('.size').value, kind: element.querySelector('.kind').value, top: element.getBoundingClientRect().top }))
      .filter(({ top }) => top >= document.getElementById('crops').getBoundingClientRect().top));
    assert.ok(shownRows.length > 0 && shownRows[0].i > fileCrops * 0.4 && shownRows[0].i < fileCrops * 0.6, `the rows shown start at ${shownRows[0]?.i}`);
    for (const { i, size, kind } of shownRows.slice(0, 3)) {
      assert.equal(`${size} ${kind}`, lines[i + 1], `crop ${i + 1} is the file's`);
    }
    // Only about a screenful of rows are elements, at the top and halfway.
    const elements = await b.evaluate(() => document.querySelectorAll('#crops .crop').length);
    assert.ok(elements < 60, `${elements} rows are elements`);
    const edited = shownRows[0].i;
    const editing = Date.now();
    await retype(row(edited, 'size'), '-123456');
    lines[edited + 1] = `-123456 ${shownRows[0].kind}`;
    await waitForListCost(nativeCost(lines.join('\n')), 60_000);
    console.log(`${engine}: an edit to crop ${edited + 1} of ${fileCrops}: the new cost shown ${Date.now() - editing} ms after its last key`);
    await b.click('#clear-list');
  });

  it('the crop list at a phone\'s width: by touch, with a number pad for numbers and no zoom', async (t) => {
    await toList();
    await b.click('#clear-list');
    await b.click('#add-crop');
    await b.viewport(360, 740);
    const overflow = await b.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen`);
    for (const control of ['#to-list', '#to-console', '#pre', '#prepre', row(0, 'size'), row(0, 'kind'), '#add-crop', '#duplicate-crop',
      '#move-up', '#move-down', '#remove-crop', '#download-input', 'label[for=open-list]', '#clear-list']) {
      const box = await b.evaluate((s) => {
        const element = document.querySelector(s);
        element.scrollIntoView({ block: 'center' });
        const { left, right, top, bottom } = element.getBoundingClientRect();
        const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
        return {
          left, right, width: window.innerWidth, height: bottom - top, font: parseFloat(getComputedStyle(element).fontSize),
          mode: element.getAttribute('inputmode'), hit: hit && (element.contains(hit) ? s : hit.outerHTML.slice(0, 80)),
        };
      }, control);
      assert.ok(box.left >= 0 && box.right <= box.width, `${control} is within the width`);
      assert.equal(box.hit, control, `a tap at the middle of ${control} reaches it`);
      assert.ok(box.height >= 48 && box.right - box.left >= 48, `${control} is ${box.right - box.left} by ${box.height} px, less than a thumb's 48`);
      if (/pre|size|kind/.test(control)) {
        assert.ok(box.font >= 16, `${control}'s text is ${box.font} px: a phone zooms in on focus`);
      }
      if (/pre|size/.test(control)) {
        assert.ok(['numeric', 'decimal'].includes(box.mode), `${control} asks for a number pad`);
      }
    }
    await b.screenshot(join(shots, `list-phone-${engine}.png`));
    await b.viewport(900, 700);
    await b.click('#to-console');
  });
});
