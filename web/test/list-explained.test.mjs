// The crop list's cost explained and charted in every engine
// (page-driver.mjs): the explanation's figures against the native program's
// cost, the tariff's bands and their edges, and the explanation's module
// late, wrong or missing.
import assert from 'node:assert/strict';
import { join } from 'node:path';

import { inEveryEngine, shots } from './page-driver.mjs';
import { costOf, EXAMPLE, nativeCost } from './list-page.mjs';

inEveryEngine(({ engine, b, it, fresh, listView }) => {
  it("the crop list: a net amount on a band's edge is named in the band that takes it, under the chart and in the bar, and the chart's costs are the program's", async () => {
    await listView.toList();
    await listView.clear();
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
    // Net -200, far below the bands: they are still drawn, and the net
    // amount past a break on the left, at the program's cost there.
    await listView.retype('#pre', '200');
    await listView.retype('#prepre', '200');
    await listView.waitForCost(nativeCost('0 200 200\n'));
    await b.waitFor(() => document.querySelector('#tariff-chart .break') !== null, null, 10_000);
    const below = await listView.chart();
    const [far, ...bands] = below.netLabels;
    assert.deepEqual(
      bands.map((label) => label.text),
      ['-5', '5', '15', '20', '30'],
      'the four bands are drawn beside net -200',
    );
    assert.ok(Number(far.text) <= -200, `the chart reaches net -200: ${far.text}`);
    // -200 is four fifths of the way from the bands to the chart's end.
    assert.ok(
      below.cx >= far.x && below.cx - far.x < bands[0].x - below.cx,
      `the marker is left of the bands, nearer net ${far.text} than -5 (${below.cx})`,
    );
    assert.ok(below.bandLeft <= below.cx && below.cx < below.bandRight, 'the marker is in the band shaded');
    assert.ok(
      below.labels.some((label) => label.text === nativeCost(`0 ${-far.text} ${-far.text}\n`).slice('cost='.length)),
      `the cost at net ${far.text} is the program's`,
    );
  });

  it("the crop list shows each crop's worth on its row, follows each edit, and shows none for a size that is no number yet", async () => {
    // Worked out by hand: size x 2.3 (a float) + size x 1.2 for an apple,
    // x 3.5 for a banana, -1 for any other kind.
    const list = {
      pre: '0',
      prepre: '0',
      crops: [
        [7, 'a'],
        [10, 'c'],
        [-3, 'b'],
      ],
    };
    await listView.typeToCost(list);
    const rows = await listView.worths();
    assert.deepEqual(
      rows.map(([n, worth]) => [n, worth]),
      [
        [1, 'worth 24.5'],
        [2, 'worth 22'],
        [3, 'worth -17.4'],
      ],
    );
    assert.equal(rows[0][2], 'worth 24.500000381469725 in full', 'the worth in full is the double the total adds');
    await listView.retype(listView.row(0, 'size'), '8');
    await listView.waitForCost(costOf({ ...list, crops: [[8, 'a'], ...list.crops.slice(1)] }));
    assert.equal((await listView.worths())[0][1], 'worth 28', 'the worth follows the size typed');
    await listView.retype(listView.row(0, 'size'), '8x');
    await b.press('Tab');
    const [first, second] = await listView.worths();
    assert.equal(first[1], '', 'no worth beside a size that is no number');
    assert.equal(second[1], 'worth 22', "the next crop's worth stays");
    // Emptied, a size is not yet said to be wrong while the keyboard is in
    // it, and has no worth either.
    await listView.retype(listView.row(0, 'size'), '');
    await b.press('Backspace');
    await listView.waitForValue(listView.row(0, 'size'), '');
    assert.equal((await listView.fieldSays(listView.row(0, 'size'))).trim(), '', 'an emptied size says nothing yet');
  });

  it("the crop list shows its cost before its explanation's module has come, and the explanation once it has", async () => {
    const s = await fresh({ hold: ['/cost-explained.wasm'] }, 'list');
    await listView.waitForShown();
    await listView.waitForCost(costOf(EXAMPLE));
    assert.ok(s.held() > 0, "the explanation's module was held back all along");
    assert.equal(await listView.explanation(), 'Why this is the cost: coming in a moment.');
    s.release();
    await listView.waitForExplanation(`Why ${costOf(EXAMPLE)}:`);
    assert.equal(await listView.cost(), costOf(EXAMPLE), 'the cost is the same once explained');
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
      // The rule in plain figures gives the cost, as the exact one does.
      const plain = /, so the cost is (-?\d+)\.$/.exec(shown.lines[4]);
      assert.ok(plain, `${what}: the plain rule states the cost: ${shown.lines[4]}`);
      assert.equal(`cost=${plain[1]}`, cost, `${what}: the plain rule's cost is the native cost`);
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
    // At every change of the view: an explanation, band or chart shown as
    // the current cost's is beside that cost, shown as worked out.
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
          // The chart is drawn around the cost as it shows: grown a moment
          // later, it would move what is below it under the person's tap.
          const off = document.querySelector('#tariff-chart .marker text')?.textContent ?? '';
          if (/^cost=/.test(current) && / the chart$/.test(off)) {
            window.explainedFaults.push(`"${off}" beside "${cost.textContent}"`);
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
    // The README's session, every figure the program's, as a person reads
    // them; and exactly, a tap away: 22.1 is the float 22.100000381469727,
    // so the net amount is the float just above 7.1.
    assert.deepEqual(await followsCost(list, "the README's list"), {
      lines: [
        'Why cost=26:',
        "The crops' total value: 22.1.",
        'The rain average: 15.',
        'The net amount, the total less the average: 7.1.',
        "Net 7.1 is from 5 to 15, the tariff's second band: (7.1 \u2212 5) \u00d7 3 + 20 = 26.3, so the cost is 26.",
        "The crops' total value: 22.1.",
        'The rain average: 15.',
        'The net amount: 7.1000004 (held as 7.100000381469727).',
        "Net 7.1000004 (held as 7.100000381469727) is from 5 to 15, the tariff's second band: " +
          '(7.100000381469727 \u2212 5) \u00d7 3 + 20 = 26.30000114440918, whole part 26.',
      ],
      band: 'band 2 of 4: net from 5 to 15',
      inLine: true,
      after: true,
    });

    // The exact figures are out of sight until "Exact figures" is tapped,
    // and stay open as the list changes.
    const exactShown = () => b.evaluate(() => /held as/.test(document.getElementById('cost-explained').innerText));
    assert.equal(await exactShown(), false, 'the exact figures before a tap');
    await b.click('#cost-explained summary');
    await b.waitFor(() => document.querySelector('#cost-explained details')?.hasAttribute('open'));
    assert.equal(await exactShown(), true, 'the exact figures after a tap on Exact figures');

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
    assert.equal(
      await b.evaluate(() => document.querySelector('#cost-explained details')?.hasAttribute('open')),
      true,
      'the exact figures stay open after edits',
    );
    assert.match(
      big.lines.at(-1),
      /^Net 2005 is above 20, the tariff's fourth band: 2005 \u2212 20 \+ 60 = 2045, whole part 2045\.$/,
    );
    assert.equal(big.band, 'band 4 of 4: net above 20');

    assert.deepEqual(
      await b.evaluate(() => window.explainedFaults),
      [],
      "an old list's explanation or chart shown as current",
    );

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
    const chart = await listView.chart();
    assert.deepEqual(
      chart.netLabels.slice(0, 5).map((label) => label.text),
      ['-5', '5', '15', '20', '30'],
      'the four bands are drawn',
    );
    assert.equal(chart.edges, 3, "the bands' edges are drawn");
    const last = chart.netLabels.at(-1);
    assert.ok(Number(last.text) >= 2005, `the chart reaches net 2005: ${last.text}`);
    const thirty = chart.netLabels.find((label) => label.text === '30');
    assert.ok(thirty.x < chart.cx && chart.cx <= last.x, `the marker is beyond the bands, past a break (${chart.cx})`);
    assert.ok(chart.broken, 'the axes are broken between the bands and net 2005');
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

    // Cleared, the list has no cost: the chart marks none, and names no band.
    await listView.clear();
    await b.waitFor(() => document.querySelector('#tariff-chart .marker circle') === null, null, 10_000);
    assert.equal(
      await listView.text('#band'),
      "The tariff: the cost against the net amount (the crops' total less the rain average).",
      'the chart after Clear',
    );
    await b.click('#undo-list');
    await listView.waitForCost(costOf(list));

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
    await listView.typeToCost(list);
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
    await listView.typeToCost(list);
    await b.waitFor(() => document.getElementById('cost-explained').textContent !== '');
    assert.equal(
      await listView.explanation(),
      'No explanation: the explanation could not be loaded: /cost-explained.wasm answered 404 Not Found.',
    );
    await b.collectErrors();
    b.pageErrors.splice(0, Infinity, ...b.pageErrors.filter((message) => !message.includes('cost-explained.wasm')));
  });
});
