// Times the WASI program under Node against the native program on the same
// batch, interleaving their runs so that a noisy machine disturbs both alike,
// and reports the ratio of their medians (no target: it measures Node's
// WebAssembly against the compiler's code, and Node's start-up).
//
//   node wasi_ratio.mjs NATIVE WASM GENERATE [CROPS [ROUNDS]]
//
// NATIVE is the native program, WASM the .wasm, run by
// tests/support/run-wasi.mjs, GENERATE cropcost_generate_batch. The default
// is a million crops (seed 2026) and 11 rounds.
import { execFileSync, spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { cpus, release, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [native, wasm, generate, cropsText = '1000000', roundsText = '11'] = process.argv.slice(2);
const crops = Number(cropsText);
const rounds = Number(roundsText);
if (!generate || !Number.isInteger(crops) || crops < 1 || !Number.isInteger(rounds) || rounds < 3) {
  process.stderr.write('usage: node wasi_ratio.mjs NATIVE WASM GENERATE [CROPS [ROUNDS (3 or more)]]\n');
  process.exit(2);
}
const runner = fileURLToPath(new URL('../tests/support/run-wasi.mjs', import.meta.url));

const dir = mkdtempSync(join(tmpdir(), 'cropcost-wasi-bench-'));
try {
  const batch = join(dir, 'in.txt');
  const empty = join(dir, 'empty.txt');
  writeFileSync(batch, execFileSync(generate, [String(crops)], { maxBuffer: 1 << 30 }));
  writeFileSync(empty, '');

  const contenders = {
    native: [native],
    wasi: [process.execPath, runner, wasm],
  };
  // One run with standard input from `input` and output to `output`: its
  // wall time in seconds.
  const time = (command, input, output = '/dev/null') => {
    const fds = [openSync(input, 'r'), openSync(output, 'w')];
    const started = process.hrtime.bigint();
    const run = spawnSync(command[0], command.slice(1), { stdio: [fds[0], fds[1], 'inherit'] });
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    fds.forEach(closeSync);
    if (run.status !== 0) {
      throw new Error(`${command.join(' ')} exited with ${run.status ?? run.signal}`);
    }
    return seconds;
  };

  // Both write the same bytes before either is timed.
  const outputs = Object.keys(contenders).map((name) => {
    const path = join(dir, `${name}.txt`);
    time(contenders[name], batch, path);
    return readFileSync(path);
  });
  if (!outputs[0].equals(outputs[1])) {
    throw new Error('the WASI program and the native one disagree on the batch');
  }

  // The WASI program with no input at all: Node's start-up and the
  // module's compilation, which every run pays.
  const seconds = { native: [], wasi: [], start: [] };
  const runs = {
    native: () => time(contenders.native, batch),
    wasi: () => time(contenders.wasi, batch),
    start: () => time(contenders.wasi, empty),
  };
  const names = Object.keys(runs);
  for (let round = 0; round < rounds; ++round) {
    for (let i = 0; i < names.length; ++i) {
      const name = names[(i + round) % names.length];  // rotate the order
      seconds[name].push(runs[name]());
    }
  }
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  };

  const today = new Date().toISOString().slice(0, 10);
  console.log(`${today}, ${cpus().length} cores, Linux ${release()}, Node ${process.versions.node}`);
  console.log(`${crops} crops: ${statSync(batch).size} bytes in, ${outputs[0].length} bytes out; ` +
    `median of ${rounds} interleaved runs\n`);
  const rows = [
    ['native: cropcost < in > /dev/null', seconds.native],
    ['WASI: node run-wasi.mjs cropcost.wasm < in', seconds.wasi],
    ['WASI, no input: its start-up', seconds.start],
  ];
  for (const [name, values] of rows) {
    console.log(`  ${name.padEnd(44)} ${(median(values) * 1e3).toFixed(2).padStart(9)} ms`);
  }
  // Each round's WASI run less that round's start-up, so that a busy spell
  // of the machine weighs on both.
  const work = median(seconds.wasi.map((value, round) => value - seconds.start[round]));
  const [nativeMedian, wasiMedian] = [seconds.native, seconds.wasi].map(median);
  console.log(`\n  WASI / native                ${(wasiMedian / nativeMedian).toFixed(2).padStart(6)} x   (no target)`);
  console.log(`  WASI less start-up / native  ${(work / nativeMedian).toFixed(2).padStart(6)} x   ` +
    '(no target; median of paired runs)');
} finally {
  rmSync(dir, { recursive: true, force: true });
}
