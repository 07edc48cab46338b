// The crop list typed and edited in every engine (page-driver.mjs): a typed
// list's cost against the native program's, the fields that hold no value,
// rain values with commas, the cost said once, the keyboard's way through the
// rows (Tab, arrows, Next, Add, Remove, Go to crop) and the rows of a long
// list as it scrolls.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { inEveryEngine, pause, scratch, sha256, shots } from './page-driver.mjs';
import { costOf, exactly, listText, NO_CROPS, PRE_EMPTY, smallList, waitingSoFar } from './list-page.mjs';

inEveryEngine(({ engine, b, it, fresh, visit, listView }) => {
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
    await listView.typeToCost(list);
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
      [listView.row(1, 'size'), '-2147483649', /^Size: it is under -2,147,483,648\.$/, "crop 2's size"],
      [listView.row(1, 'size'), '2147483648', /^Size: it is over 2,147,483,647\.$/, "crop 2's size"],
      [listView.row(2, 'kind'), 'ab', /^Kind: it is more than one letter/, "crop 2's size"],
      ['#prepre', '2,5,1', /^Type a number, such as 12 or 0\.5\./, 'the rain value prepre'],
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
    await listView.clear();
    await listView.waitForCostLine(exactly(PRE_EMPTY));
    await b.click('#undo-list');
    await listView.waitForCost(good);
  });

  it('the crop list: a field being filled in keeps the cost shown, so far, and is marked wrong only once left empty', async () => {
    await listView.catchDownloads();
    const list = smallList();
    await listView.typeToCost(list);
    const cost = costOf(list);
    // A crop added: its empty size holds the keyboard, the cost stays.
    await listView.focusField(listView.row(1, 'size'));
    await b.click('#add-crop');
    await listView.keyboardIn(listView.row(2, 'size'), 'Add a crop');
    await listView.waitForCostLine(exactly(`${waitingSoFar(cost, "crop 3's size")} (it is empty)`));
    assert.equal(await listView.invalid(listView.row(2, 'size')), 'false', 'the empty size typed in');
    assert.doesNotMatch(await listView.fieldSays(listView.row(2, 'size')), /empty/);
    // Left empty, it is.
    await b.press('Tab');
    await listView.keyboardIn(listView.row(2, 'kind'), "Tab from crop 3's size");
    await b.waitFor((s) => document.querySelector(s).getAttribute('aria-invalid') === 'true', listView.row(2, 'size'));
    assert.match(await listView.fieldSays(listView.row(2, 'size')), /Size: it is empty\./);
    // A rain value emptied, the same.
    await listView.retype('#pre', '');
    await b.press('Backspace');
    await listView.waitForCostLine(exactly(`${waitingSoFar(cost, 'the rain value pre')} (it is empty)`));
    assert.equal(await listView.invalid('#pre'), 'false', 'the empty rain value typed in');
    await b.press('Tab');
    await b.waitFor(() => document.getElementById('pre').getAttribute('aria-invalid') === 'true');
    // A list replaced has no cost so far: Clear waits with none.
    await listView.clear();
    await listView.waitForCostLine(exactly(PRE_EMPTY));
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
    const saved = await listView.saveDownload();
    assert.equal(saved.sha256, sha256(listText(meant)), 'Download writes the point');
  });

  it('the crop list: a rain value whose comma may be a thousands separator says how it is read', async () => {
    const list = { pre: '1,000', prepre: '12,500', crops: [[3, 'a']] };
    const meant = { ...list, pre: '1.000', prepre: '12.500' };
    await listView.typeList(list);
    await listView.waitForCost(costOf(meant));
    assert.equal(await listView.text('#pre-why'), 'Read as 1.000. Or type 1000.');
    assert.equal(await listView.text('#prepre-why'), 'Read as 12.500. Or type 12500.');
    assert.equal(await listView.invalid('#pre'), 'false');
    // A decimal comma that cannot be a thousands separator needs no word.
    await listView.retype('#pre', '2,5');
    await listView.waitForCost(costOf({ ...meant, pre: '2.5' }));
    assert.equal(await listView.text('#pre-why'), '');
  });

  it("the crop list at a phone's width: what a field says is whole, in two lines under a rain value and one under a crop", async () => {
    const list = { pre: '1', prepre: '2', crops: [[3, 'a']] };
    await listView.typeToCost(list);
    await b.viewport(360, 640);
    try {
      for (const [field, typed, says, most] of /** @type {[string, string, string, number][]} */ ([
        ['#pre', 'x', 'Type a number, such as 12 or 0.5.', 2],
        ['#pre', '', 'Type a value, such as 10.', 2],
        ['#prepre', '12,500', 'Read as 12.500. Or type 12500.', 2],
        [listView.row(0, 'size'), '5.5', 'Size: it is not a whole number.', 1],
        [listView.row(0, 'size'), '-2147483649', 'Size: it is under -2,147,483,648.', 1],
        [listView.row(0, 'size'), '2147483648', 'Size: it is over 2,147,483,647.', 1],
        [listView.row(0, 'kind'), 'ab', 'Kind: it is more than one letter.', 1],
        [listView.row(0, 'kind'), 'A', 'Kind: A is another kind: apple is a.', 1],
      ])) {
        await listView.retype(field, typed);
        if (typed === '') {
          await b.press('Backspace');
        }
        // Said once the field is left, as an empty one is.
        await listView.focusField(field === '#pre' ? '#prepre' : '#pre');
        const note = await listView.fieldNote(field);
        assert.equal(note.text, says, `${field} holding ${typed}`);
        assert.ok(note.lines <= most && !note.cut, `${says} takes ${note.lines} lines, cut: ${note.cut}`);
        await listView.retype(
          field,
          field === '#pre' ? '1' : field === '#prepre' ? '2' : typed === 'A' || typed === 'ab' ? 'a' : '3',
        );
      }
    } finally {
      await b.viewport(900, 700);
    }
  });

  it('the crop list: Next in the rain values goes to the second, selected, then to crop 1, or to a crop added', async () => {
    await listView.catchDownloads();
    const list = { pre: '1', prepre: '2', crops: [[3, 'a']] };
    await listView.typeToCost(list);
    await listView.focusField('#pre');
    await b.press('Enter');
    await listView.keyboardIn('#prepre', 'Next from the first rain value');
    // What is typed there takes the place of the value shown.
    await b.type('8');
    list.prepre = '8';
    await listView.waitForCost(costOf(list));
    await b.press('Enter');
    await listView.keyboardIn(listView.row(0, 'size'), 'Next from the second rain value');
    // A cleared list typed by Next alone: with no crop yet, Next adds the first.
    await listView.clear();
    await listView.focusField('#pre');
    await b.type('5');
    await b.press('Enter');
    await listView.keyboardIn('#prepre', 'Next from the first rain value of a cleared list');
    await b.type('6');
    await b.press('Enter');
    await listView.keyboardIn(listView.row(0, 'size'), 'Next from the second rain value of a cleared list');
    await b.type('4');
    await b.press('Tab');
    await b.type('b');
    await listView.showsList({ pre: '5', prepre: '6', crops: [[4, 'b']] }, 'after a crop added by Next');
  });

  it('the crop list: a tap in a field that holds a value selects it, so that what is typed takes its place', async () => {
    await listView.catchDownloads();
    const list = smallList();
    await listView.typeToCost(list);
    for (const [selector, typed] of [
      ['#pre', '5'],
      [listView.row(0, 'size'), '8'],
    ]) {
      await b.click(selector);
      await listView.keyboardIn(selector, `a tap on ${selector}`);
      await b.type(typed);
      assert.equal(await listView.value(selector), typed, `typed over ${selector}'s value`);
    }
    // A tap in the field that holds the keyboard places the caret, to
    // correct a part: nothing is selected.
    await b.click(listView.row(0, 'size'));
    const selected = await b.evaluate(
      (s) => {
        const field = /** @type {HTMLInputElement} */ (document.querySelector(s));
        return field.value.slice(field.selectionStart, field.selectionEnd);
      },
      listView.row(0, 'size'),
    );
    assert.equal(selected, '', 'a second tap in the field');
    list.pre = '5';
    list.crops[0] = [8, 'a'];
    await listView.showsList(list, 'after values typed over');
  });

  it("the crop list's cost is said once it settles, not at every key, and never leaves the line once shown", async () => {
    await listView.toList();
    await listView.clear();
    // What the announcing region says, with how long the cost line had
    // stood unchanged then; the cost line itself is no live region.
    await b.evaluate(() => {
      const shown = document.getElementById('list-cost');
      let changed = performance.now();
      window.said = [];
      // And every text the cost line takes, as the crops are typed.
      window.lines = [];
      new MutationObserver(() => {
        changed = performance.now();
        window.lines.push(shown.textContent);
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
    // The fixed time is the point: longer than the 0.9 s a line stands
    // before it is said, so that a second saying of it would have come.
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
    // Once a cost is shown, some cost stays in the line at every key of
    // the five crops, said to be the cost so far while a field is filled.
    const lines = await b.evaluate(() => window.lines);
    const first = lines.findIndex((line) => /cost=-?\d+/.test(line));
    assert.ok(first >= 0, 'a cost was shown');
    assert.deepEqual(
      lines.slice(first).filter((line) => !/cost=-?\d+/.test(line)),
      [],
      'the cost line without a cost once one was shown',
    );
    await listView.clear();
  });

  it('the crop list: Tab meets the crops in order, and Remove names, removes and can undo the crop the keyboard was on', async () => {
    await listView.catchDownloads();
    const list = { pre: '1', prepre: '2', crops: Array.from({ length: 60 }, (_, i) => [i + 1, 'ab'[i % 2]]) };
    const path = join(scratch, 'sixty.txt');
    writeFileSync(path, listText(list));
    await listView.toList();
    await listView.openFile(path);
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
    // Scrolled away, Undo brings the crop back into view.
    await listView.reach(55);
    await listView.undo();
    await listView.waitForCost(costOf(list));
    assert.equal(await listView.downloaded(), listText(list), 'Undo brings crop 23 back');
    await listView
      .waitForInView(on)
      .catch(() => assert.fail('crop 23 is not in view after the Undo that brought it back'));
    // Remove tapped twice at once: two crops gone, two Undos bring both back.
    await listView.focusField(listView.row(2, 'size'));
    await b.evaluate(() => {
      document.getElementById('remove-crop').click();
      document.getElementById('remove-crop').click();
    });
    await listView.waitForCount(list.crops.length - 2);
    await listView.undo();
    await listView.undo();
    await listView.waitForCost(costOf(list));
    assert.equal(await listView.downloaded(), listText(list), 'two Undos bring back both crops a double tap removed');
    // Move twice, then Undo: the one move undone.
    await listView.focusField(listView.row(3, 'size'));
    await b.click('#move-down');
    await b.click('#move-down');
    const moved = [...list.crops];
    [moved[3], moved[4]] = [moved[4], moved[3]];
    [moved[4], moved[5]] = [moved[5], moved[4]];
    await listView.waitForCost(costOf({ ...list, crops: moved }));
    assert.equal(await listView.downloaded(), listText({ ...list, crops: moved }), 'crop 4 moved down twice');
    await listView.undo();
    [moved[4], moved[5]] = [moved[5], moved[4]];
    assert.equal(await listView.downloaded(), listText({ ...list, crops: moved }), 'Undo takes back the second move');
    await listView.undo();
    assert.equal(await listView.downloaded(), listText(list), 'Undo again takes back the first move');
    // A new edit ends what there was to redo.
    assert.equal((await listView.history()).redo, true, 'Redo after two Undos');
    await listView.retype(listView.row(0, 'size'), '2');
    await b.waitFor(() => document.getElementById('redo-list').hidden);
    assert.deepEqual(await listView.history(), { said: "Typed in crop 1's size.", undo: true, redo: false });
    await listView.clear();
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
    await listView.openFile(path);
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
    await listView.typeToCost(list);
    await listView.focusField(listView.row(1, 'size'));
    assert.equal(await listView.text('#add-crop'), 'Add a crop after crop 2');
    await b.click('#add-crop');
    await b.waitFor((s) => document.activeElement === document.querySelector(s), listView.row(2, 'size'), 5_000);
    await b.type('25');
    list.crops.splice(2, 0, [25, 'b']);
    await listView.showsList(list, 'after Add a crop after crop 2');
    await listView.clear();
    assert.equal(await listView.text('#add-crop'), 'Add a crop', 'Add in a list with no crop chosen');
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
        (await listView.cost()).includes(`waiting for crop ${i + 1}'s size`),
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
    // Its own crop removed, the text goes with it: the crop after it keeps
    // its own size, and the cost waits no more.
    await listView.focusField(listView.row(3, 'size'));
    await b.click('#add-crop');
    await b.type('8');
    await b.press('Tab');
    await b.type('a');
    await listView.focusField(listView.row(3, 'size'));
    await b.click('#remove-crop');
    await listView.showsList(
      {
        ...list,
        crops: [
          [7, 'a'],
          [7, 'a'],
          [20, 'b'],
          [8, 'a'],
        ],
      },
      'after the crop holding the text removed',
    );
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

  it('the crop list: Next after the last crop opens a row that is no crop until typed in, and goes when left', async () => {
    await listView.catchDownloads();
    const list = {
      pre: '2',
      prepre: '3',
      crops: [
        [3, 'a'],
        [2, 'b'],
        [5, 'a'],
      ],
    };
    await listView.typeList(list);
    // Next from the last kind, and a tap on the last crop's kind while
    // typing in it: the keyboard in the row after, and the cost and count
    // still the three crops'.
    for (const [how, go] of /** @type {[string, () => Promise<void>][]} */ ([
      ['Next', () => b.press('Enter')],
      ["a tap on crop 3's apple", () => b.click(listView.row(2, 'choice[data-kind="a"]'))],
    ])) {
      await go();
      await listView.keyboardIn(listView.row(3, 'size'), how);
      assert.equal(await listView.isNextRow(3), true, `${how}: the row after the last crop is the next crop's`);
      assert.equal(await listView.count(), '3 crops', `${how}: the count`);
      await listView.waitForCostLine(exactly(costOf(list)));
      // Left untyped in, it goes.
      await listView.focusField(listView.row(2, 'size'));
      assert.equal(await listView.isNextRow(3), null, `${how}: the row for the next crop, once left`);
    }
    await listView.showsList(list, 'with the row for the next crop opened and left');
    // Typed in, it is a crop, of the kind above.
    await listView.focusField(listView.row(2, 'kind'));
    await b.press('Enter');
    await b.type('9');
    list.crops.push([9, 'a']);
    assert.equal(await listView.isNextRow(3), false, 'the row typed in');
    await listView.showsList(list, 'with a size typed in the row for the next crop');
  });

  it('the crop list by thumb: Next goes size, kind, next crop, a new crop takes the kind above, a kind is one tap, and A is hinted', async () => {
    await listView.catchDownloads();
    await listView.toList();
    await listView.clear();
    await listView.retype('#pre', '2');
    await listView.retype('#prepre', '3');
    // The cost of the list with no crop, seen before a crop is added.
    const none = costOf({ pre: '2', prepre: '3', crops: [] });
    await listView.waitForCost(none);
    // The first crop of a list: no kind assumed, and the cost waits for it.
    await b.click('#add-crop');
    assert.equal(await listView.focusedField(), '0 size', 'the keyboard after Add');
    await b.type('3');
    // The cost of the list with no crop stays, said to be the list's so far.
    await listView.waitForCostLine(exactly(`${waitingSoFar(none, "crop 1's kind")} (it is empty)`));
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
    // Next after the last crop opens the row for the next one, which is a
    // crop once typed in.
    assert.equal(await listView.count(), '4 crops', 'Next after the last crop');
    await b.type('7');
    assert.equal(await listView.count(), '5 crops', 'a key typed in the row for the next crop');
    // A tap on a kind while typing in its crop: the kind, and on to the
    // next crop's size.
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
      ['A', /^Kind: A is another kind: apple is a\.$/],
      ['B', /^Kind: B is another kind: banana is b\.$/],
    ])) {
      await listView.retype(listView.row(1, 'kind'), letter);
      list.crops[1][1] = letter;
      await listView.showsList(list, `with crop 2's kind ${letter}`);
      const said = await listView.fieldSays(listView.row(1, 'kind'));
      assert.match(said.replace(/^other \([AB]\) /, ''), hint, `the hint for ${letter}`);
      assert.equal(await listView.invalid(listView.row(1, 'kind')), 'false', `${letter} is a kind`);
      // Whole on the one line under the crop, at a phone's width.
      await b.viewport(360, 740);
      const cut = await b.evaluate(
        (s) => {
          const why = document.querySelector(s).closest('.crop').querySelector('.why');
          return why.scrollWidth > why.clientWidth;
        },
        listView.row(1, 'kind'),
      );
      await b.viewport(900, 700);
      assert.equal(cut, false, `the hint for ${letter} is cut off at a phone's width`);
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
    // the list's end, Move down leaves the keyboard on Move up. Undo keeps
    // it while there is more to undo (the list's typing).
    for (const [at, button, on] of [
      [1, '#remove-crop', 'remove-crop'],
      [1, '#undo-list', 'undo-list'],
      [1, '#duplicate-crop', 'duplicate-crop'],
      [1, '#move-down', 'move-down'],
      [2, '#move-down', 'move-up'],
      [2, '#undo-list', 'undo-list'],
      [1, '#clear-list', 'clear-list'],
      [null, '#undo-list', 'undo-list'],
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

  it('the crop list: Undo takes back the last change first, an edit after Clear, Remove or Duplicate before them, and Redo makes each again', async () => {
    await listView.catchDownloads();
    const list = smallList();
    const refused = join(scratch, 'refused.txt');
    writeFileSync(refused, '1 2 3\n5.5 a\n');
    const onCrop = async (button) => {
      await listView.focusField(listView.row(0, 'size'));
      await b.click(button);
    };
    const cleared = { pre: '', prepre: '', crops: [] };
    for (const [what, act, after] of /** @type {[string, () => Promise<void>, typeof list][]} */ ([
      ['Clear', () => listView.clear(), cleared],
      ['Remove', () => onCrop('#remove-crop'), { ...list, crops: list.crops.slice(1) }],
      ['Duplicate', () => onCrop('#duplicate-crop'), { ...list, crops: [list.crops[0], ...list.crops] }],
      // The console's offer for the file goes with the Clear, and does not
      // come back with its Undo.
      [
        'a file refused, then Clear',
        async () => {
          await listView.openFile(refused);
          await listView.waitForSaid('refused.txt is not');
          await listView.clear();
        },
        cleared,
      ],
    ])) {
      await listView.typeToCost(list);
      await act();
      await listView.waitForUndoOffered();
      await listView.retype('#pre', '7');
      const edited = { ...after, pre: '7' };
      // A cleared list's rain values are empty: it has no cost to wait for.
      const shows = async (shown, when) => {
        if (shown.prepre) {
          return listView.showsList(shown, when);
        }
        await listView.waitForValue('#pre', shown.pre);
        assert.equal(await listView.count(), NO_CROPS, when);
      };
      await shows(edited, `after ${what} and an edit`);
      await listView.undo();
      await shows(after, `after ${what}, an edit and Undo: the edit undone first`);
      await listView.undo();
      await listView.showsList(list, `after ${what}, an edit and two Undos`);
      assert.equal(await listView.isOffered('#run-in-console'), false, `${what}: no offer comes back with Undo`);
      await listView.redo();
      await shows(after, `after ${what} undone and Redo`);
      await listView.redo();
      await shows(edited, `after ${what} undone and redone, with its edit`);
      assert.deepEqual(
        await listView.history(),
        { said: 'Redone: typed in the rain value pre.', undo: true, redo: false },
        `${what}: nothing more to redo`,
      );
    }
  });

  it('the crop list: keys typed in one field are one change to undo, and Undo and Redo go through at least 100 changes', async () => {
    await listView.catchDownloads();
    const list = smallList();
    await listView.typeToCost(list);
    // Two keys in crop 1's size are one change; typed in again after the
    // keyboard left it, another; each rain value's keys one more.
    await listView.retype(listView.row(0, 'size'), '35');
    await listView.chooseCrop(1);
    await listView.retype(listView.row(0, 'size'), '36');
    await listView.retype('#pre', '5');
    await listView.retype('#prepre', '6');
    const typed = { pre: '5', prepre: '6', crops: [[36, 'a'], list.crops[1]] };
    await listView.showsList(typed, 'as typed');
    for (const [shown, when] of /** @type {[typeof list, string][]} */ ([
      [{ ...typed, prepre: list.prepre }, 'the second rain value'],
      [{ ...typed, pre: list.pre, prepre: list.prepre }, 'the first rain value'],
      [{ ...list, crops: [[35, 'a'], list.crops[1]] }, "crop 1's size typed again"],
      [list, "crop 1's size typed"],
    ])) {
      await listView.undo();
      await listView.showsList(shown, `after Undo of ${when}`);
    }
    for (let n = 0; n < 4; ++n) {
      await listView.redo();
    }
    await listView.showsList(typed, 'after four Redos');
    // 102 moves, each a change: Undo takes back the last 100, the last first.
    await listView.focusField(listView.row(0, 'size'));
    for (let n = 0; n < 102; ++n) {
      await b.click(n % 2 === 0 ? '#move-down' : '#move-up');
    }
    const swapped = { ...typed, crops: [typed.crops[1], typed.crops[0]] };
    await listView.waitForSaid('Moved crop 2 up to crop 1.');
    await listView.showsList(typed, 'after 102 moves');
    for (let n = 1; n <= 100; ++n) {
      await listView.undo();
      await listView.waitForCount(2);
      if (n === 1 || n === 99) {
        await listView.showsList(swapped, `after ${n} Undos`);
      }
    }
    await listView.showsList(typed, 'after 100 Undos');
    // The oldest changes gave way to the last 100.
    assert.deepEqual(await listView.history(), {
      said: 'Undone: moved crop 1 down to crop 2.',
      undo: false,
      redo: true,
    });
  });

  it("the crop list: a tap on a crop's number chooses it for the row buttons, with the keyboard in no field", async () => {
    await listView.catchDownloads();
    const list = smallList();
    await listView.typeToCost(list);
    // The keyboard was last in crop 2's kind: crop 1 is chosen by its number.
    await listView.chooseCrop(0);
    await b
      .waitFor(() => document.getElementById('remove-crop').textContent === 'Remove crop 1', null, 5_000)
      .catch(async () => assert.fail(`a tap on crop 1's number left "${await listView.text('#remove-crop')}"`));
    assert.equal(await listView.typingIn(), false, 'the keyboard in a field after a tap on a number');
    await b.click('#remove-crop');
    await listView.showsList({ ...list, crops: [list.crops[1]] }, 'after Remove of the crop chosen by its number');
  });

  it('the crop list: Go to crop brings crop N of a long list into view with the keyboard in its size', async () => {
    await freshWithShortSpace();
    await listView.toList();
    await listView.catchDownloads();
    const list = { pre: '1', prepre: '1', crops: Array.from({ length: 1000 }, (_, i) => [i, 'ab'[i % 2]]) };
    const path = join(scratch, 'go-to.txt');
    writeFileSync(path, listText(list));
    await listView.openFile(path);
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
});
