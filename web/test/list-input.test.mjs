// The crop list's reading and writing of input (list-input.js) against the
// native program, over generated files: every file the list takes as a
// plain list must give the program's very output (every prompt and the
// cost) when the list writes it back, and the list's rain values and sizes
// must be what the program reads. Files near a plain list (a size with a
// point, a digit kind right after the size, a line too few or too many)
// are among them, so that a reader that takes too much is caught.
//
//   CROPCOST_NATIVE  the Linux program (build/release/app/cropcost)
//   CROPCOST_LIST_FILES  how many files (1500)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { inputChunks, listReader, rainProblem, readList } from '../program/list-input.js';
import { seeded } from './random.mjs';

const top = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const native = resolve(top, process.env.CROPCOST_NATIVE ?? 'build/release/app/cropcost');
const files = Number(process.env.CROPCOST_LIST_FILES ?? 1500);

function runNative(input) {
  const run = spawnSync(native, { input, maxBuffer: 1 << 30 });
  assert.equal(run.status, 0, `${native}: ${run.error?.message ?? run.signal}`);
  return run.stdout.toString('latin1');
}
const encoder = new TextEncoder();
const textOf = (list) => Buffer.concat([...inputChunks(list, 64)]).toString('latin1');

const random = seeded(1216);
const pick = (items) => items[Math.floor(random() * items.length)];
const chance = (p) => random() < p;
const blanks = () => pick(['', '', ' ', '  ', '\t', ' \t', '\v', '\f']);
// Short decimals: their nearest double rounds to the nearest float too.
const rain = () =>
  pick([
    () => String(Math.floor(random() * 200) - 100),
    () => (random() * 100 - 50).toFixed(Math.floor(random() * 4) + 1),
    () => `${(random() * 10).toFixed(2)}${pick(['e', 'E'])}${pick(['', '+', '-'])}${Math.floor(random() * 5)}`,
    () => pick(['7.7', '0.3', '-0', '.5', '5.', '+.25', '-0.0']),
    () => (chance(0.3) ? pick(['1e', '.', 'e5', '1.2.3', '0x10', 'inf', 'nan', '2,5']) : '12'),
  ])();
const size = () =>
  pick([
    () => Math.floor(random() * 2 ** 32) - 2 ** 31,
    () => Math.floor(random() * 2000) - 1000,
    () => pick([0, -1, 1, 2147483647, -2147483648]),
  ])();
const sizeText = (n) =>
  chance(0.04)
    ? pick(['2147483648', '-2147483649', `${n}.5`, `${n}.`])
    : pick([String(n), String(n), n >= 0 ? `+${n}` : String(n), n >= 0 ? `00${n}` : String(n)]);
const kind = () => (chance(0.03) ? pick(['é', '']) : pick(['a', 'a', 'b', 'b', 'c', 'Z', '7', '-', '.', '+']));

function generated() {
  const count = Math.floor(random() * 8);
  const end = pick(['\n', '\n', '\r\n']);
  const lines = [`${blanks()}${count}${blanks()} ${rain()} ${blanks()}${rain()}${blanks()}`];
  const crops = count + (chance(0.1) ? pick([-1, 1]) : 0);
  for (let i = 0; i < crops; ++i) {
    const k = kind();
    const between = /\d/.test(k) && chance(0.7) ? ' ' : blanks();
    lines.push(`${blanks()}${sizeText(size())}${between}${k}${blanks()}`);
    if (chance(0.05)) {
      lines.push('');
    }
  }
  return lines.join(end) + pick(['', end, `${end}${end}`]);
}

// The rain values as the numbers the list means: the float nearest each.
const asNumbers = (list) => ({
  ...list,
  pre: Math.fround(Number(list.pre)).toPrecision(9),
  prepre: Math.fround(Number(list.prepre)).toPrecision(9),
});

test("a file read as a plain list gives the native program's output when the list writes it back", (t) => {
  let taken = 0;
  let refused = 0;
  for (let n = 0; n < files; ++n) {
    const file = generated();
    const bytes = Buffer.from(file, 'latin1');
    // In pieces cut anywhere, as a file is read: the same answer.
    const cut = Math.floor(random() * bytes.length);
    const read = readList([bytes.subarray(0, cut), bytes.subarray(cut)]);
    assert.deepEqual(read, readList([bytes]), `file ${n} read in two pieces: ${JSON.stringify(file)}`);
    if (read.problem) {
      refused += 1;
      continue;
    }
    taken += 1;
    const expected = runNative(bytes);
    assert.equal(
      runNative(Buffer.from(textOf(read.list), 'latin1')),
      expected,
      `file ${n}, ${JSON.stringify(file)}, and the list's text ${JSON.stringify(textOf(read.list))}`,
    );
    // The rain values are numbers, read whole and as the numbers they say.
    for (const value of [read.list.pre, read.list.prepre]) {
      assert.ok(Number.isFinite(Number(value)), `file ${n}: the rain value ${JSON.stringify(value)} is a number`);
    }
    assert.equal(
      runNative(Buffer.from(textOf(asNumbers(read.list)), 'latin1')),
      expected,
      `file ${n}: the rain values ${read.list.pre} and ${read.list.prepre} as numbers`,
    );
  }
  t.diagnostic(`${taken} files taken as lists, ${refused} refused`);
  // Both sides reached: the generated files are not all of one sort.
  assert.ok(taken > files / 4 && refused > files / 10, `${taken} taken, ${refused} refused`);
});

test("the list's text reads back as the list, and the program reads it from any reads", () => {
  for (let n = 0; n < 200; ++n) {
    const count = Math.floor(random() * 3000);
    const list = {
      pre: rain().replace(/[^\d.eE+-]|^$/g, '1'),
      prepre: '2',
      count,
      sizes: Int32Array.from({ length: count + 5 }, size),
      kinds: Uint8Array.from({ length: count + 5 }, () => pick([97, 98, 99, 45, 55])),
    };
    const text = textOf(list);
    const read = readList([encoder.encode(text)]);
    if (read.problem) {
      // Only a rain value the generator made that is no number.
      assert.match(read.problem.why, /rain value/);
      continue;
    }
    assert.deepEqual([...read.list.sizes.subarray(0, count)], [...list.sizes.subarray(0, count)]);
    assert.deepEqual([...read.list.kinds.subarray(0, count)], [...list.kinds.subarray(0, count)]);
    // listReader hands over the same bytes whatever the reads ask for.
    const reader = listReader(list);
    const parts = [];
    for (;;) {
      const target = new Uint8Array(1 + Math.floor(random() * 300));
      const got = reader(target);
      if (got === 0) {
        break;
      }
      parts.push(Buffer.from(target.subarray(0, got)));
    }
    assert.equal(Buffer.concat(parts).toString('latin1'), text);
  }
});

// Every byte value inserted at every place of two plain lists (before,
// inside and after each number and kind, at the line ends, and at the end):
// a file the list takes must be one the program reads as that list. A byte
// the program does not skip (U+00A0 after a Latin-1 decode, say, which
// String.trim() would take) must make the list refuse the file.
test('a plain list with any one byte put anywhere is taken only where the program reads it as the list', (t) => {
  const plain = ['2 10 20\n3 a\n-2 b\n', '3 7.5 -1e1\r\n+04\tb\r\n0 Z\r\n12 a\r\n'];
  let taken = 0;
  let tried = 0;
  for (const base of plain) {
    const bytes = Buffer.from(base, 'latin1');
    for (let at = 0; at <= bytes.length; ++at) {
      for (let byte = 0; byte < 256; ++byte) {
        const file = Buffer.concat([bytes.subarray(0, at), Buffer.from([byte]), bytes.subarray(at)]);
        tried += 1;
        const read = readList([file]);
        if (read.problem) {
          continue;
        }
        taken += 1;
        assert.equal(
          runNative(Buffer.from(textOf(read.list), 'latin1')),
          runNative(file),
          `${JSON.stringify(file.toString('latin1'))} (byte 0x${byte.toString(16)} at ${at}) read as ${JSON.stringify(textOf(read.list))}`,
        );
      }
    }
  }
  t.diagnostic(`${taken} of ${tried} files taken as lists`);
  assert.ok(taken > 0 && taken < tried / 4, `${taken} of ${tried} taken`);
});

test('a line longer than the list reads is refused wherever it falls in the file', () => {
  const long = `1${'0'.repeat(5000)} a\n`;
  for (const head of ['2 1 2\n', `5000 1 2\n${'1 a\n'.repeat(3000)}`]) {
    const file = encoder.encode(`${head}${long}`);
    // Whole, and in one piece after another as a file is read.
    for (const pieces of [[file], [file.subarray(0, 100), file.subarray(100)]]) {
      const read = readList(pieces);
      assert.ok(read.problem, 'a list was taken');
      assert.match(read.problem.why, /longer than 4096 bytes/);
    }
  }
});

test('a rain value typed with a decimal comma is the number meant, and only a single comma with no point is read so', () => {
  // As typed into the list, and as the list's text gives it to the program.
  for (const [typed, given] of [
    ['2,5', '2.5'],
    [' -0,25\t', '-0.25'],
    [',5', '.5'],
    ['7,', '7.'],
    ['1,5e2', '1.5e2'],
  ]) {
    assert.equal(rainProblem(typed), null, `${typed} is a rain value`);
    const list = { pre: typed, prepre: '20', count: 1, sizes: Int32Array.of(3), kinds: Uint8Array.of(0x61) };
    const text = Buffer.concat([...inputChunks(list)]).toString('latin1');
    assert.equal(text, `1 ${given} 20\n3 a\n`);
  }
  for (const typed of ['2,5,1', '1.2,5', '1,2.5', ',', '2,,5', '1 ,5']) {
    assert.match(rainProblem(typed), /^it is not a decimal number/, `${typed} is refused`);
  }
  // A file's rain values are what the program reads: a comma there is not
  // a plain list's.
  assert.equal(
    readList([encoder.encode('1 2,5 20\n3 a\n')]).problem?.why,
    'the rain value 2,5 is not a decimal number',
  );
});
