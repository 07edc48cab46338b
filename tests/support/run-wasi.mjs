// Runs a WASI (preview 1) program under Node's node:wasi as a native program
// runs: its standard input, output and error are this process's, its
// arguments are those after the module, and its exit status is this
// process's. It sees no environment and no file, except that with
// CROPCOST_WASI_TMP set it is lent a fresh empty directory as /tmp, removed
// afterwards (the in-process tests make files there).
//
//   node run-wasi.mjs PROGRAM.wasm [ARGUMENT...]
//
// cmake/wasi.cmake makes it the build's CMAKE_CROSSCOMPILING_EMULATOR, with
// which ctest and the program tests start every .wasm. Needs Node 20.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import process from 'node:process';

// node:wasi warns on standard error that it is experimental; the program's
// standard error must hold what the program writes, nothing else.
process.removeAllListeners('warning');
const { WASI } = await import('node:wasi');

const [path, ...args] = process.argv.slice(2);
if (!path) {
  process.stderr.write('usage: node run-wasi.mjs PROGRAM.wasm [ARGUMENT...]\n');
  process.exit(2);
}
const scratch = process.env.CROPCOST_WASI_TMP ? mkdtempSync(join(tmpdir(), 'cropcost-wasi-')) : null;
const wasi = new WASI({
  version: 'preview1',
  args: [path, ...args],
  env: {},
  preopens: scratch ? { '/tmp': scratch } : {},
  returnOnExit: true,
});
let status;
try {
  const module = await WebAssembly.compile(readFileSync(path));
  const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
  status = wasi.start(instance);
} catch (error) {
  // A trap (abort(), unreachable) ends the program as abort() ends a native
  // one: a message, and the status a shell gives a program killed by SIGABRT.
  process.stderr.write(`${path}: ${error.message}\n`);
  status = 134;
} finally {
  if (scratch) {
    rmSync(scratch, { recursive: true, force: true });
  }
}
process.exitCode = status;
