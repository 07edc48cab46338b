// Lighthouse on the page, as the wasi build lays it out, served from the
// loopback and loaded by Debian's Chromium as a simulated phone (Lighthouse's
// default). What does not depend on the machine's speed must hold:
// accessibility, best practices and SEO each score 100; nothing blocks the
// first render; the layout does not move (CLS at most 0.01); the page's bytes stay within
// CROPCOST_PAGE_BYTES. The performance score is a model of a slow phone on a
// slow network computed from timings taken on this machine, so a busy
// machine costs it points: it is printed with its timings, never asserted
// (npm run measure keeps it, docs/web-testing.md reports it).
//
//   CROPCOST_PAGE   the page (build/wasi/page)
//   CHROME_PATH     the browser (/usr/bin/chromium)
//   CROPCOST_PAGE_BYTES  the most the page may transfer (400000)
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
// 250,000 until the crop list explained its cost: cost-explained.wasm, the
// program's own reader and tariff with the C library's exact decimal
// conversions, is 47 KB as this server sends it, uncompressed (16 KB
// gzipped); each worker fetches program/cost-explained.js; and the service
// worker, with that much more to keep before it takes over, took over after
// a third worker had fetched its modules from the network (27 KB more in
// #list). Both views measured 210 KB before, 273 KB (#console) and 301 KB
// (#list) with it. 400,000 since the list's cost bar, thumb entry, Share and
// light theme came: #console 294 KB, #list 323 KB and 351 KB in two runs of
// one tree. Most of #list's spread is how many of its four workers fetch
// the program/ modules (some 25 KB each, list-input.js five times) before
// the service worker takes over, which varies from run to run.
const byteBudget = Number(process.env.CROPCOST_PAGE_BYTES ?? 400_000);
const shiftLimit = 0.01;
const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const asserted = ['accessibility', 'best-practices', 'seo'];

let failed = false;
// Each view, as a link to it opens the page.
for (const view of ['#console', '#list']) {
  await audit(view);
}
if (failed) {
  process.exitCode = 1;
}

async function audit(view) {
  const scratch = mkdtempSync(join(tmpdir(), 'cropcost-lighthouse-'));
  const report = process.env.CROPCOST_LIGHTHOUSE_REPORT ?? join(scratch, 'report.json');
  const server = await serve(pageDir);
  const url = `${server.origin}/${view}`;
  const started = Date.now();
  // Run beside the server, which answers from this process meanwhile.
  const run = (args, options) =>
    new Promise((done, fail) => {
      spawn(process.execPath, args, options).once('exit', (code) =>
        code === 0 ? done() : fail(new Error(`lighthouse exited with ${code}`)),
      );
    });
  try {
    await run(
      [
        fileURLToPath(import.meta.resolve('lighthouse/cli/index.js')),
        url,
        `--only-categories=${categories.join(',')}`,
        '--output=json',
        `--output-path=${report}`,
        '--quiet',
        `--chrome-flags=--headless=new ${chromiumFlags.join(' ')} --user-data-dir=${join(scratch, 'profile')}`,
      ],
      { env: { ...process.env, CHROME_PATH: process.env.CHROME_PATH ?? '/usr/bin/chromium' }, stdio: 'inherit' },
    );
  } finally {
    await server.close();
  }

  const result = JSON.parse(readFileSync(report, 'utf8'));
  rmSync(scratch, { recursive: true, force: true });
  console.log(
    `${view}: Lighthouse ${result.lighthouseVersion}, ${result.environment.hostUserAgent.match(/Chrome\/[\d.]+/)?.[0]}, ` +
      `${result.configSettings.formFactor}, ${result.configSettings.throttlingMethod} throttling, ` +
      `in ${((Date.now() - started) / 1000).toFixed(1)} s`,
  );
  const fail = (message) => {
    failed = true;
    console.log(`FAILED: ${message}`);
  };
  for (const name of categories) {
    const category = result.categories[name];
    const score = Math.round(category.score * 100);
    const must = asserted.includes(name);
    console.log(`${category.title}: ${score}${must ? ' (must be 100)' : ' (printed, not asserted)'}`);
    if (score === 100) {
      continue;
    }
    if (must) {
      fail(`${category.title} scores ${score}`);
    }
    for (const { id } of category.auditRefs) {
      const audit = result.audits[id];
      if (
        audit.score !== null &&
        audit.score < 1 &&
        !['notApplicable', 'informative', 'manual'].includes(audit.scoreDisplayMode)
      ) {
        console.log(`  ${id}: ${audit.title} (${audit.displayValue ?? `score ${audit.score}`})`);
      }
    }
  }
  for (const id of [
    'first-contentful-paint',
    'largest-contentful-paint',
    'total-blocking-time',
    'speed-index',
    'interactive',
  ]) {
    console.log(`  ${result.audits[id].title}: ${result.audits[id].displayValue}`);
  }
  // The audits behind performance that the machine's speed does not change.
  const blocking = result.audits['render-blocking-resources'].details?.items ?? [];
  console.log(`Render-blocking resources: ${blocking.length}`);
  if (blocking.length > 0) {
    fail(`resources block the first render: ${blocking.map((item) => item.url).join(', ')}`);
  }
  // The layout does not move as the page loads: a quiet machine measures 0,
  // a loaded one has given 0.0009 once (what shifted is printed). A tenth of
  // Lighthouse's own "good" (0.1) is allowed, far below what a block that
  // moves gives.
  const shift = result.audits['cumulative-layout-shift'].numericValue;
  console.log(`Cumulative layout shift: ${shift} (at most ${shiftLimit})`);
  for (const item of result.audits['layout-shifts']?.details?.items ?? []) {
    console.log(`  shifted: ${item.node?.snippet ?? item.node?.selector ?? '?'} (${item.score})`);
  }
  if (shift > shiftLimit) {
    fail(`the layout shifts (${shift})`);
  }
  const bytes = result.audits['total-byte-weight'].numericValue;
  console.log(`The page's bytes: ${bytes} (at most ${byteBudget})`);
  if (bytes > byteBudget) {
    fail(`the page transfers ${bytes} bytes`);
  }
}
