// The page in a real browser: headless Chromium, driven by playwright-core,
// loads it from a plain static file server on the loopback and is used as a
// person would. Run by .ci/run as `npm test` in web/, after the release and
// wasi builds:
//
//   CROPCOST_PAGE       the page as the wasi build lays it out (build/wasi/page)
//   CROPCOST_NATIVE     the Linux program, whose bytes the page must show
//                       (build/release/app/cropcost)
//   CROPCOST_GENERATE   the batch generator (build/release/bench/cropcost_generate_batch)
//   CROPCOST_SHOTS      where the screenshots go (build/wasi/page-test)
//   CHROMIUM            the browser (/usr/bin/chromium, Debian's chromium)
//
// Paths are taken from the repository's top; the defaults are those above.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const top = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const setting = (name, fallback) => resolve(top, process.env[name] ?? fallback);
const pageDir = setting('CROPCOST_PAGE', 'build/wasi/page');
const native = setting('CROPCOST_NATIVE', 'build/release/app/cropcost');
const generate = setting('CROPCOST_GENERATE', 'build/release/bench/cropcost_generate_batch');
const shots = setting('CROPCOST_SHOTS', 'build/wasi/page-test');
const browserPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

const pageFiles = ['/index.html', '/cropcost.css', '/cropcost.js', '/cropcost.wasm'];
const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.wasm': 'application/wasm' };

const scratch = mkdtempSync(join(tmpdir(), 'cropcost-page-'));
const runNative = (input) => execFileSync(native, { input, maxBuffer: 1 << 30 }).toString('latin1');
const batch = (crops) => execFileSync(generate, [String(crops)], { maxBuffer: 1 << 30 }).toString('latin1');

// The README's session: the program's lines and the typed ones, in order.
function readmeSession() {
  const readme = readFileSync(join(top, 'README.md'), 'utf8');
  const block = /## A session\s+```\n\$ cropcost\n([\s\S]*?)```/.exec(readme);
  assert.ok(block, 'README.md has a "## A session" block starting with "$ cropcost"');
  return block[1];
}

// The screen a terminal shows when `typed` is entered line by line, each
// line once the program has asked for it, and then the input is ended: the
// program's lines, each prompt followed by the line typed at it.
function typedScreen(typed) {
  const lines = typed.match(/[^\n]*\n/g) ?? [];
  const output = runNative(typed).match(/[^\n]*\n/g);
  let screen = '';
  output.forEach((line, i) => {
    screen += line + (lines[i] ?? '');
  });
  return screen;
}

let server;
let origin;
const served = [];
let browser;
let page;
const requests = [];

before(async () => {
  server = createServer((request, response) => {
    const path = request.url === '/' ? '/index.html' : request.url;
    served.push(path);
    if (!pageFiles.includes(path)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(path)] });
    response.end(readFileSync(join(pageDir, path)));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  origin = `http://127.0.0.1:${server.address().port}`;
  // The flags keep Chromium's own traffic (updates, sync, field trials) off.
  browser = await chromium.launch({
    executablePath: browserPath,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const context = await browser.newContext({ viewport: { width: 900, height: 700 }, acceptDownloads: true });
  page = await context.newPage();
  context.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => assert.fail(`error in the page: ${error.message}`));
  mkdirSync(shots, { recursive: true });
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const screen = () => page.locator('#screen').textContent();
const status = () => page.locator('#status').textContent();
const waitForScreenEnd = (text) =>
  page.waitForFunction((end) => document.getElementById('screen').textContent.endsWith(end), text);
const waitForFinish = (detail = '') =>
  page.waitForFunction((words) => {
    const text = document.getElementById('status').textContent;
    return text.startsWith('Finished') && text.includes(words);
  }, detail, { timeout: 120_000 });

async function newRun() {
  await page.click('#new-run');
  await waitForScreenEnd('enter num of crops, and pre and prepre rain\n');
}

test('loads from a static server and needs it no more', async () => {
  const started = Date.now();
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Waiting for your answer.');
  console.log(`page loaded and the first prompt shown in ${Date.now() - started} ms`);
  assert.equal(await screen(), 'enter num of crops, and pre and prepre rain\n');
  // Everything below runs with the server gone.
  const closed = new Promise((done) => server.close(done));
  server.closeAllConnections();
  await closed;
});

test('the README session typed key by key gives its transcript', async () => {
  const session = readmeSession();
  const lines = session.match(/[^\n]*\n/g);
  for (const line of lines) {
    if (/^(enter |cost=)/.test(line)) {
      await waitForScreenEnd(line);
      continue;
    }
    await page.keyboard.type(line.slice(0, -1), { delay: 5 });
    await page.keyboard.press('Enter');
  }
  await waitForFinish();
  assert.equal(await screen(), session);
  assert.match(await status(), /exit status 0/);
  assert.ok(await page.locator('#line').isDisabled(), 'the cost line ends the run');
  await page.screenshot({ path: join(shots, 'page.png') });
});

test('Backspace erases, and Ctrl-D ends the input as at a terminal', async () => {
  await newRun();
  await page.keyboard.type('2 10 2x');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('0');
  await page.keyboard.press('Enter');
  await waitForScreenEnd('crop no. 1\n');
  await page.keyboard.type('3 a');
  await page.keyboard.press('Enter');
  await waitForScreenEnd('crop no. 2\n');
  // Ctrl-D on an empty line: the second crop reuses the first, then the cost.
  await page.keyboard.press('Control+D');
  await waitForFinish();
  assert.equal(await screen(), typedScreen('2 10 20\n3 a\n'));

  // Ctrl-D after part of a line hands that part over, and the input goes on.
  await newRun();
  await page.keyboard.type('0 1');
  await page.keyboard.press('Control+D');
  await waitForScreenEnd('rain\n0 1');
  assert.ok(await page.locator('#line').isEnabled(), 'the input is still open');
  await page.keyboard.type(' 2');
  await page.keyboard.press('Enter');
  await waitForFinish();
  assert.equal(await screen(), typedScreen('0 1 2\n'));

  // The button at the first prompt: no crops, and nothing read.
  await newRun();
  await page.click('#end-input');
  await waitForFinish();
  assert.equal(await screen(), runNative(''));
});

test('a pasted 10,000-crop batch gives the native program\'s output', async () => {
  await newRun();
  const input = batch(10_000);
  const output = runNative(input);
  const firstPrompt = 'enter num of crops, and pre and prepre rain\n';
  const started = Date.now();
  await page.locator('#line').evaluate((line, text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    line.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, input);
  await waitForFinish();
  console.log(`10,000 pasted crops: cost line on the screen after ${Date.now() - started} ms`);
  // As typed ahead at a terminal: the lines echoed, then what the program wrote.
  const shown = await screen();
  assert.ok(shown === firstPrompt + input + output.slice(firstPrompt.length),
    `the screen differs from the native program's transcript (${shown.length} and ${input.length + output.length} characters)`);
});

test('a million-crop file runs in the worker, its whole transcript saved', async () => {
  const path = join(scratch, 'million.txt');
  writeFileSync(path, batch(1_000_000), 'latin1');
  const output = runNative(readFileSync(path));
  // The longest the page's own thread was busy at once, while the program ran.
  await page.evaluate(() => {
    window.longestTask = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        window.longestTask = Math.max(window.longestTask, entry.duration);
      }
    }).observe({ type: 'longtask' });
  });
  const started = Date.now();
  await page.setInputFiles('#open-file', path);
  await waitForFinish('million.txt');
  const seconds = (Date.now() - started) / 1000;
  const longest = await page.evaluate(() => window.longestTask);
  console.log(`a million crops from a file: cost line after ${seconds.toFixed(2)} s; ` +
    `longest task of the page's thread ${Math.round(longest)} ms`);
  const shown = await screen();
  assert.ok(output.endsWith(shown.slice(shown.lastIndexOf('\n', shown.length - 2) + 1)), 'the screen ends as the output');
  assert.ok(shown.length < 1_100_000, `the screen holds ${shown.length} characters`);
  assert.match(await page.locator('#elided').textContent(), /lines \([\d,]+ characters\) not shown here/);
  const download = page.waitForEvent('download');
  await page.click('#save');
  const saved = join(scratch, 'transcript.txt');
  await (await download).saveAs(saved);
  assert.ok(readFileSync(saved).equals(Buffer.from(output, 'latin1')), 'the saved transcript is the native output');
  await page.screenshot({ path: join(shots, 'million.png') });
});

test('usable at a phone\'s width', async () => {
  await page.setViewportSize({ width: 360, height: 740 });
  await newRun();
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen`);
  for (const control of ['#line', '#end-input', '#new-run', 'label[for=open-file]', '#save']) {
    const box = await page.locator(control).boundingBox();
    assert.ok(box && box.x >= 0 && box.x + box.width <= 360, `${control} is within the width`);
  }
  await page.keyboard.type('1 2 4');
  await page.keyboard.press('Enter');
  await waitForScreenEnd('crop no. 1\n');
  await page.screenshot({ path: join(shots, 'phone.png') });
});

test('opened as a file, which Chromium will not run, it says to serve it', async () => {
  const filePage = await page.context().newPage();
  await filePage.goto(`file://${join(pageDir, 'index.html')}`);
  await filePage.locator('#file-hint').waitFor({ state: 'visible', timeout: 10_000 });
  assert.equal(await filePage.locator('#status').textContent(), 'Loading the program…');
  await filePage.close();
});

test('nothing is asked of the network but the page\'s own files', () => {
  const own = requests.filter((url) => url.startsWith(`${origin}/`)).map((url) => new URL(url).pathname);
  // The worker's script is made by the page in memory (a blob: URL); the
  // page opened as a file asks for its files alone.
  const fileUrl = `file://${pageDir}/`;
  const others = requests.filter((url) =>
    !url.startsWith(`${origin}/`) && !url.startsWith(`blob:${origin}/`) && !url.startsWith(fileUrl));
  assert.deepEqual(others, [], 'requests beyond the page');
  for (const path of [...own, ...served]) {
    assert.ok(path === '/' || pageFiles.includes(path), `asked for ${path}`);
  }
  assert.ok(served.includes('/cropcost.wasm'));
});
