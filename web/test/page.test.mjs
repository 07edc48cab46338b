// The page in real browsers, each case written once and run in every engine:
// Chromium, Firefox and WebKit (browsers.mjs says how each is driven). Each
// loads the page from a plain static file server on the loopback and uses it
// as a person would. Run by .ci/run, an engine a step, after the release and
// wasi builds:
//
//   CROPCOST_ENGINES    the engines, comma-separated (chromium,firefox,webkit)
//   CROPCOST_PAGE       the page as the wasi build lays it out (build/wasi/page)
//   CROPCOST_NATIVE     the Linux program, whose bytes the page must show
//                       (build/release/app/cropcost)
//   CROPCOST_GENERATE   the batch generator (build/release/bench/cropcost_generate_batch)
//   CROPCOST_SHOTS      where the screenshots go (build/wasi/page-test)
//   CROPCOST_FILE_CROPS the crops of the file case (1000000)
//   CROPCOST_ENDLESS_SECONDS  how long the endless run is watched (20)
//   CHROMIUM, FIREFOX, WEBKIT_WEBDRIVER, MINIBROWSER, XVFB  the browsers
//                       (Debian's), and the display WebKit is given where
//                       there is none
//
// Nothing here is timed against a limit: the figures it prints are for
// reading, and npm run measure (measure.mjs) takes them at a larger scale.
//
// Paths are taken from the repository's top; the defaults are those above.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { engines, launch, memorySizes } from './browsers.mjs';
import { seeded } from './random.mjs';
import { serve } from './server.mjs';

const top = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const setting = (name, fallback) => resolve(top, process.env[name] ?? fallback);
const pageDir = setting('CROPCOST_PAGE', 'build/wasi/page');
const native = setting('CROPCOST_NATIVE', 'build/release/app/cropcost');
const generate = setting('CROPCOST_GENERATE', 'build/release/bench/cropcost_generate_batch');
const shots = setting('CROPCOST_SHOTS', 'build/wasi/page-test');
const fileCrops = Number(process.env.CROPCOST_FILE_CROPS ?? 1_000_000);
const endlessSeconds = Number(process.env.CROPCOST_ENDLESS_SECONDS ?? 20);
const selected = (process.env.CROPCOST_ENGINES ?? engines.join(',')).split(',').filter(Boolean);

const scratch = mkdtempSync(join(tmpdir(), 'cropcost-page-'));
// The program's output on `input`; it may end before reading all of it.
function runNative(input) {
  const run = spawnSync(native, { input, maxBuffer: 1 << 30 });
  if ((run.error && run.error.code !== 'EPIPE') || run.status === null) {
    throw new Error(`${native}: ${run.error?.message ?? `killed by ${run.signal}`}`);
  }
  return run.stdout.toString('latin1');
}
const batch = (crops) => execFileSync(generate, [String(crops)], { maxBuffer: 1 << 30 }).toString('latin1');
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const firstPrompt = 'enter num of crops, and pre and prepre rain\n';

// Every file of the page, as paths of its server ('/index.html', ...).
function pageFiles(dir = pageDir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? pageFiles(path) : [`/${relative(pageDir, path)}`];
  });
}

// The page's entry script, the module that index.html loads.
function entryScript() {
  const html = readFileSync(join(pageDir, 'index.html'), 'utf8');
  const script = /<script type="module" src="([^"]+)"/.exec(html);
  assert.ok(script, 'index.html loads a module script');
  return `/${script[1].replace(/^\.?\//, '')}`;
}

// The README's session: the program's lines and the typed ones, in order.
function readmeSession() {
  const readme = readFileSync(join(top, 'README.md'), 'utf8');
  const block = /## A session\s+```\n\$ cropcost\n([\s\S]*?)```/.exec(readme);
  assert.ok(block, 'README.md has a "## A session" block starting with "$ cropcost"');
  return block[1];
}

// The screen a terminal shows when the texts of `steps` are entered one
// after another, each once the program has asked for more, and then the
// input is ended: each text echoed, then what the program writes before it
// asks past it. The program writes one line before each line it reads.
function steppedScreen(steps) {
  const output = runNative(steps.join('')).match(/[^\n]*\n/g);
  let screen = output[0];
  let lines = 0;
  for (const step of steps) {
    const read = lines + (step.match(/\n/g) ?? []).length;
    screen += step + output.slice(lines + 1, read + 1).join('');
    lines = read;
  }
  return screen + output.slice(lines + 1).join('');
}

// The same, `typed` entered a line at a time.
const typedScreen = (typed) => steppedScreen(typed.match(/[^\n]*\n/g) ?? []);

// What of a long transcript the screen keeps (screen-feed.js): its first and
// last bytes, at most this many each.
const SCREEN_HEAD = 400_000;
const SCREEN_TAIL = 400_000;
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

after(() => rmSync(scratch, { recursive: true, force: true }));

for (const engine of selected) {
  describe(engine, () => {
    let b;
    let home;
    const servers = [];
    const visited = [];
    let started;
    let cases = 0;

    // A server of the page's folder, closed at the end.
    async function server(options) {
      const s = await serve(pageDir, options);
      servers.push(s);
      return s;
    }

    // Loads a page, first noting what the one before asked for.
    async function visit(url) {
      await noteResources();
      await b.goto(url);
    }
    async function noteResources() {
      visited.push(...await b.evaluate(() =>
        performance.getEntriesByType('resource').map((entry) => entry.name)).catch(() => []));
    }

    const text = (selector) => b.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);
    const screen = () => text('#screen');
    const status = () => text('#status');
    const disabled = (selector) => b.evaluate((s) => document.querySelector(s).disabled, selector);
    const waitForScreenEnd = (end, timeout) =>
      b.waitFor((e) => document.getElementById('screen').textContent.endsWith(e), end, timeout);
    const waitForFinish = (detail = '', timeout = 60_000) =>
      b.waitFor((words) => {
        const shown = document.getElementById('status').textContent;
        return shown.startsWith('Finished') && shown.includes(words);
      }, detail, timeout);
    const waitForStatusText = (pattern) =>
      b.waitFor((p) => new RegExp(p).test(document.getElementById('status').textContent), pattern.source);
    const waitForPrompt = () =>
      b.waitFor(() => document.getElementById('status').textContent === 'Waiting for your answer.');
    async function newRun() {
      await b.click('#new-run');
      await waitForScreenEnd(firstPrompt);
      await waitForPrompt();
    }
    // A line typed as a person types it at the prompt: its keys, Enter, and
    // then the page's answer (the status set to "Running…" by Enter itself,
    // then back to waiting, or finished).
    async function answer(line) {
      await b.type(line);
      await b.press('Enter');
      await b.waitFor(() => /^(Waiting for your answer|Finished)/.test(document.getElementById('status').textContent));
    }
    // Lines pasted into the answer field. Firefox gives a page's own paste
    // event no clipboard data, so there the text goes through the clipboard
    // and Ctrl+V, as a person pastes.
    async function paste(pasted) {
      if (engine === 'firefox') {
        await b.click('#line');
        await b.evaluate((t) => navigator.clipboard.writeText(t), pasted);
        await b.press('Control+V');
        return;
      }
      await b.evaluate((t) => {
        const data = new DataTransfer();
        data.setData('text/plain', t);
        const line = document.getElementById('line');
        line.focus();
        line.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      }, pasted);
    }
    // The file a run of the page saves: Save clicked, the Blob handed to the
    // browser caught on its way, and where the engine can save to a folder of
    // ours, the file it saved too. Resolves to the bytes' SHA-256 and name.
    // MiniBrowser saves where it is not told (the home folder), and after
    // fourteen downloads of any kind (a one-byte data: address among them)
    // it stalls every later read of a file or a worker's start: there the
    // Blob is caught and the download not started.
    async function save(caught = async () => {}, press = () => b.click('#save')) {
      await b.evaluate((download) => {
        const make = URL.createObjectURL;
        window.savedBlob = null;
        window.savedName = undefined;
        URL.createObjectURL = (blob) => {
          window.savedBlob = blob;
          URL.createObjectURL = make;
          return make.call(URL, blob);
        };
        const click = HTMLAnchorElement.prototype.click;
        HTMLAnchorElement.prototype.click = function saved() {
          window.savedName = this.download;
          HTMLAnchorElement.prototype.click = click;
          if (download) {
            click.call(this);
          }
        };
      }, b.can.downloads);
      await press();
      await b.waitFor(() => window.savedBlob !== null && window.savedName !== undefined);
      // Before the test's own reading of the Blob busies the page.
      await caught();
      const inPage = await b.evaluate(async () => {
        const digest = await crypto.subtle.digest('SHA-256', await window.savedBlob.arrayBuffer());
        return {
          name: window.savedName,
          size: window.savedBlob.size,
          sha256: [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join(''),
        };
      });
      if (b.downloads) {
        const path = join(b.downloads, inPage.name);
        for (const until = Date.now() + 60_000; !(existsSync(path) && statSync(path).size === inPage.size);) {
          assert.ok(Date.now() < until, `${path} is saved (the folder holds ${readdirSync(b.downloads).join(', ') || 'nothing'})`);
          await new Promise((done) => setTimeout(done, 100));
        }
        assert.equal(sha256(readFileSync(path)), inPage.sha256, 'the file saved is the Blob the page made');
        rmSync(path);
      }
      return inPage;
    }
    // Where the keyboard is once a run has ended: somewhere to go on from,
    // never the page's body.
    const focused = () => b.evaluate(() => {
      const active = document.activeElement;
      return active && active !== document.body ? active.id || active.tagName : null;
    });
    // Chooses files in the page itself, each a File made there, in one go:
    // the next comes before the page has read the one before.
    const chooseInPage = (files, thenClick = null) => b.evaluate((list, click) => {
      const input = document.getElementById('open-file');
      for (const { name, line, times, head } of list) {
        const data = new DataTransfer();
        data.items.add(new File([head + line.repeat(times)], name, { type: 'text/plain' }));
        input.files = data.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));
      }
      if (click) {
        document.querySelector(click).click();
      }
    }, files, thenClick);
    // The page's load on a server of its own, so that nothing of an earlier
    // visit (its service worker, its cache) answers instead.
    async function fresh(options) {
      const s = await server(options);
      await visit(`${s.origin}/`);
      return s;
    }
    const visibleText = () => b.evaluate(() => document.body.innerText);
    // The page's workers alive: each holds a Web Lock named after it for as
    // long as it lives.
    const liveWorkers = () => b.evaluate(async () =>
      (await navigator.locks.query()).held.map((lock) => lock.name).filter((name) => name.startsWith('cropcost-worker ')));
    const workers = async () => (await liveWorkers()).length;
    // The transcripts the page keeps in its storage (OPFS): their sizes, or
    // null where the page has none.
    const stored = () => b.evaluate(async () => {
      if (!navigator.storage?.getDirectory) {
        return null;
      }
      const folder = await (await navigator.storage.getDirectory())
        .getDirectoryHandle('cropcost-transcripts', { create: true });
      const sizes = [];
      for await (const handle of folder.values()) {
        // The page sweeps its files as it goes: one removed after it was
        // listed is not kept.
        const file = await handle.getFile().catch((error) => {
          if (error.name !== 'NotFoundError') {
            throw error;
          }
          return null;
        });
        if (file) {
          sizes.push({ name: handle.name, size: file.size });
        }
      }
      return sizes;
    });
    const listed = (files) => files.map(({ name, size }) => `${name}: ${size}`).join(', ');
    // The screen of a transcript too long to show whole: its first bytes up
    // to a line's end, as many as the room allows, its last bytes from a
    // line's start (a character's where one line is longer than the room),
    // and between them a note, in view, of how many bytes it leaves out.
    // `transcript` is its bytes (ASCII: a character a byte).
    async function checkLongScreen(transcript) {
      const shown = await b.evaluate(() => {
        const note = document.getElementById('elided');
        return {
          head: document.getElementById('screen-head').textContent,
          tail: document.getElementById('screen-tail').textContent,
          note: note.textContent,
          noteSize: note.hidden ? 0 : note.getBoundingClientRect().height,
        };
      });
      let longest = 0;
      for (let at = 0, end; at < transcript.length; at = end + 1) {
        end = transcript.indexOf(10, at);
        end = end < 0 ? transcript.length : end;
        longest = Math.max(longest, end + 1 - at);
      }
      const start = transcript.subarray(0, shown.head.length).toString('latin1');
      const end = transcript.subarray(transcript.length - shown.tail.length).toString('latin1');
      assert.ok(start === shown.head, 'the head is the transcript\'s start');
      assert.ok(end === shown.tail, 'the tail is the transcript\'s end');
      assert.ok(shown.head.length <= SCREEN_HEAD && shown.head.length > SCREEN_HEAD - Math.min(longest, SCREEN_HEAD) - 1,
        `the head holds ${shown.head.length} bytes`);
      assert.ok(shown.head === '' || shown.head.endsWith('\n'), 'the head ends at a line\'s end');
      assert.ok(shown.tail.length <= SCREEN_TAIL && shown.tail.length > SCREEN_TAIL - Math.min(longest, SCREEN_TAIL) - 1,
        `the tail holds ${shown.tail.length} bytes`);
      if (longest <= SCREEN_TAIL) {
        assert.equal(transcript[transcript.length - shown.tail.length - 1], 10, 'the tail starts a line');
      }
      const left = transcript.length - shown.head.length - shown.tail.length;
      assert.match(shown.note, /^\[[\d,]+ bytes not shown here/, 'the note says what it leaves out');
      assert.equal(Number(shown.note.match(/[\d,]+/)[0].replaceAll(',', '')), left, 'the bytes the note says are left out');
      assert.ok(shown.noteSize > 0, 'the note is shown');
    }

    before(async () => {
      started = Date.now();
      b = await launch(engine);
      console.log(`${engine}: ${b.version}`);
      home = await server();
      mkdirSync(shots, { recursive: true });
    });

    after(async () => {
      await b?.close();
      await Promise.all(servers.map((s) => s.close()));
      console.log(`${engine}: ${cases} cases in ${((Date.now() - started) / 1000).toFixed(1)} s`);
    });

    // A case that fails says where the page was.
    const it = (name, fn) => test(name, async (t) => {
      cases += 1;
      const errors = b.pageErrors.length;
      try {
        await fn(t);
      } catch (error) {
        const where = await b.evaluate(() => {
          const shown = document.getElementById('screen')?.textContent ?? '';
          return `status "${document.getElementById('status')?.textContent}", focus on ${document.activeElement?.id || document.activeElement?.tagName}, ` +
            `screen of ${shown.length} characters: ${JSON.stringify(shown.slice(0, 120))} … ${JSON.stringify(shown.slice(-120))}`;
        }).catch((why) => `(the page could not be read: ${why.message})`);
        t.diagnostic(`the page: ${where}`);
        throw error;
      }
      assert.deepEqual(b.pageErrors.slice(errors), [], 'errors in the page');
    });

    it('loads from a static server and needs it no more', async () => {
      const loading = Date.now();
      await visit(`${home.origin}/`);
      await waitForPrompt();
      console.log(`${engine}: page loaded and the first prompt shown in ${Date.now() - loading} ms`);
      assert.equal(await screen(), firstPrompt);
      // Every run on this page from here on is made with the server gone,
      // once the page's service worker holds its files: a run stopped by New
      // run or a file ends its worker, and the next is started from the
      // worker's file.
      await b.waitFor(() => navigator.serviceWorker?.controller != null, null, 15_000);
      await home.close();
    });

    it('the README session typed key by key gives its transcript', async () => {
      const session = readmeSession();
      for (const line of session.match(/[^\n]*\n/g).filter((l) => !/^(enter |cost=)/.test(l))) {
        await answer(line.slice(0, -1));
      }
      await waitForFinish();
      assert.equal(await screen(), session);
      assert.match(await status(), /exit status 0/);
      assert.ok(await disabled('#line'), 'the cost line ends the run');
      assert.ok(await focused(), 'the keyboard is somewhere once the cost line ends the run');
      await b.screenshot(join(shots, `page-${engine}.png`));
    });

    it('Backspace erases, and Ctrl-D ends the input as at a terminal', async () => {
      await newRun();
      await b.type('2 10 2x');
      await b.press('Backspace');
      await answer('0');
      await answer('3 a');
      // Ctrl-D on an empty line: the second crop reuses the first, then the cost.
      await b.press('Control+D');
      await waitForFinish();
      assert.equal(await screen(), typedScreen('2 10 20\n3 a\n'));

      // Ctrl-D after part of a line hands that part over, and the input goes on.
      await newRun();
      await b.type('0 1');
      await b.press('Control+D');
      await waitForScreenEnd('rain\n0 1');
      assert.ok(!await disabled('#line'), 'the input is still open');
      await answer(' 2');
      await waitForFinish();
      assert.equal(await screen(), typedScreen('0 1 2\n'));

      // The button at the first prompt: no crops, and nothing read.
      await newRun();
      await b.click('#end-input');
      await waitForFinish();
      assert.equal(await screen(), runNative(''));
      assert.ok(await focused(), 'the keyboard is somewhere after End input');

      // Ctrl-D is the key D wherever the layout puts a letter on it (here a
      // Cyrillic one), as at a terminal.
      await newRun();
      await b.evaluate(() => document.getElementById('line').dispatchEvent(new KeyboardEvent('keydown',
        { key: 'в', code: 'KeyD', ctrlKey: true, bubbles: true, cancelable: true })));
      await waitForFinish();
      assert.equal(await screen(), runNative(''));
    });

    it('a typed dialogue is saved as its screen shows it: the native output, each line where it was entered', async () => {
      await newRun();
      await answer('3 10 20');
      // Two lines at once, then part of one handed over by Ctrl-D, then its rest.
      await paste('3 a\n2 b\n7 ');
      await waitForPrompt();
      await b.press('Control+D');
      await waitForPrompt();
      await answer('c');
      await waitForFinish();
      const expected = steppedScreen(['3 10 20\n', '3 a\n2 b\n', '7 ', 'c\n']);
      assert.equal(await screen(), expected);
      const saved = await save();
      assert.equal(saved.name, 'cropcost-transcript.txt');
      assert.equal(saved.sha256, sha256(Buffer.from(expected, 'latin1')), 'the saved transcript is the screen');
    });

    it('Save pressed from the keyboard leaves the keyboard on a control', async () => {
      await save(async () => {}, async () => {
        await b.evaluate(() => document.getElementById('save').focus());
        await b.press('Enter');
      });
      await waitForStatusText(/^Saved/);
      const after = await focused();
      assert.ok(after, 'the keyboard fell to the page\'s body');
      // And goes on from there, back towards the screen.
      await b.press('Shift+Tab');
      assert.ok(await focused(), `Shift+Tab from ${after} leads to the page's body`);
    });

    it('two lines entered back to back are both run, in order', async () => {
      await newRun();
      // The second is entered while the first still runs.
      await b.evaluate(() => {
        const line = document.getElementById('line');
        for (const text of ['2 10 20', '3 a']) {
          line.value = text;
          document.getElementById('entry').requestSubmit();
        }
      });
      await b.waitFor((e) => document.getElementById('screen').textContent === e, steppedScreen(['2 10 20\n', '3 a\n']).replace(/cost=.*\n$/, ''), 10_000);
      await b.press('Control+D');
      await waitForFinish();
      assert.equal(await screen(), typedScreen('2 10 20\n3 a\n'));
    });

    it('a line longer than the screen keeps is not lost: its end is shown, the rest counted', async () => {
      await newRun();
      // Not a number: the program reads no crops, and ends.
      const line = 'x'.repeat(SCREEN_TAIL + 50_000);
      await b.evaluate((t) => {
        document.getElementById('line').value = t;
      }, line);
      await b.press('Enter');
      await waitForFinish();
      await checkLongScreen(Buffer.from(steppedScreen([`${line}\n`]), 'latin1'));
    });

    it('a pasted 10,000-crop batch gives the native program\'s output', async () => {
      await newRun();
      const input = batch(10_000);
      const output = runNative(input);
      const pasting = Date.now();
      await paste(input);
      await waitForFinish();
      console.log(`${engine}: 10,000 pasted crops: cost line on the screen after ${Date.now() - pasting} ms`);
      // As typed ahead at a terminal: the lines echoed, then what the program wrote.
      const shown = await screen();
      assert.ok(shown === firstPrompt + input + output.slice(firstPrompt.length),
        `the screen differs from the native program's transcript (${shown.length} and ${input.length + output.length} characters)`);
    });

    it(`a file of ${fileCrops.toLocaleString('en')} crops runs in the worker, its whole transcript saved`, async () => {
      const path = join(scratch, `crops-${fileCrops}.txt`);
      if (!existsSync(path)) {
        execFileSync('sh', ['-c', '"$0" "$1" > "$2"', generate, String(fileCrops), path]);
      }
      const name = path.slice(path.lastIndexOf('/') + 1);
      // As bytes: ten million crops' 590 MB is past the longest string Node makes.
      const output = execFileSync(native, { input: readFileSync(path), maxBuffer: 2 ** 31 });
      const running = Date.now();
      await b.setFile('#open-file', path);
      await waitForFinish(name);
      const seconds = (Date.now() - running) / 1000;
      console.log(`${engine}: ${fileCrops.toLocaleString('en')} crops from a file: cost line after ` +
        `${seconds.toFixed(2)} s`);
      if (output.length > SCREEN_HEAD + SCREEN_TAIL) {
        await checkLongScreen(output);
      } else {
        assert.equal(await screen(), output.toString('latin1'));
      }
      assert.ok(await focused(), 'the keyboard is somewhere after a file run');
      const saving = Date.now();
      let figures;
      const saved = await save(async () => {
        figures = `Save handed over the transcript after ${Date.now() - saving} ms`;
      });
      console.log(`${engine}: ${figures} (${saved.size.toLocaleString('en')} bytes)`);
      // Whole, or where the page keeps less (WebKit keeps 64 MiB in memory:
      // ten million crops), the first part, named and said to be so.
      if (/partial/.test(saved.name)) {
        assert.ok(saved.size < output.length);
        await waitForStatusText(/^Saved the first [\d,]+ bytes/);
      } else {
        assert.equal(saved.size, output.length);
      }
      assert.equal(saved.sha256, sha256(output.subarray(0, saved.size)),
        'the saved transcript is the native output');
      await b.screenshot(join(shots, `million-${engine}.png`));
    });

    it('the screen is reached and scrolled by keyboard', async (t) => {
      // The region that scrolls: #screen or the nearest box around it that does.
      const region = () => b.evaluate(() => {
        let box = document.getElementById('screen');
        while (box && !(box.scrollHeight > box.clientHeight && /auto|scroll/.test(getComputedStyle(box).overflowY))) {
          box = box.parentElement;
        }
        return box && { id: box.id, tabIndex: box.tabIndex, top: box.scrollTop, end: box.scrollHeight - box.clientHeight };
      });
      const long = await region();
      assert.ok(long, 'the screen of the file run scrolls');
      assert.ok(long.id && long.tabIndex >= 0, `the scrolling region (#${long.id}) is in the tab order`);
      await b.evaluate((id) => document.getElementById(id).focus(), long.id);
      await b.press('Home');
      await b.waitFor((id) => document.getElementById(id).scrollTop === 0, long.id, 5_000);
      // Towards the end, by more than a screen: blocks laid out only near
      // the view change the height as they come into it, so the exact
      // bottom moves. Chromium now and then lets a press go by while it lays
      // out the blocks Home brought into view: pressed again, as a person would.
      const moved = (id) => {
        const box = document.getElementById(id);
        return box.scrollTop > box.clientHeight;
      };
      let presses = 0;
      while (presses < 3 && !await b.evaluate(moved, long.id)) {
        presses += 1;
        await b.press('End');
        await b.waitFor(moved, long.id, 2_000).catch(() => {});
      }
      if (presses > 1) {
        t.diagnostic(`End pressed ${presses} times`);
      }
      const where = await b.evaluate((id) => {
        const box = document.getElementById(id);
        return `scrollTop ${box.scrollTop} of ${box.scrollHeight - box.clientHeight}, focus on ${document.activeElement.id}`;
      }, long.id);
      assert.ok(await b.evaluate(moved, long.id), `End did not scroll the screen: ${where}`);
    });

    it('a file run the page has not read yet gives way to a newer run', async () => {
      // A file big enough that the page reads it in a later task than the choice.
      const big = { name: 'older.txt', head: '1000000 1 2\n', line: '5 a\n', times: 1_000_000 };
      const small = { name: 'newer.txt', head: '1 2 3\n', line: '4 b\n', times: 1 };
      const settle = () => new Promise((done) => setTimeout(done, 2_000));

      await chooseInPage([big], '#new-run');
      await b.click('#line');
      await answer('0 1 2');
      await waitForFinish();
      await settle();
      assert.equal(await screen(), typedScreen('0 1 2\n'), 'New run after choosing a file stays');
      assert.doesNotMatch(await status(), /older/);

      await chooseInPage([big, small]);
      await waitForFinish('newer.txt');
      await settle();
      assert.equal(await screen(), runNative('1 2 3\n4 b\n'), 'the second file chosen stays');
      assert.match(await status(), /newer\.txt/);
    });

    it('New run at the moment a run ends gives a working dialogue and leaves no worker behind', async () => {
      const name = 'ending.txt';
      const big = { name, head: '300000 1 2\n', line: '5 a\n', times: 300_000 };
      // Where the status says the run has ended; then at moments from the
      // file's choice on, which fall before, during and after its end.
      const moments = ['finished', 0, 30, 60, 100, 150, 250, 400];
      for (const moment of moments) {
        await b.evaluate((at) => {
          const status = document.getElementById('status');
          const click = () => document.getElementById('new-run').click();
          if (at === 'finished') {
            new MutationObserver((records, observer) => {
              if (status.textContent.startsWith('Finished')) {
                observer.disconnect();
                click();
              }
            }).observe(status, { childList: true, characterData: true, subtree: true });
          } else {
            document.getElementById('open-file').addEventListener('change', () => setTimeout(click, at), { once: true });
          }
        }, moment);
        await chooseInPage([big]);
        await b.waitFor((p) => document.getElementById('screen').textContent === p &&
          document.getElementById('status').textContent === 'Waiting for your answer.', firstPrompt, 20_000)
          .catch((error) => {
            throw new Error(`New run at ${moment} ms: no prompt`, { cause: error });
          });
        const state = await b.evaluate(() => ({ disabled: document.getElementById('line').disabled, focus: document.activeElement.id }));
        assert.deepEqual(state, { disabled: false, focus: 'line' }, `New run at ${moment}: the answer field`);
        // The one that runs and the spare, no more, once an ended one has gone.
        await b.waitFor(async () => (await navigator.locks.query()).held
          .filter((lock) => lock.name.startsWith('cropcost-worker ')).length <= 2, null, 10_000)
          .catch(async (error) => {
            throw new Error(`New run at ${moment}: ${await workers()} workers alive`, { cause: error });
          });
      }
      await answer('1 2 3');
      await answer('4 b');
      await waitForFinish();
      assert.equal(await screen(), typedScreen('1 2 3\n4 b\n'));
    });

    it('New run stops a run that waits behind a Save', async () => {
      await newRun();
      // A dialogue whose Save takes a while, and whose next run, once its
      // input is ended, never ends.
      await paste(`2000000000 1 1\n${'5 a\n'.repeat(300_000)}`);
      await waitForPrompt();
      await save(async () => {}, () => b.evaluate(() => {
        document.getElementById('save').click();
        document.getElementById('end-input').click();
      }));
      await waitForStatusText(/^Saved/);
      const before = await liveWorkers();
      await newRun();
      assert.equal(await screen(), firstPrompt);
      // Of the two workers there were, the spare goes on and the stopped one has gone.
      await b.waitFor((names) => navigator.locks.query().then(({ held }) =>
        held.filter((lock) => names.includes(lock.name)).length <= 1), before, 10_000)
        .catch(async (error) => {
          throw new Error(`workers alive: ${await liveWorkers()}, of ${before} before New run`, { cause: error });
        });
    });

    it('Saves give their files back: several saves, and one New run interrupted', async (t) => {
      const small = join(scratch, 'small.txt');
      writeFileSync(small, '2 10 20\n3 a\n2 b\n');
      await b.setFile('#open-file', small);
      await waitForFinish('small.txt');
      const transcript = runNative('2 10 20\n3 a\n2 b\n');
      for (let i = 0; i < 6; ++i) {
        const saved = await save().catch((error) => {
          throw new Error(`save ${i + 1}: ${error.message}`, { cause: error });
        });
        assert.equal(saved.sha256, sha256(Buffer.from(transcript, 'latin1')), `save ${i + 1}`);
      }
      const files = await stored();
      if (files === null) {
        t.diagnostic(`${engine} gives the page no file storage: the transcripts were in memory`);
      } else {
        // The last one stays a while for its download; the others are gone.
        assert.ok(files.length <= 1, `${files.length} transcripts kept after 6 saves: ${listed(files)}; ` +
          `workers alive: ${await liveWorkers()}`);
      }
      // A Save that New run interrupts: its file goes too.
      const big = join(scratch, 'interrupted.txt');
      execFileSync('sh', ['-c', '"$0" 5000000 > "$1"', generate, big]);
      await b.setFile('#open-file', big);
      await waitForFinish('interrupted.txt');
      // New run once the Save has written some of its file (at once where
      // there is no file).
      const interrupted = await b.evaluate(async () => {
        document.getElementById('save').click();
        const folder = await navigator.storage?.getDirectory?.()
          .then((root) => root.getDirectoryHandle('cropcost-transcripts')).catch(() => null);
        for (let tries = 0; folder && tries < 1000; ++tries) {
          for await (const handle of folder.values()) {
            // A file the page removed after it was listed is not the one written.
            const file = await handle.getFile().catch((error) => {
              if (error.name !== 'NotFoundError') {
                throw error;
              }
              return null;
            });
            if (file?.size > 1_000_000) {
              document.getElementById('new-run').click();
              return document.getElementById('status').textContent;
            }
          }
          await new Promise((done) => setTimeout(done, 5));
        }
        document.getElementById('new-run').click();
        return document.getElementById('status').textContent;
      });
      assert.doesNotMatch(interrupted, /^Saved/, 'the Save was over before New run');
      await waitForScreenEnd(firstPrompt);
      await waitForPrompt();
      // Nothing left but the last small Save's file.
      for (const until = Date.now() + 15_000; files !== null;) {
        const left = await stored();
        if (left.reduce((all, { size }) => all + size, 0) <= transcript.length) {
          break;
        }
        assert.ok(Date.now() < until, `transcripts kept after New run interrupted a Save: ${listed(left)}`);
        await pause(250);
      }
      // The page goes on: a file runs.
      await b.setFile('#open-file', small);
      await waitForFinish('small.txt');
      assert.equal(await screen(), transcript);
    });

    it('a line is never cut inside a character', async () => {
      await newRun();
      // Longer than any block of the screen, each emoji two UTF-16 units
      // starting at an odd place: a cut at any even length splits one.
      const line = `x${'\u{1F600}'.repeat(10_000)}`;
      await b.evaluate((t) => {
        document.getElementById('line').value = t;
      }, line);
      await b.press('Enter');
      // The program reads no number there and ends.
      await waitForFinish();
      assert.equal(await screen(), typedScreen(`${line}\n`));
      const cut = await b.evaluate(() => {
        const walker = document.createTreeWalker(document.getElementById('screen'), NodeFilter.SHOW_TEXT);
        const cuts = [];
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          if (/^[\uDC00-\uDFFF]|[\uD800-\uDBFF]$/.test(node.data)) {
            cuts.push(node.data.length);
          }
        }
        return cuts;
      });
      assert.deepEqual(cut, [], 'text nodes that begin or end inside a character');
      // Selected and copied, the line is one line.
      const copied = await b.evaluate(() => {
        getSelection().selectAllChildren(document.getElementById('screen'));
        const selected = getSelection().toString();
        getSelection().removeAllRanges();
        return selected;
      });
      assert.ok(copied.includes(line), 'the selected screen holds the line whole');
    });

    it('text dropped on the answer field goes in; a file dropped on the screen runs', async (t) => {
      await newRun();
      const cancelled = await b.evaluate(() => {
        const data = new DataTransfer();
        data.setData('text/plain', '1 2 3');
        const line = document.getElementById('line');
        const drop = new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true });
        line.dispatchEvent(drop);
        return drop.defaultPrevented;
      });
      // A page's own drop event inserts nothing; that it is left to the
      // browser is what the page decides.
      assert.equal(cancelled, false, 'the page cancels the drop of text on the answer field');
      const dropped = await b.evaluate(() => {
        const data = new DataTransfer();
        data.items.add(new File(['2 10 20\n3 a\n2 b\n'], 'dropped.txt', { type: 'text/plain' }));
        const drop = new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true });
        document.getElementById('screen').dispatchEvent(drop);
        return drop.dataTransfer.files.length;
      });
      if (dropped === 0) {
        t.skip(`${engine} gives a page's own drop event no files`);
        return;
      }
      await waitForFinish('dropped.txt');
      assert.equal(await screen(), runNative('2 10 20\n3 a\n2 b\n'));
    });

    it('an endless run keeps the page\'s screen and memory bounded, holds what is selected or scrolled to, and Save waits for the end', async () => {
      await newRun();
      await answer('2000000000 1 1');
      // The program then writes prompts for as long as it runs.
      await b.press('Control+D');
      await b.waitFor(() => document.getElementById('screen').textContent.length > 100_000);
      assert.ok(await disabled('#save'), 'Save is offered while the run goes on');
      const sample = async () => {
        const sizes = memorySizes(b.processes());
        const heap = b.can.cdp ? (await b.cdpSend('Performance.getMetrics')).metrics
          .find((metric) => metric.name === 'JSHeapUsedSize').value : null;
        return { total: sizes.reduce((sum, { bytes }) => sum + bytes, 0), largest: Math.max(...sizes.map(({ bytes }) => bytes)), heap };
      };
      const mb = (bytes) => `${Math.round(bytes / 2 ** 20)} MB`;
      if (b.can.cdp) {
        await b.cdpSend('Performance.enable');
      }
      // The screen's text and its blocks, sampled: never more than its head
      // and tail hold.
      const size = () => b.evaluate(() => ({
        characters: document.getElementById('screen').textContent.length,
        elements: document.getElementById('screen').querySelectorAll('*').length,
      }));
      const sizes = [];
      const watching = Date.now();
      for (let i = 0; i < 5; ++i) {
        await pause(1000);
        sizes.push(await size());
      }
      const early = await sample();
      while (Date.now() - watching < endlessSeconds * 1000) {
        await pause(1000);
        sizes.push(await size());
      }
      const late = await sample();
      const most = (key) => Math.max(...sizes.map((one) => one[key]));
      // While the run goes on, the note counts what lies between head and
      // tail: with them, the whole output so far, known from the number of
      // the last crop prompt shown. (A sample can catch the page between
      // frames, its tail not all laid out yet: a few are taken.)
      const prompt = (n) => `enter size and kind (a=apple,b=banana) of crop no. ${n}\n`.length;
      const counted = async () => {
        const live = await b.evaluate(() => ({
          head: document.getElementById('screen-head').textContent.length,
          note: document.getElementById('elided').textContent,
          tail: document.getElementById('screen-tail').textContent,
        }));
        const whole = live.tail.slice(0, live.tail.lastIndexOf('\n') + 1);
        const last = Number(/crop no\. (\d+)\n$/.exec(whole)?.[1]);
        let written = firstPrompt.length + '2000000000 1 1\n'.length;
        for (let from = 1; from <= last; from *= 10) {
          written += (Math.min(last, from * 10 - 1) - from + 1) * prompt(from);
        }
        const left = Number(live.note.match(/[\d,]+/)?.[0].replaceAll(',', ''));
        return { shown: live.head + left + whole.length, written, note: live.note };
      };
      let count = await counted();
      for (let tries = 1; tries < 5 && count.shown !== count.written; ++tries) {
        await pause(100);
        count = await counted();
      }
      assert.equal(count.shown, count.written, `the note says ${count.note}`);
      assert.ok(most('characters') <= SCREEN_HEAD + SCREEN_TAIL + 200, `the screen held ${most('characters')} characters`);
      assert.ok(most('elements') <= 2 * (SCREEN_HEAD + SCREEN_TAIL) / 8192 + 20, `the screen held ${most('elements')} elements`);
      const seconds = (Date.now() - watching) / 1000;
      const shown = await b.evaluate(() => document.getElementById('status').textContent);
      console.log(`${engine}: endless run, PSS of the browser's processes at 5 s and ${seconds.toFixed(0)} s: ` +
        `${mb(early.total)} and ${mb(late.total)}, the largest ${mb(early.largest)} and ${mb(late.largest)}` +
        (late.heap === null ? '' : `; the page's JS heap ${mb(early.heap)} and ${mb(late.heap)}`));
      assert.match(shown, /Running/, 'the run is still going');
      assert.ok(late.total - early.total < 200 * 2 ** 20, `the browser grew ${mb(late.total - early.total)} in ${(seconds - 5).toFixed(1)} s`);
      assert.ok(late.largest < 1024 * 2 ** 20, `a process of the browser holds ${mb(late.largest)}`);

      // Text selected at the live end stays selected, and the same text.
      const selected = await b.evaluate(() => {
        const blocks = document.querySelectorAll('#screen-tail .block');
        getSelection().selectAllChildren(blocks[blocks.length - 1]);
        return getSelection().toString();
      });
      assert.ok(selected.length > 0, 'text was selected');
      await pause(1500);
      assert.equal(await b.evaluate(() => getSelection().toString()), selected, 'the selection while the run writes');
      await b.evaluate(() => getSelection().removeAllRanges());
      // Scrolled back, the view stays where it was; back at the end, it follows again.
      const view = () => b.evaluate(() => {
        const box = document.getElementById('console');
        const { left, top } = box.getBoundingClientRect();
        const at = document.elementFromPoint(left + 20, top + 20);
        return { top: box.scrollTop, text: at?.textContent.slice(0, 500) };
      });
      await b.evaluate(() => {
        const box = document.getElementById('console');
        box.scrollTop = box.scrollHeight - box.clientHeight - 600;
      });
      await pause(200);
      const before = await view();
      await pause(1500);
      assert.deepEqual(await view(), before, 'the view scrolled back while the run writes');
      await b.evaluate(() => {
        const box = document.getElementById('console');
        box.scrollTop = box.scrollHeight;
      });
      const end = await text('#screen-tail');
      await b.waitFor((e) => document.getElementById('screen-tail').textContent !== e, end, 5_000);
      await newRun();
    });

    it('usable at a phone\'s width', async (t) => {
      await b.viewport(360, 740);
      let width = await b.evaluate(() => window.innerWidth);
      if (width > 360) {
        t.diagnostic(`${engine}'s window is no narrower than ${width} px: checked at that width`);
      }
      await newRun();
      const overflow = await b.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen`);
      for (const control of ['#line', '#end-input', '#new-run', 'label[for=open-file]', '#save']) {
        // Within the width, and what a tap at its middle reaches.
        const box = await b.evaluate((s) => {
          const element = document.querySelector(s);
          element.scrollIntoView({ block: 'center' });
          const { left, right, top, bottom } = element.getBoundingClientRect();
          const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
          return { left, right, width: window.innerWidth, height: bottom - top, hit: hit && (element.contains(hit) ? s : hit.outerHTML.slice(0, 80)) };
        }, control);
        assert.ok(box.left >= 0 && box.right <= box.width, `${control} is within the width`);
        assert.equal(box.hit, control, `a tap at the middle of ${control} reaches it`);
        if (control !== '#line') {
          assert.ok(box.height >= 48 && box.right - box.left >= 48, `${control} is ${box.right - box.left} by ${box.height} px, less than a thumb's 48`);
        }
      }
      await answer('1 2 4');
      await b.screenshot(join(shots, `phone-${engine}.png`));

      // On its side (or with its keyboard up), typing: End input is in view
      // and what a tap there reaches, and so is the answer field.
      await b.viewport(640, 360);
      const height = await b.evaluate(() => window.innerHeight);
      if (height > 360) {
        t.diagnostic(`${engine}'s window is no shorter than ${height} px: checked at that height`);
      }
      await b.evaluate(() => window.scrollTo(0, 0));
      await b.click('#line');
      await b.screenshot(join(shots, `landscape-${engine}.png`));
      for (const control of ['#line', '#end-input']) {
        const reach = await b.evaluate((s) => {
          const element = document.querySelector(s);
          const { left, right, top, bottom } = element.getBoundingClientRect();
          const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
          return { top, bottom, height: window.innerHeight, hit: hit && (element.contains(hit) ? s : hit.outerHTML.slice(0, 80)) };
        }, control);
        assert.ok(reach.top >= 0 && reach.bottom <= reach.height, `${control} is out of view (${Math.round(reach.top)} to ${Math.round(reach.bottom)} of ${reach.height} px)`);
        assert.equal(reach.hit, control, `a tap at the middle of ${control} reaches it`);
      }
      await b.viewport(900, 700);
      width = await b.evaluate(() => window.innerWidth);
    });

    // The crop list. Its cost is checked against the native program's on
    // the list's text, which the test keeps beside it as the person's list.
    const listCost = () => text('#list-cost');
    const nativeCost = (input) => /cost=-?\d+\n$/.exec(runNative(input))?.[0].trim() ?? null;
    const listText = ({ pre, prepre, crops }) => `${crops.length} ${pre} ${prepre}\n${crops.map(([size, kind]) => `${size} ${kind}\n`).join('')}`;
    // The cost as it is once the worker has answered for the list as it stands.
    const waitForListCost = (expected, timeout = 30_000) => b.waitFor((e) => {
      const shown = document.getElementById('list-cost');
      return shown.textContent === e && !shown.hasAttribute('aria-busy');
    }, expected, timeout).catch(async (error) => {
      throw new Error(`the list's cost is "${await listCost()}", not "${expected}" (${error.message})`);
    });
    async function toList() {
      await b.click('#to-list');
      await b.waitFor(() => !document.getElementById('list-view').hidden && document.getElementById('console-view').hidden);
    }
    // A field clicked, as a person taps it (a crop's field scrolled to
    // first), and the keyboard seen in it before the next step, as a person
    // sees the cursor there before going on. A click that did not reach it
    // is clicked again once, and said; twice is a failure, by name, rather
    // than a wrong cost later. (Under a loaded machine's WebKit, a Remove
    // once acted on the crop focused before the click on another crop.)
    async function focusField(selector) {
      const at = /data-index="(\d+)"/.exec(selector);
      for (let tries = 1; ; ++tries) {
        if (at) {
          await reach(Number(at[1]));
        }
        await b.click(selector);
        try {
          await b.waitFor((s) => document.activeElement === document.querySelector(s), selector, 5_000);
          return;
        } catch (error) {
          const focused = await b.evaluate(() => {
            const e = document.activeElement;
            return e?.getAttribute('aria-label') ?? (e?.id || e?.tagName);
          });
          if (tries === 2) {
            throw new Error(`a click on ${selector}, made twice, left the keyboard on ${focused}`);
          }
          console.log(`${engine}: a click on ${selector} left the keyboard on ${focused}: clicked again`);
        }
      }
    }
    // A field's text typed over, as a person selects it and types.
    async function retype(selector, typed) {
      await focusField(selector);
      await b.evaluate((s) => document.querySelector(s).select(), selector);
      await b.type(typed);
    }
    const row = (i, field) => `#crops .crop[data-index="${i}"]:not([hidden]) .${field}`;
    // The list scrolled, as a person scrolls it, until crop i is in view.
    async function reach(i) {
      await b.evaluate((at) => {
        const element = document.querySelector(`#crops .crop[data-index="${at}"]:not([hidden])`);
        if (element) {
          element.scrollIntoView({ block: 'nearest' });
        } else {
          document.getElementById('crops').scrollTop = at * 72 - 10;
        }
      }, i);
      await b.waitFor((s) => document.querySelector(s) !== null, row(i, 'size'));
    }
    // A list typed by keyboard alone into a cleared list: the rain values,
    // then for each crop its size, Tab, its kind, and Enter for the next.
    async function typeList({ pre, prepre, crops }) {
      await toList();
      await b.click('#clear-list');
      await b.click('#pre');
      await b.type(pre);
      await b.click('#prepre');
      await b.type(prepre);
      await b.click('#add-crop');
      for (const [i, [size, kind]] of crops.entries()) {
        if (i > 0) {
          await b.press('Enter');
        }
        await b.type(String(size));
        await b.press('Tab');
        await b.type(kind);
      }
    }
    // The list's downloads caught in the page, as Blobs, not saved.
    const catchDownloads = () => b.evaluate(() => {
      window.downloads = [];
      const make = URL.createObjectURL;
      URL.createObjectURL = (blob) => {
        window.downloads.push(blob);
        return make.call(URL, blob);
      };
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function caught() {
        if (this.download !== 'cropcost-input.txt') {
          click.call(this);
        }
      };
    });

    it('the crop list: a typed list gives the native cost, and corrections change it as the native program says', async () => {
      // Sizes of every sign and kinds of all three sorts, small enough that
      // the cost stays within the tariff's range: the extremes are the
      // generated lists'.
      const list = { pre: '7.7', prepre: '0.3', crops: [[3, 'a'], [2, 'b'], [-7, 'c'], [0, 'a'], [12, 'b'], [19, 'Z'],
        [1, 'a'], [5, 'b'], [-20, 'a'], [30, 'b'], [8, '-'], [4, 'a']] };
      await typeList(list);
      await waitForListCost(nativeCost(listText(list)));
      assert.equal(await b.evaluate(() => document.querySelector('#crops .crop:not([hidden])').getAttribute('aria-setsize')), String(list.crops.length));
      assert.equal(await text(row(5, 'kind-name')), 'other (Z)');

      // A slip in the middle, corrected: the cost the native program gives.
      const keyed = Date.now();
      await retype(row(6, 'size'), '100');
      list.crops[6] = [100, 'a'];
      await waitForListCost(nativeCost(listText(list)));
      console.log(`${engine}: a corrected size's cost shown ${Date.now() - keyed} ms after its last key (through the test's driver)`);
      // From there by keyboard: up four crops, across to the kind, a new letter.
      for (let i = 0; i < 4; ++i) {
        await b.press('ArrowUp');
      }
      await b.press('Tab');
      assert.equal(await b.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Kind of crop 3');
      await b.type('b');
      list.crops[2] = [-7, 'b'];
      await waitForListCost(nativeCost(listText(list)));

      // Moved, duplicated and removed: the order is the program's.
      await focusField(row(8, 'size'));
      await b.click('#move-up');
      list.crops.splice(7, 2, list.crops[8], list.crops[7]);
      await waitForListCost(nativeCost(listText(list)));
      await focusField(row(0, 'size'));
      await b.click('#duplicate-crop');
      list.crops.splice(1, 0, list.crops[0]);
      await waitForListCost(nativeCost(listText(list)));
      await focusField(row(4, 'size'));
      await b.click('#remove-crop');
      list.crops.splice(4, 1);
      await waitForListCost(nativeCost(listText(list)));
      assert.equal(await b.evaluate(() => document.querySelector('#crops .crop:not([hidden])').getAttribute('aria-setsize')), String(list.crops.length));
      assert.equal(await text('#crops-count'), `${list.crops.length} crops`);
      assert.match(await text('#band'), /^cost=-?\d+ is in the (first|second|third|fourth) of the tariff's four bands/);
      assert.ok((await text('#band')).startsWith(await listCost()), 'the chart names the cost shown');
      await b.screenshot(join(shots, `list-${engine}.png`));
    });

    it('the crop list: a field that holds no value says why, the cost waits for it, nothing typed is lost, and the page opened again brings it all back', async () => {
      const list = { pre: '10', prepre: '20', crops: [[3, 'a'], [2, 'b'], [4, 'c']] };
      await typeList(list);
      const good = nativeCost(listText(list));
      await waitForListCost(good);

      for (const [field, typedText, why, waits] of [
        [row(1, 'size'), '5.5', /^Size: it is not a whole number/, /^cost: waiting for crop 2's size/],
        [row(1, 'size'), '2147483648', /^Size: it is beyond the sizes/, /^cost: waiting for crop 2's size/],
        [row(2, 'kind'), 'ab', /^Kind: it is more than one letter/, /^cost: waiting for crop 2's size/],
        ['#prepre', '2,5', /^Rain \(prepre\): it is not a decimal number/, /^cost: waiting for the rain value prepre/],
      ]) {
        await retype(field, typedText);
        await b.waitFor((w) => new RegExp(w).test(document.getElementById('list-cost').textContent), waits.source);
        assert.equal(await b.evaluate((s) => document.querySelector(s).value, field), typedText, 'the text typed stays');
        assert.equal(await b.evaluate((s) => document.querySelector(s).getAttribute('aria-invalid'), field), 'true');
        const said = await b.evaluate((s) => document.querySelector(s).getAttribute('aria-describedby').split(' ')
          .map((id) => document.getElementById(id).textContent).join(' '), field);
        assert.match(said.trim(), why, `the field says why: ${said}`);
      }
      // The list kept as it stands, texts that are no value included, and back after a reload.
      await b.waitFor(() => new Promise((done) => {
        const opening = indexedDB.open('cropcost');
        opening.onsuccess = () => {
          const got = opening.result.transaction('lists').objectStore('lists').get('list');
          got.onsuccess = () => done(got.result?.prepre === '2,5');
          got.onerror = () => done(false);
        };
        opening.onerror = () => done(false);
      }), null, 10_000);
      // Opened again at an address that names no view: the last one used.
      await visit(`${await b.evaluate(() => location.origin)}/`);
      await b.waitFor(() => !document.getElementById('list-view').hidden && /^cost: waiting for the rain value prepre/.test(document.getElementById('list-cost').textContent));
      assert.equal(await b.evaluate(() => document.getElementById('prepre').value), '2,5');
      assert.equal(await b.evaluate((s) => document.querySelector(s).value, row(1, 'size')), '2147483648');
      assert.equal(await b.evaluate((s) => document.querySelector(s).value, row(2, 'kind')), 'ab');
      await retype('#prepre', '20');
      await b.waitFor(() => /^cost: waiting for crop 2's size/.test(document.getElementById('list-cost').textContent));
      await retype(row(1, 'size'), '2');
      await retype(row(2, 'kind'), 'c');
      await waitForListCost(good);

      // Cleared, and back with Undo.
      await b.click('#clear-list');
      await b.waitFor(() => document.getElementById('list-cost').textContent === 'cost: waiting for the rain value pre (it is empty)');
      await b.click('#undo-list');
      await waitForListCost(good);
    });

    it('the crop list: Download as input gives the file the command line takes, and generated lists cost as the native program says', async (t) => {
      // One Download as a person makes it, saved where the engine saves.
      await typeList({ pre: '10', prepre: '20', crops: [[3, 'a']] });
      const small = '1 10 20\n3 a\n';
      await waitForListCost(nativeCost(small));
      const one = await save(async () => {}, () => b.click('#download-input'));
      assert.equal(one.name, 'cropcost-input.txt');
      assert.equal(one.sha256, sha256(small), 'the file saved is the list\'s input');

      // Generated lists opened from files, each Downloaded back: sizes across
      // the 32-bit range, rain values whole, decimal and with exponents, and
      // files with the blanks, leading zeros and carriage returns a plain
      // list may have.
      const random = seeded(20261216);
      const pick = (items) => items[Math.floor(random() * items.length)];
      const rain = () => pick([
        () => String(Math.floor(random() * 200) - 100),
        () => (random() * 100 - 50).toFixed(Math.floor(random() * 4) + 1),
        () => `${(random() * 10).toFixed(2)}e${Math.floor(random() * 6) - 3}`,
        () => pick(['7.7', '0.3', '-0', '.5', '5.', '1E2']),
      ])();
      const size = () => pick([
        () => Math.floor(random() * 2 ** 32) - 2 ** 31,
        () => Math.floor(random() * 2000) - 1000,
        () => Math.floor(random() * 30),
        () => pick([0, -1, 2147483647, -2147483648]),
      ])();
      const lists = [];
      for (let k = 0; k < 300; ++k) {
        const crops = Array.from({ length: Math.floor(random() * 12) }, () => [size(), pick(['a', 'a', 'b', 'b', 'c', 'x', '7', '-'])]);
        const list = { pre: rain(), prepre: rain(), crops };
        const end = pick(['\n', '\n', '\r\n']);
        const file = `${crops.length} ${list.pre}  ${list.prepre}${end}` + crops.map(([s, kind]) =>
          `${pick(['', ' '])}${s >= 0 && random() < 0.1 ? `00${s}` : s}${pick([' ', '\t', /\d/.test(kind) ? ' ' : '', '  '])}${kind}${end}`).join('') + pick(['', '\n']);
        lists.push({ list, file });
      }
      await catchDownloads();
      const started = Date.now();
      const shown = await b.evaluate(async (files) => {
        const input = document.getElementById('open-list');
        const costShown = document.getElementById('list-cost');
        const status = document.getElementById('list-status');
        const until = (test) => new Promise((done, fail) => {
          const limit = Date.now() + 20_000;
          const check = () => (test() ? done() : Date.now() > limit ? fail(new Error(`waited on "${status.textContent}"`)) : setTimeout(check, 5));
          check();
        });
        const results = [];
        for (const [k, file] of files.entries()) {
          const data = new DataTransfer();
          data.items.add(new File([file], `list-${k}.txt`, { type: 'text/plain' }));
          input.files = data.files;
          input.dispatchEvent(new Event('change', { bubbles: true }));
          await until(() => status.textContent.startsWith(`Opened list-${k}.txt`) && !costShown.hasAttribute('aria-busy'));
          const cost = costShown.textContent;
          const before = window.downloads.length;
          document.getElementById('download-input').click();
          await until(() => window.downloads.length > before);
          results.push({ cost, input: await window.downloads.at(-1).text() });
        }
        return results;
      }, lists.map(({ file }) => file));
      t.diagnostic(`${lists.length} lists opened, costed and downloaded in ${Date.now() - started} ms`);
      for (const [k, { list, file }] of lists.entries()) {
        const { cost, input } = shown[k];
        assert.equal(input, listText(list), `list ${k}: the downloaded input is the list`);
        assert.equal(cost, nativeCost(input), `list ${k}: the cost shown is the native program's on the download`);
        assert.equal(cost, nativeCost(file), `list ${k}: and on the file opened`);
      }
    });

    it('the crop list: a file that is not a plain list is named and runs in the console as the program reads it', async () => {
      await toList();
      const before = await listCost();
      for (const [name, input, said] of [
        ['fraction.txt', '2 10 20\n5.5 a\n1 a\n', /fraction\.txt is not a plain list at line 2: "5\.5 a": crop 1 is not a whole number and one letter/],
        ['short.txt', '3 1 2\n1 a\n', /short\.txt is not a plain list at line 2: the text ends after 1 of its 3 crops/],
      ]) {
        const path = join(scratch, name);
        writeFileSync(path, input);
        await b.setFile('#open-list', path);
        await b.waitFor((n) => document.getElementById('list-status').textContent.startsWith(`${n} is not`), name);
        assert.match(await text('#list-status'), said);
        assert.equal(await listCost(), before, 'the list stays as it was');
        assert.equal(await focused(), 'run-in-console', 'the keyboard is on the offer');
        await b.press('Enter');
        await b.waitFor(() => document.getElementById('list-view').hidden);
        await waitForFinish(name);
        assert.equal(await screen(), runNative(input));
        await toList();
      }
    });

    it('the crop list: a million-crop file opens, only the rows in view are in the page, and an edit gives the new cost', async () => {
      await toList();
      const input = batch(fileCrops);
      const path = join(scratch, 'million.txt');
      writeFileSync(path, input, 'latin1');
      const opening = Date.now();
      await b.setFile('#open-list', path);
      await b.waitFor(() => document.getElementById('list-status').textContent.startsWith('Opened million.txt'), null, 60_000);
      const opened = Date.now() - opening;
      await waitForListCost(nativeCost(input), 60_000);
      console.log(`${engine}: ${fileCrops} crops opened in ${opened} ms (the page says ${await b.evaluate(() => document.getElementById('list-status').textContent.match(/in ([\d.]+ s)/)?.[1])}), their cost shown ${Date.now() - opening} ms after the file was chosen`);
      // Halfway down: the rows there are the file's.
      const lines = input.split('\n');
      await b.evaluate(() => {
        const box = document.getElementById('crops');
        box.scrollTop = box.scrollHeight / 2;
      });
      await b.waitFor(() => Number(document.querySelector('#crops .crop:not([hidden])')?.dataset.index) > 1000);
      const shownRows = await b.evaluate(() => [...document.querySelectorAll('#crops .crop:not([hidden])')]
        .map((element) => ({ i: Number(element.dataset.index), size: element.querySelector('.size').value, kind: element.querySelector('.kind').value, top: element.getBoundingClientRect().top }))
        .filter(({ top }) => top >= document.getElementById('crops').getBoundingClientRect().top));
      assert.ok(shownRows.length > 0 && shownRows[0].i > fileCrops * 0.4 && shownRows[0].i < fileCrops * 0.6, `the rows shown start at ${shownRows[0]?.i}`);
      for (const { i, size, kind } of shownRows.slice(0, 3)) {
        assert.equal(`${size} ${kind}`, lines[i + 1], `crop ${i + 1} is the file's`);
      }
      // Only about a screenful of rows are elements, at the top and halfway.
      const elements = await b.evaluate(() => document.querySelectorAll('#crops .crop').length);
      assert.ok(elements < 60, `${elements} rows are elements`);
      const edited = shownRows[0].i;
      const editing = Date.now();
      await retype(row(edited, 'size'), '-123456');
      lines[edited + 1] = `-123456 ${shownRows[0].kind}`;
      await waitForListCost(nativeCost(lines.join('\n')), 60_000);
      console.log(`${engine}: an edit to crop ${edited + 1} of ${fileCrops}: the new cost shown ${Date.now() - editing} ms after its last key`);
      await b.click('#clear-list');
    });

    it('the crop list at a phone\'s width: by touch, with a number pad for numbers and no zoom', async (t) => {
      await toList();
      await b.click('#clear-list');
      await b.click('#add-crop');
      await b.viewport(360, 740);
      const overflow = await b.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen`);
      for (const control of ['#to-list', '#to-console', '#pre', '#prepre', row(0, 'size'), row(0, 'kind'), '#add-crop', '#duplicate-crop',
        '#move-up', '#move-down', '#remove-crop', '#download-input', 'label[for=open-list]', '#clear-list']) {
        const box = await b.evaluate((s) => {
          const element = document.querySelector(s);
          element.scrollIntoView({ block: 'center' });
          const { left, right, top, bottom } = element.getBoundingClientRect();
          const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
          return {
            left, right, width: window.innerWidth, height: bottom - top, font: parseFloat(getComputedStyle(element).fontSize),
            mode: element.getAttribute('inputmode'), hit: hit && (element.contains(hit) ? s : hit.outerHTML.slice(0, 80)),
          };
        }, control);
        assert.ok(box.left >= 0 && box.right <= box.width, `${control} is within the width`);
        assert.equal(box.hit, control, `a tap at the middle of ${control} reaches it`);
        assert.ok(box.height >= 48 && box.right - box.left >= 48, `${control} is ${box.right - box.left} by ${box.height} px, less than a thumb's 48`);
        if (/pre|size|kind/.test(control)) {
          assert.ok(box.font >= 16, `${control}'s text is ${box.font} px: a phone zooms in on focus`);
        }
        if (/pre|size/.test(control)) {
          assert.ok(['numeric', 'decimal'].includes(box.mode), `${control} asks for a number pad`);
        }
      }
      await b.screenshot(join(shots, `list-phone-${engine}.png`));
      await b.viewport(900, 700);
      await b.click('#to-console');
    });

    it('axe finds nothing in either view: the console in a run, the list with a field that says why', async () => {
      const axe = readFileSync(fileURLToPath(import.meta.resolve('axe-core/axe.min.js')), 'utf8');
      const audit = async (view) => {
        if (!await b.evaluate(() => typeof window.axe === 'object')) {
          await b.script(axe);
        }
        const found = await b.evaluate(async () => {
          const result = await window.axe.run(document, { resultTypes: ['violations'] });
          return result.violations.map(({ id, help, nodes }) =>
            `${id} (${help}): ${nodes.map((node) => node.target.join(' ')).join(', ')}`);
        });
        assert.deepEqual(found, [], `axe in the ${view}`);
      };
      await b.click('#to-console');
      await newRun();
      await answer('1 2 4');
      await audit('console');
      await toList();
      await b.click('#clear-list');
      await b.click('#add-crop');
      await b.type('5.5');
      await b.press('Tab');
      await b.type('b');
      await b.waitFor(() => /^cost: waiting for the rain value pre/.test(document.getElementById('list-cost').textContent));
      await audit('list');
      await b.click('#to-console');
    });

    it('keeps a strict Content-Security-Policy, and nothing breaks it', async (t) => {
      const html = readFileSync(join(pageDir, 'index.html'), 'utf8');
      const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]+)">/.exec(html);
      assert.ok(meta, 'index.html has the policy in a meta element');
      const policy = new Map(meta[1].split(';').map((part) => part.trim().split(/\s+/)).map(([name, ...values]) => [name, values]));
      assert.ok(['\'self\'', '\'none\''].includes(policy.get('default-src')?.join(' ')), 'default-src is \'self\' or \'none\'');
      for (const name of ['script-src', 'worker-src', 'style-src', 'default-src']) {
        for (const value of policy.get(name) ?? []) {
          assert.ok(!['\'unsafe-inline\'', '\'unsafe-eval\'', 'blob:', 'data:', '*'].includes(value), `${name} allows ${value}`);
        }
      }
      assert.ok(policy.get('script-src')?.includes('\'wasm-unsafe-eval\''), 'the program may be compiled');
      assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/, 'an inline script');
      assert.doesNotMatch(html, /<style|\sstyle=|\son[a-z]+=/, 'inline style or handler');

      // Violations seen from before the page's first script; WebKit's
      // WebDriver cannot run a script first, so there from the load on.
      const listen = () => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation', (event) =>
          window.violations.push(`${event.violatedDirective} ${event.blockedURI}`));
      };
      if (b.can.preload) {
        await b.preload(listen);
      } else {
        t.diagnostic('WebKit: violations during the load itself are not seen');
      }
      await fresh();
      if (!b.can.preload) {
        await b.evaluate(listen);
      }
      await waitForPrompt();
      await answer('2 10 20');
      await b.press('Control+D');
      await waitForFinish();
      await newRun();
      assert.deepEqual(await b.evaluate(() => window.violations), [], 'violations of the policy');
      // The policy is in force: an inline script is refused, and seen so.
      const ran = await b.evaluate(async () => {
        const script = document.createElement('script');
        script.textContent = 'window.inlineRan = true;';
        document.head.append(script);
        await new Promise((done) => setTimeout(done, 100));
        return window.inlineRan === true;
      });
      assert.equal(ran, false, 'an inline script ran');
      await b.waitFor(() => window.violations.length > 0, null, 5_000);
      // Firefox reports the refusal as an error in the page too.
      b.pageErrors.splice(0, Infinity, ...b.pageErrors.filter((message) => !/Content.Security.Policy/i.test(message)));
    });

    it('a file chosen while the program loads runs once it has loaded', async () => {
      const slow = await server({ hold: ['/cropcost.wasm'] });
      await visit(`${slow.origin}/`);
      await b.waitFor(() => /Loading/.test(document.getElementById('status').textContent));
      const path = join(scratch, 'early.txt');
      writeFileSync(path, '2 10 20\n3 a\n2 b\n');
      await b.setFile('#open-file', path);
      assert.match(await status(), /Loading/, 'the program was still loading');
      slow.release();
      await waitForFinish('early.txt');
      assert.equal(await screen(), runNative('2 10 20\n3 a\n2 b\n'));
    });

    it('a failed load says so, and what did not load', async () => {
      const worker = '/program-worker.js';
      // Each says what failed and the server's answer, not what followed
      // from it (the page of a 404 compiled as the program, say).
      const named = (path) => `${path.slice(1).replace(/[.]/g, '[.]')} answered 404`;
      const faults = [
        { fail: '/cropcost.wasm', says: new RegExp(`could not be loaded: .*${named('/cropcost.wasm')}`, 'i') },
        { fail: entryScript(), says: new RegExp(`script did not load: ${named(entryScript())}`, 'i') },
        { fail: worker, says: new RegExp(`worker could not start: ${named(worker)}`, 'i') },
      ];
      for (const { fail, says } of faults) {
        await fresh({ fail: [fail] });
        await b.waitFor((p) => new RegExp(p, 'i').test(document.body.innerText), says.source, 15_000).catch((error) => {
          throw new Error(`${fail} missing: the page does not say ${says}`, { cause: error });
        });
        const shown = await visibleText();
        assert.doesNotMatch(shown, /as a file|file:\/\//i, `${fail} missing: the page says it was opened as a file`);
        if (fail !== worker) {
          assert.ok(await disabled('#new-run') && await disabled('#open-file'), `${fail} missing: controls that do nothing are offered`);
        }
        assert.doesNotMatch(await status(), /^Running/, `${fail} missing: the page says it runs`);
        // Firefox reports the failed load as an error in the page too.
        b.pageErrors.splice(0, Infinity, ...b.pageErrors.filter((message) => !message.includes(fail)));
      }
    });

    it('a worker that is not ready in time is said to have failed, and ended: New run leaves none behind', async () => {
      // The first workers' start (their storage's) held until 12 s after
      // they asked for their script, past the page's limit of 10 s; the
      // workers New run starts later are not held.
      const hold = 'navigator.locks?.request(WORKER_LOCK + owner, () => new Promise(() => {}));';
      const late = await fresh({ rewrite: { '/transcript.js': (source) => {
        assert.ok(source.includes(hold), 'transcript.js takes its lock as the test expects');
        return source.replace(hold, `${hold}\n  await new Promise((done) => setTimeout(done, ${Date.now() + 12_000} - Date.now()));`);
      } } });
      await b.waitFor(() => /worker could not start: it did not answer within/.test(document.getElementById('status').textContent),
        null, 30_000);
      // By now the spare has started too, late.
      await pause(3_000);
      await b.click('#new-run');
      await waitForPrompt();
      // The one that runs and the new spare (which may not hold its lock
      // yet), no more: a spare left running would make three.
      const alive = await liveWorkers();
      assert.ok(alive.length <= 2, `workers alive: ${alive}`);
      await late.close();
    });

    it('a transcript past the memory it may take is saved cut, named and said to be partial', async () => {
      // OPFS taken away, as where a browser has none, and the limit made
      // small: the same code as at 64 MiB.
      const limit = 100_000;
      const rewrite = {
        '/program-worker.js': (source) =>
          `Object.defineProperty(WorkerNavigator.prototype, 'storage', { get: () => undefined });\n${source}`,
        '/transcript.js': (source) => {
          const changed = source.replace(/^export const MEMORY_LIMIT = .*;$/m, `export const MEMORY_LIMIT = ${limit};`);
          assert.notEqual(changed, source, 'transcript.js sets MEMORY_LIMIT');
          return changed;
        },
      };
      await fresh({ rewrite });
      await waitForPrompt();
      assert.equal(await b.evaluate(() => document.getElementById('save').dataset.storage), 'memory');
      const input = batch(3_000);
      const output = Buffer.from(runNative(input), 'latin1');
      assert.ok(output.length > limit);
      const path = join(scratch, 'past-memory.txt');
      writeFileSync(path, input);
      await b.setFile('#open-file', path);
      await waitForFinish('past-memory.txt');
      const saved = await save();
      assert.equal(saved.name, 'cropcost-transcript-partial.txt');
      assert.equal(saved.size, limit);
      assert.equal(saved.sha256, sha256(output.subarray(0, limit)), 'the saved part is the output\'s start');
      assert.match(await status(), new RegExp(`^Saved the first 100,000 bytes of the transcript, of ${output.length.toLocaleString('en')} written: .*${limit} bytes`));
      assert.match(await b.evaluate(() => document.getElementById('save').title), new RegExp(`at most the first ${limit} bytes`));
    });

    it('a new release is offered, taken at once, and leaves one cache of its own files', async () => {
      // Release B: another index.html, and so another service worker, on
      // the same host. The host lets browsers keep its files an hour, as
      // many do: B's files must come from the host, not from that cache.
      const releaseB = join(scratch, 'release-b');
      cpSync(pageDir, releaseB, { recursive: true });
      const html = readFileSync(join(pageDir, 'index.html'), 'utf8');
      writeFileSync(join(releaseB, 'index.html'), html.replace('<meta charset="utf-8">', '<meta charset="utf-8">\n<meta name="release" content="B">'));
      const workerB = readFileSync(join(pageDir, 'service-worker.js'), 'utf8').replace(/const VERSION = '([^']*)'/, 'const VERSION = \'$1b\'');
      writeFileSync(join(releaseB, 'service-worker.js'), workerB);
      const host = await fresh({ headers: { 'cache-control': 'max-age=3600' } });
      await waitForPrompt();
      await b.waitFor(() => navigator.serviceWorker?.controller != null, null, 15_000);
      await pause(500);
      assert.ok(await b.evaluate(() => document.getElementById('update').hidden), 'a first visit offers an update');

      host.serveFrom(releaseB);
      await b.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await b.waitFor(() => !document.getElementById('update').hidden, null, 20_000);
      assert.match((await text('#update')).replace(/\s+/g, ' '), /A new version of this page is ready/);
      await b.click('#use-update');
      // The page reloads: asked again until the new one answers.
      for (const until = Date.now() + 20_000; ;) {
        const release = await b.evaluate(() => document.querySelector('meta[name=release]')?.content ?? 'A').catch(() => null);
        if (release === 'B') {
          break;
        }
        assert.ok(Date.now() < until, 'the page did not reload as release B');
        await pause(100);
      }
      await waitForPrompt();
      const caches = await b.evaluate(async () => {
        const names = (await caches.keys()).filter((name) => name.startsWith('cropcost-'));
        const files = await Promise.all(names.map(async (name) => (await caches.open(name)).match('index.html').then((r) => r.text())));
        return { names, files };
      });
      assert.equal(caches.names.length, 1, `caches left: ${caches.names}`);
      assert.equal(caches.files[0], readFileSync(join(releaseB, 'index.html'), 'utf8'), 'the cache holds B\'s index.html');
      assert.ok(await b.evaluate(() => document.getElementById('update').hidden), 'the offer stays after the switch');
    });

    it('after a first visit it opens and runs with no network', async () => {
      const first = await fresh();
      await waitForPrompt();
      await b.waitFor(() => navigator.serviceWorker?.controller != null, null, 15_000);
      await first.close();
      await b.reload();
      await waitForPrompt();
      await answer('2 10 20');
      await answer('3 a');
      await b.press('Control+D');
      await waitForFinish();
      assert.equal(await screen(), typedScreen('2 10 20\n3 a\n'));
      // The list too: its modules and its worker from the service worker's cache.
      await typeList({ pre: '10', prepre: '20', crops: [[3, 'a']] });
      await waitForListCost(nativeCost('1 10 20\n3 a\n'));
      await b.click('#to-console');
    });

    it('can be installed: a manifest with its own icons', async (t) => {
      const html = readFileSync(join(pageDir, 'index.html'), 'utf8');
      const link = /<link rel="manifest" href="([^"]+)">/.exec(html);
      assert.ok(link, 'index.html links a manifest');
      const manifest = JSON.parse(readFileSync(join(pageDir, link[1]), 'utf8'));
      for (const field of ['name', 'short_name', 'start_url', 'display', 'icons']) {
        assert.ok(manifest[field], `the manifest has ${field}`);
      }
      for (const size of [192, 512]) {
        const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}` && i.type === 'image/png');
        assert.ok(icon, `a ${size} px PNG icon`);
        const png = readFileSync(join(pageDir, icon.src));
        assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], `${icon.src} is ${size} px square`);
      }
      if (!b.can.cdp) {
        t.diagnostic(`${engine} has no installability check a test can ask: the manifest and icons checked alone`);
        return;
      }
      await fresh();
      await waitForPrompt();
      await b.waitFor(() => navigator.serviceWorker?.controller != null, null, 15_000);
      const { installabilityErrors } = await b.cdpSend('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], 'Chromium\'s installability errors');
    });

    // Chromium and WebKit run no module script from file://; Firefox does,
    // and its workers too, so there the page simply runs.
    it('opened as a file, it runs or says to serve it', async () => {
      await visit(`file://${join(pageDir, 'index.html')}`);
      if (engine === 'firefox') {
        await waitForPrompt();
        assert.equal(await screen(), firstPrompt);
        return;
      }
      await b.waitFor(() => {
        const shown = document.body.innerText;
        return /serve/i.test(shown) && /HTTP/.test(shown);
      }, null, 10_000);
      assert.match(await status(), /Loading/);
    });

    it('nothing is asked of the network but the page\'s own files', async () => {
      await noteResources();
      const own = new Set(['/', ...pageFiles()]);
      const origins = servers.map((s) => s.origin);
      const ours = (url) => origins.some((origin) => url.startsWith(`${origin}/`));
      const fileUrl = `file://${pageDir}/`;
      const asked = [...b.requests, ...visited];
      const others = asked.filter((url) => !ours(url) && !url.startsWith(fileUrl) &&
        !url.startsWith('data:') && !origins.some((origin) => url.startsWith(`blob:${origin}/`)));
      assert.deepEqual(others, [], 'requests beyond the page');
      for (const path of [...asked.filter(ours).map((url) => new URL(url).pathname), ...servers.flatMap((s) => s.served)]) {
        assert.ok(own.has(path), `asked for ${path}`);
      }
      assert.ok(home.served.some((path) => path.endsWith('.wasm')), 'the program was fetched');
    });
  });
}
