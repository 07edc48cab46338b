// What the page's browser tests (page-driver.mjs) and its benchmark
// (measure.mjs) share that needs no test runner, so that the page objects
// load outside one too: where the builds put the page and the programs
// (page-driver.mjs says what each setting is), the native program's run, and
// what the console keeps of a long transcript.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { once } from 'node:events';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const top = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const setting = (name, fallback) => resolve(top, process.env[name] ?? fallback);
export const pageDir = setting('CROPCOST_PAGE', 'build/wasi/page');
export const native = setting('CROPCOST_NATIVE', 'build/release/app/cropcost');
export const generate = setting('CROPCOST_GENERATE', 'build/release/bench/cropcost_generate_batch');

// The program's output on `input`; it may end before reading all of it.
export function runNative(input) {
  const run = spawnSync(native, { input, maxBuffer: 1 << 30 });
  if ((run.error && /** @type {NodeJS.ErrnoException} */ (run.error).code !== 'EPIPE') || run.status === null) {
    throw new Error(`${native}: ${run.error?.message ?? `killed by ${run.signal}`}`);
  }
  return run.stdout.toString('latin1');
}
// The same where the output is too long to hold: its first and last `keep`
// bytes, and its length.
export async function runNativeEnds(input, keep) {
  const run = spawn(native, { stdio: ['pipe', 'pipe', 'inherit'] });
  const closed = once(run, 'close');
  run.stdin.end(input);
  let start = Buffer.alloc(0);
  const last = [];
  let kept = 0;
  let length = 0;
  for await (const chunk of run.stdout) {
    if (start.length < keep) {
      start = Buffer.concat([start, chunk.subarray(0, keep - start.length)]);
    }
    last.push(chunk);
    kept += chunk.length;
    length += chunk.length;
    while (kept - last[0].length >= keep) {
      kept -= last.shift().length;
    }
  }
  const [status, signal] = await closed;
  if (status !== 0) {
    throw new Error(`${native}: ${signal ? `killed by ${signal}` : `exit status ${status}`}`);
  }
  const end = Buffer.concat(last);
  return { start, end: end.subarray(Math.max(0, end.length - keep)), length };
}
export const batch = (crops) => execFileSync(generate, [String(crops)], { maxBuffer: 1 << 30 }).toString('latin1');
export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
export const firstPrompt = 'enter num of crops, and pre and prepre rain\n';

// What of a long transcript the screen keeps (screen-feed.js): its first and
// last bytes, at most this many each.
export const SCREEN_HEAD = 400_000;
export const SCREEN_TAIL = 400_000;
export const pause = (ms) => new Promise((done) => setTimeout(done, ms));
