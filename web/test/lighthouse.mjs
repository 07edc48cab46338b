// Lighthouse on the page, as the wasi build lays it out, served from the
// loopback and loaded by Debian's Chromium as a simulated phone (Lighthouse's
// default): performance, accessibility, best practices and SEO must each
// score 100, and the simulated performance at least CROPCOST_PERFORMANCE
// (98; it is a model of a slow phone on a slow network, computed from
// timings taken on this machine, so a busy machine can cost a point or two).
// Prints the scores, and below target the audits that fell short.
//
//   CROPCOST_PAGE   the page (build/wasi/page)
//   CHROME_PATH     the browser (/usr/bin/chromium)
//   CROPCOST_LIGHTHOUSE_REPORT  where the JSON report goes (a temporary file)
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromiumFlags } from './browsers.mjs';
import { serve } from './server.mjs';

const top = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const pageDir = resolve(top, process.env.CROPCOST_PAGE ?? 'build/wasi/page');
const performanceTarget = Number(process.env.CROPCOST_PERFORMANCE ?? 98);
const categories = ['performance', 'accessibility', 'best-practices', 'seo'];

const scratch = mkdtempSync(join(tmpdir(), 'cropcost-lighthouse-'));
const report = process.env.CROPCOST_LIGHTHOUSE_REPORT ?? join(scratch, 'report.json');
const server = await serve(pageDir);
const started = Date.now();
// Run beside the server, which answers from this process meanwhile.
const run = (args, options) => new Promise((done, fail) => {
  spawn(process.execPath, args, options).once('exit', (code) =>
    (code === 0 ? done() : fail(new Error(`lighthouse exited with ${code}`))));
});
try {
  await run([
    fileURLToPath(import.meta.resolve('lighthouse/cli/index.js')),
    `${server.origin}/`,
    `--only-categories=${categories.join(',')}`,
    '--output=json',
    `--output-path=${report}`,
    '--quiet',
    `--chrome-flags=--headless=new ${chromiumFlags.join(' ')} --user-data-dir=${join(scratch, 'profile')}`,
  ], { env: { ...process.env, CHROME_PATH: process.env.CHROME_PATH ?? '/usr/bin/chromium' }, stdio: 'inherit' });
} finally {
  await server.close();
}

const result = JSON.parse(readFileSync(report, 'utf8'));
rmSync(scratch, { recursive: true, force: true });
console.log(`Lighthouse ${result.lighthouseVersion}, ${result.environment.hostUserAgent.match(/Chrome\/[\d.]+/)?.[0]}, ` +
  `${result.configSettings.formFactor}, ${result.configSettings.throttlingMethod} throttling, ` +
  `in ${((Date.now() - started) / 1000).toFixed(1)} s`);
let failed = false;
for (const name of categories) {
  const category = result.categories[name];
  const score = Math.round(category.score * 100);
  const target = name === 'performance' ? performanceTarget : 100;
  console.log(`${category.title}: ${score} (at least ${target})`);
  if (score >= target) {
    continue;
  }
  failed = true;
  for (const { id } of category.auditRefs) {
    const audit = result.audits[id];
    if (audit.score !== null && audit.score < 1 && !['notApplicable', 'informative', 'manual'].includes(audit.scoreDisplayMode)) {
      console.log(`  ${id}: ${audit.title} (${audit.displayValue ?? `score ${audit.score}`})`);
    }
  }
}
for (const id of ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift', 'speed-index']) {
  console.log(`  ${result.audits[id].title}: ${result.audits[id].displayValue}`);
}
if (failed) {
  process.exitCode = 1;
}
