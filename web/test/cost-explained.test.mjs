// The crop list's explanation of its cost (cost-explained.wasm through
// program/cost-explained.js, as the page's worker calls it) against the
// native program: on every list, the module's cost and the whole part its
// band's rule states are the program's cost= on the list's text, and its
// figures are of the types the program computes in: the total and the net
// amount floats, the average a double.
//
//   CROPCOST_NATIVE     the Linux program (build/release/app/cropcost)
//   CROPCOST_EXPLAINER  the module (build/wasi/page/cost-explained.wasm)
//   CROPCOST_EXPLAINED_LISTS  how many generated lists (2000)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { costExplainer, cropWorther } from '../program/cost-explained.js';
import { inputChunks } from '../program/list-input.js';
import { seeded } from './random.mjs';

/** @typedef {import('../program/cost-explained.js').Explained} Explained */

const top = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const native = resolve(top, process.env.CROPCOST_NATIVE ?? 'build/release/app/cropcost');
const explainerPath = resolve(top, process.env.CROPCOST_EXPLAINER ?? 'build/wasi/page/cost-explained.wasm');
const lists = Number(process.env.CROPCOST_EXPLAINED_LISTS ?? 2000);

const explainerModule = new WebAssembly.Module(readFileSync(explainerPath));
const explain = costExplainer(explainerModule);
const worth = await cropWorther(explainerModule);

function nativeCost(list) {
  const run = spawnSync(native, { input: Buffer.concat([...inputChunks(list)]), maxBuffer: 1 << 30 });
  assert.equal(run.status, 0, `${native}: ${run.error?.message ?? run.signal}`);
  const line = /cost=(-?\d+)\n$/.exec(run.stdout.toString('latin1').slice(-40));
  assert.ok(line, 'the native program prints a cost');
  return Number(line[1]);
}

const listOf = (pre, prepre, crops) => ({
  pre,
  prepre,
  count: crops.length,
  sizes: Int32Array.from(crops, ([size]) => size),
  kinds: Uint8Array.from(crops, ([, kind]) => kind.charCodeAt(0)),
});

// A figure's text as a number: C's inf and nan are not JavaScript's.
const real = (text) => ({ inf: Infinity, '-inf': -Infinity, nan: NaN })[text] ?? Number(text);

const INT32_MAX = 2 ** 31 - 1;
const INT32_MIN = -(2 ** 31);

// What the explanation says of a list, against the native cost.
function check(list, what) {
  const e = explain(list);
  const cost = nativeCost(list);
  assert.equal(e.cost, cost, `${what}: the module's cost`);
  // The rule's result: the whole part of the value it states, or where that
  // is beyond the int32 costs or no number, the cost it says instead.
  const value = real(e.value);
  const stated = { whole: Math.trunc(value) + 0, above: INT32_MAX, below: INT32_MIN, nan: 0 }[e.whole];
  assert.equal(stated, cost, `${what}: the rule's ${e.rule} = ${e.value}, ${e.whole}`);
  if (e.whole === 'whole') {
    assert.ok(
      Number.isFinite(value) && value > INT32_MIN - 1 && value < 2 ** 31,
      `${what}: ${e.value} has a whole part in int32`,
    );
  } else {
    assert.equal(e.whole, Number.isNaN(value) ? 'nan' : value > 0 ? 'above' : 'below', `${what}: ${e.value}`);
  }
  // The total and the net amount are floats, given as the float texts read
  // back as; the average a double. The net amount is the program's: the
  // total less the average in double, narrowed once.
  const total = Math.fround(real(e.total));
  const net = Math.fround(real(e.net));
  assert.equal(real(e.netHeld), net, `${what}: net ${e.net} held as ${e.netHeld}`);
  assert.equal(net, Math.fround(total - real(e.average)), `${what}: net = ${e.total} - ${e.average}`);
  // As a person reads them: each figure with at most two decimals and
  // within half a hundredth of its exact value (and the little the
  // subtraction's own rounding adds), or as exactly; the rule's value, so
  // rounded, still of the cost's whole part.
  for (const [plain, exact, text] of [
    [e.plainTotal, total, e.total],
    [e.plainAverage, real(e.average), e.average],
    [e.plainNet, net, e.netHeld],
    [e.plainValue, value, e.value],
  ]) {
    assert.ok(
      plain === text ||
        (/^-?\d+(\.\d\d?)?$/.test(plain) &&
          Math.abs(real(plain) - exact) <= 0.005 + 2 * Number.EPSILON * Math.abs(exact) + 1e-12),
      `${what}: ${plain} for ${text}`,
    );
  }
  if (e.whole === 'whole') {
    assert.equal(Math.trunc(real(e.plainValue)) + 0, cost, `${what}: the plain value ${e.plainValue}'s whole part`);
  }
  // Each crop's worth, as its row shows it: in full, the double the total
  // takes in, so that folded as the program folds (narrowed to a float after
  // each crop) they give the total; plainly, within half a hundredth of it.
  if (list.count <= 1000) {
    let folded = 0;
    for (let i = 0; i < list.count; ++i) {
      const { plain, exact } = worth(list.sizes[i], list.kinds[i]);
      const held = real(exact);
      assert.ok(
        plain === exact ||
          (/^-?\d+(\.\d\d?)?$/.test(plain) &&
            Math.abs(real(plain) - held) <= 0.005 + 2 * Number.EPSILON * Math.abs(held)),
        `${what}: crop ${i + 1}'s worth ${plain} for ${exact}`,
      );
      folded = Math.fround(folded + held);
    }
    assert.equal(folded, total, `${what}: the crops' worths add up to the total ${e.total}`);
  }
  return e;
}

test("the explanation of worked lists: the README's, an average kept in double, the bands' edges, rain values beyond float", () => {
  /** @type {[[string, string, [number, string][]], Partial<Explained>][]} */
  const cases = [
    // The README's session: 22.1 is the float 22.100000381469727, so the net
    // amount is the float just above 7.1.
    [
      [
        '10',
        '20',
        [
          [3, 'a'],
          [2, 'b'],
        ],
      ],
      {
        total: '22.1',
        average: '15',
        net: '7.1000004',
        band: 2,
        rule: '(7.100000381469727 \u2212 5) \u00d7 3 + 20',
        value: '26.30000114440918',
        cost: 26,
        plainNet: '7.1',
        plainRule: '(7.1 \u2212 5) \u00d7 3 + 20',
        plainValue: '26.3',
      },
    ],
    // An average of 4 as a float would make the net -0.5 and the cost -2.
    [
      [
        '7.7',
        '0.3',
        [
          [1, 'a'],
          [0, 'a'],
        ],
      ],
      {
        total: '3.5',
        average: '3.999999910593033',
        net: '-0.4999999',
        netHeld: '-0.49999991059303284',
        band: 1,
        rule: '-0.49999991059303284 \u00d7 4',
        value: '-1.9999996423721313',
        cost: -1,
        // Rounded, the value would be -2, of another whole part.
        plainAverage: '4',
        plainNet: '-0.5',
        plainValue: '-1.9999996423721313',
      },
    ],
    // The edges: 5 and 15 in the band from 5 to 15, 20 in the one up to 20.
    [['-5', '-5', []], { net: '5', band: 2, from: '5', to: '15', value: '20', cost: 20 }],
    [['-15', '-15', []], { net: '15', band: 2, from: '5', to: '15', value: '50', cost: 50 }],
    [
      ['-20', '-20', []],
      { net: '20', band: 3, from: '15', to: '20', rule: '(20 \u2212 15) \u00d7 2 + 50', value: '60', cost: 60 },
    ],
    [
      ['-28.4', '-28.4', []],
      {
        net: '28.4',
        netHeld: '28.399999618530273',
        band: 4,
        from: '20',
        to: '',
        rule: '28.399999618530273 \u2212 20 + 60',
        value: '68.39999961853027',
        cost: 68,
        plainRule: '28.4 \u2212 20 + 60',
        plainValue: '68.4',
      },
    ],
    // Beyond float: an infinite rain value, and two of opposite signs.
    [['-1e39', '0', []], { average: '-inf', net: 'inf', band: 4, value: 'inf', cost: INT32_MAX, whole: 'above' }],
    [['1e39', '0', []], { net: '-inf', band: 1, value: '-inf', cost: INT32_MIN, whole: 'below' }],
    [['1e39', '-1e39', []], { average: 'nan', net: 'nan', band: 4, value: 'nan', cost: 0, whole: 'nan' }],
    // Crops of every kind at the ends of int32, beyond the costs there are.
    [
      [
        '0',
        '0',
        [
          [INT32_MAX, 'b'],
          [INT32_MIN, 'a'],
          [INT32_MAX, 'z'],
        ],
      ],
      { total: '9878423552', band: 4, cost: INT32_MAX, whole: 'above' },
    ],
  ];
  for (const [[pre, prepre, crops], expected] of cases) {
    const what = `${pre} ${prepre} ${crops.join(' ')}`;
    const e = check(listOf(pre, prepre, crops), what);
    for (const [field, value] of Object.entries(expected)) {
      assert.equal(e[field], value, `${what}: ${field}`);
    }
  }
});

test("the explanation of generated lists gives the native program's cost", () => {
  const random = seeded(2128);
  const pick = (items) => items[Math.floor(random() * items.length)];
  const rain = () =>
    pick([
      () => String(Math.floor(random() * 200) - 100),
      () => (random() * 100 - 50).toFixed(Math.floor(random() * 6) + 1),
      () => `${(random() * 10).toFixed(3)}${pick(['e', 'E'])}${pick(['', '+', '-'])}${Math.floor(random() * 12)}`,
      () => pick(['7.7', '0.3', '-0', '.5', '5.', '+.25', '1e39', '-1e39', '1e-46']),
    ])();
  const size = () =>
    pick([
      () => Math.floor(random() * 2 ** 32) - 2 ** 31,
      () => Math.floor(random() * 40) - 20,
      () => Math.floor(random() * 2000) - 1000,
      () => pick([0, -1, 1, INT32_MAX, INT32_MIN]),
    ])();
  const kind = () => pick(['a', 'a', 'b', 'b', 'c', 'Z', '7', '-']);
  const bands = new Set();
  for (let n = 0; n < lists; ++n) {
    const count = pick([0, 1, 2, 3, 5, 8, 40]);
    const list = listOf(
      rain(),
      rain(),
      Array.from({ length: count }, () => [size(), kind()]),
    );
    bands.add(
      check(
        list,
        `list ${n}: ${Buffer.concat([...inputChunks(list)])
          .toString('latin1')
          .slice(0, 200)}`,
      ).whole,
    );
  }
  assert.deepEqual(
    [...bands].sort(),
    ['above', 'below', 'nan', 'whole'],
    'the lists reach every way a cost comes of the tariff',
  );
});

test("the explanation of a million crops: the module's memory grows to hold them", () => {
  const random = seeded(1000000);
  const count = 1_000_000;
  const list = {
    pre: '12.5',
    prepre: '3e2',
    count,
    sizes: Int32Array.from({ length: count }, () => Math.floor(random() * 2000) - 1000),
    kinds: Uint8Array.from({ length: count }, () => 'abc'.charCodeAt(Math.floor(random() * 3))),
  };
  check(list, 'a million crops');
});
