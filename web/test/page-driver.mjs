// The driver of the page's browser tests (console.test.mjs, list.test.mjs,
// shared.test.mjs): each case written once and run in every engine,
// Chromium, Firefox and WebKit (browsers.mjs says how each is driven). Each
// file loads the page from a plain static file server on the loopback, as its
// first case, and uses it as a person would; its last case checks that
// nothing was asked of the network but the page's own files. Run by .ci/run,
// an engine a step, after the release and wasi builds:
//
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
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { engines, launch } from './browsers.mjs';
import { serve } from './server.mjs';

export const top = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const setting = (name, fallback) => resolve(top, process.env[name] ?? fallback);
export const pageDir = setting('CROPCOST_PAGE', 'build/wasi/page');
export const native = setting('CROPCOST_NATIVE', 'build/release/app/cropcost');
export const generate = setting('CROPCOST_GENERATE', 'build/release/bench/cropcost_generate_batch');
export const shots = setting('CROPCOST_SHOTS', 'build/wasi/page-test');
export const fileCrops = Number(process.env.CROPCOST_FILE_CROPS ?? 1_000_000);
export const endlessSeconds = Number(process.env.CROPCOST_ENDLESS_SECONDS ?? 20);
export const selected = (process.env.CROPCOST_ENGINES ?? engines.join(',')).split(',').filter(Boolean);

export const scratch = mkdtempSync(join(tmpdir(), 'cropcost-page-'));
// The program's output on `input`; it may end before reading all of it.
export function runNative(input) {
  const run = spawnSync(native, { input, maxBuffer: 1 << 30 });
  if ((run.error && /** @type {NodeJS.ErrnoException} */ (run.error).code !== 'EPIPE') || run.status === null) {
    throw new Error(`${native}: ${run.error?.message ?? `killed by ${run.signal}`}`);
  }
  return run.stdout.toString('latin1');
}
export const batch = (crops) => execFileSync(generate, [String(crops)], { maxBuffer: 1 << 30 }).toString('latin1');
export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
export const firstPrompt = 'enter num of crops, and pre and prepre rain\n';

// Every file of the page, as paths of its server ('/index.html', ...).
export function pageFiles(dir = pageDir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? pageFiles(path) : [`/${relative(pageDir, path)}`];
  });
}

// The page's entry script, the module that index.html loads.
export function entryScript() {
  const html = readFileSync(join(pageDir, 'index.html'), 'utf8');
  const script = /<script type="module" src="([^"]+)"/.exec(html);
  assert.ok(script, 'index.html loads a module script');
  return `/${script[1].replace(/^\.?\//, '')}`;
}

// The README's session: the program's lines and the typed ones, in order.
export function readmeSession() {
  const readme = readFileSync(join(top, 'README.md'), 'utf8');
  const block = /## A session\s+```\n\$ cropcost\n([\s\S]*?)```/.exec(readme);
  assert.ok(block, 'README.md has a "## A session" block starting with "$ cropcost"');
  return block[1];
}

// The screen a terminal shows when the texts of `steps` are entered one
// after another, each once the program has asked for more, and then the
// input is ended: each text echoed, then what the program writes before it
// asks past it. The program writes one line before each line it reads.
export function steppedScreen(steps) {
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
export const typedScreen = (typed) => steppedScreen(typed.match(/[^\n]*\n/g) ?? []);

// What of a long transcript the screen keeps (screen-feed.js): its first and
// last bytes, at most this many each.
export const SCREEN_HEAD = 400_000;
export const SCREEN_TAIL = 400_000;
export const pause = (ms) => new Promise((done) => setTimeout(done, ms));

after(() => rmSync(scratch, { recursive: true, force: true }));

// Defines the cases of one file in every engine selected: `defineCases(page)`
// gets the engine's name, its browser `b` and the helpers below, and calls
// `page.it` for each case.
export function inEveryEngine(defineCases) {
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
        visited.push(
          ...(await b
            .evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name))
            .catch(() => [])),
        );
      }

      const text = (selector) => b.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);
      const screen = () => text('#screen');
      const status = () => text('#status');
      const disabled = (selector) => b.evaluate((s) => document.querySelector(s).disabled, selector);
      const waitForScreenEnd = (end, timeout) =>
        b.waitFor((e) => document.getElementById('screen').textContent.endsWith(e), end, timeout);
      const waitForFinish = (detail = '', timeout = 60_000) =>
        b.waitFor(
          (words) => {
            const shown = document.getElementById('status').textContent;
            return shown.startsWith('Finished') && shown.includes(words);
          },
          detail,
          timeout,
        );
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
        await b.waitFor(() =>
          /^(Waiting for your answer|Finished)/.test(document.getElementById('status').textContent),
        );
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
      async function save(caught = async () => {}, press = () => b.click('#save')) {
        const height = await b.evaluate((download) => {
          const make = URL.createObjectURL;
          window.savedBlob = null;
          window.savedName = undefined;
          URL.createObjectURL = (blob) => {
            // The page makes addresses of Blobs alone.
            window.savedBlob = /** @type {Blob} */ (blob);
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
          return innerHeight;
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
            assert.ok(
              Date.now() < until,
              `${path} is saved (the folder holds ${readdirSync(b.downloads).join(', ') || 'nothing'})`,
            );
            await new Promise((done) => setTimeout(done, 100));
          }
          assert.equal(sha256(readFileSync(path)), inPage.sha256, 'the file saved is the Blob the page made');
          rmSync(path);
          await b.downloadShown(height);
        }
        return inPage;
      }
      // Where the keyboard is once a run has ended: somewhere to go on from,
      // never the page's body.
      const focused = () =>
        b.evaluate(() => {
          const active = document.activeElement;
          return active && active !== document.body ? active.id || active.tagName : null;
        });
      // Chooses files in the page itself, each a File made there, in one go:
      // the next comes before the page has read the one before.
      const chooseInPage = (files, thenClick = null) =>
        b.evaluate(
          (list, click) => {
            const input = /** @type {HTMLInputElement} */ (document.getElementById('open-file'));
            for (const { name, line, times, head } of list) {
              const data = new DataTransfer();
              data.items.add(new File([head + line.repeat(times)], name, { type: 'text/plain' }));
              input.files = data.files;
              input.dispatchEvent(new Event('change', { bubbles: true }));
            }
            if (click) {
              document.querySelector(click).click();
            }
          },
          files,
          thenClick,
        );
      // The page's load on a server of its own, so that nothing of an earlier
      // visit (its service worker, its cache, its kept list and view)
      // answers instead: a first visit, at the view named (the console
      // unless said; none, '', for the page's own choice).
      async function fresh(options, view = 'console') {
        const s = await server(options);
        await visit(`${s.origin}/${view ? `#${view}` : ''}`);
        return s;
      }
      const visibleText = () => b.evaluate(() => document.body.innerText);
      // The page's workers alive: each holds a Web Lock named after it for as
      // long as it lives.
      const liveWorkers = () =>
        b.evaluate(async () =>
          (await navigator.locks.query()).held
            .map((lock) => lock.name)
            .filter((name) => name.startsWith('cropcost-worker ')),
        );
      const workers = async () => (await liveWorkers()).length;
      // The transcripts the page keeps in its storage (OPFS): their sizes, or
      // null where the page has none.
      const stored = () =>
        b.evaluate(async () => {
          if (!navigator.storage?.getDirectory) {
            return null;
          }
          const folder = await (
            await navigator.storage.getDirectory()
          ).getDirectoryHandle('cropcost-transcripts', { create: true });
          const sizes = [];
          for await (const handle of folder.values()) {
            // The page sweeps its files as it goes: one removed after it was
            // listed is not kept. The folder holds files alone.
            const file = await /** @type {FileSystemFileHandle} */ (handle).getFile().catch((error) => {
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
        assert.ok(start === shown.head, "the head is the transcript's start");
        assert.ok(end === shown.tail, "the tail is the transcript's end");
        assert.ok(
          shown.head.length <= SCREEN_HEAD && shown.head.length > SCREEN_HEAD - Math.min(longest, SCREEN_HEAD) - 1,
          `the head holds ${shown.head.length} bytes`,
        );
        assert.ok(shown.head === '' || shown.head.endsWith('\n'), "the head ends at a line's end");
        assert.ok(
          shown.tail.length <= SCREEN_TAIL && shown.tail.length > SCREEN_TAIL - Math.min(longest, SCREEN_TAIL) - 1,
          `the tail holds ${shown.tail.length} bytes`,
        );
        if (longest <= SCREEN_TAIL) {
          assert.equal(transcript[transcript.length - shown.tail.length - 1], 10, 'the tail starts a line');
        }
        const left = transcript.length - shown.head.length - shown.tail.length;
        assert.match(shown.note, /^\[[\d,]+ bytes not shown here/, 'the note says what it leaves out');
        assert.equal(
          Number(shown.note.match(/[\d,]+/)[0].replaceAll(',', '')),
          left,
          'the bytes the note says are left out',
        );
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
      const it = (name, fn) =>
        test(name, async (t) => {
          cases += 1;
          const errors = b.pageErrors.length;
          try {
            await fn(t);
          } catch (error) {
            const where = await b
              .evaluate(() => {
                const shown = document.getElementById('screen')?.textContent ?? '';
                return (
                  `at ${location.href}, status "${document.getElementById('status')?.textContent}", focus on ${document.activeElement?.id || document.activeElement?.tagName}, ` +
                  `screen of ${shown.length} characters: ${JSON.stringify(shown.slice(0, 120))} … ${JSON.stringify(shown.slice(-120))}`
                );
              })
              .catch((why) => `(the page could not be read: ${why.message})`);
            t.diagnostic(`the page: ${where}`);
            throw error;
          }
          assert.deepEqual(b.pageErrors.slice(errors), [], 'errors in the page');
        });

      // The crop list. Its cost is checked against the native program's on
      // the list's text, which the test keeps beside it as the person's list.
      const listCost = () => text('#list-cost');
      const nativeCost = (input) => /cost=-?\d+\n$/.exec(runNative(input))?.[0].trim() ?? null;
      const listText = ({ pre, prepre, crops }) =>
        `${crops.length} ${pre} ${prepre}\n${crops.map(([size, kind]) => `${size} ${kind}\n`).join('')}`;
      // The cost as it is once the worker has answered for the list as it stands.
      const waitForListCost = (expected, timeout = 30_000) =>
        b
          .waitFor(
            (e) => {
              const shown = document.getElementById('list-cost');
              return shown.textContent === e && !shown.hasAttribute('aria-busy');
            },
            expected,
            timeout,
          )
          .catch(async (error) => {
            // The fields beside it, and their own cost where every crop is in
            // view: a cost that is theirs says the list typed is not the one the
            // test meant, one that is not says the page showed another list's.
            const shown = await b.evaluate(() => {
              const cost = document.getElementById('list-cost');
              const rows = [
                .../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#crops .crop:not([hidden])')),
              ]
                .map(
                  (e) =>
                    /** @type {[number, string, string]} */ ([
                      Number(e.dataset.index),
                      /** @type {HTMLInputElement} */ (e.querySelector('.size')).value,
                      /** @type {HTMLInputElement} */ (e.querySelector('.kind')).value,
                    ]),
                )
                .sort(([x], [y]) => x - y);
              return {
                cost: cost.textContent,
                busy: cost.hasAttribute('aria-busy'),
                pre: /** @type {HTMLInputElement} */ (document.getElementById('pre')).value,
                prepre: /** @type {HTMLInputElement} */ (document.getElementById('prepre')).value,
                count: document.getElementById('crops-count').textContent,
                rows,
                said: document.getElementById('list-status').textContent,
              };
            });
            const crops = shown.rows.map(([, size, kind]) => [size, kind]);
            const whole =
              Number.parseInt(shown.count.replaceAll(',', ''), 10) === crops.length ||
              (crops.length === 0 && /^No crops/.test(shown.count));
            const fields = listText({ ...shown, crops })
              .trim()
              .replaceAll('\n', ' / ');
            throw new Error(
              `the list's cost is "${shown.cost}"${shown.busy ? ' (busy)' : ''}, not "${expected}", beside fields of ` +
                `"${fields}"${whole ? `, whose cost is ${nativeCost(listText({ ...shown, crops }))}` : ` (${shown.count})`}, the list saying "${shown.said}" (${error.message})`,
            );
          });
      async function toList() {
        await b.click('#to-list');
        await b.waitFor(
          () => !document.getElementById('list-view').hidden && document.getElementById('console-view').hidden,
        );
        // The list takes no edit until the kept one is read.
        await b.waitFor(() => !/^cost: reading/.test(document.getElementById('list-cost').textContent), null, 30_000);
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
          } catch {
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
        // Clear of the cost bar held over the foot of the view, as a person
        // brings a row out from under it before tapping it.
        await b.evaluate(
          (s) => document.querySelector(s).closest('.crop').scrollIntoView({ block: 'nearest' }),
          row(i, 'size'),
        );
      }
      // The crop list still, as a person sees it before tapping: its cost
      // and explanation in. They move what is below them as they come, and a
      // loaded WebKit clicked where a button had been (Clear, Add a crop,
      // Undo), on the list or the page. A view that gets no cost in that time
      // is tapped as it is.
      const listStill = () =>
        b
          .waitFor(
            () => {
              const cost = document.getElementById('list-cost');
              return (
                !cost.hasAttribute('aria-busy') &&
                !/^(…|cost: working|cost: reading)/.test(cost.textContent) &&
                !document.getElementById('cost-explained').hasAttribute('aria-busy')
              );
            },
            null,
            10_000,
          )
          .catch(() => {});
      // A list typed by keyboard alone into a cleared list: the rain values,
      // then for each crop its size, Tab, its kind, and Enter for the next.
      // Each field is seen to hold the keyboard before it is typed in, as a
      // person sees the cursor move. (Under a loaded machine's WebKit, Add a
      // crop has left the keyboard on the page's body: typed blind, two crops
      // became one holding the second's keys, whose cost, right for its
      // fields, read as another list's.)
      async function typeList({ pre, prepre, crops }) {
        await toList();
        await listStill();
        // Clear in the middle of the view, clear of the cost bar, and the
        // list seen cleared before anything is typed into it.
        await b.evaluate(() => document.getElementById('clear-list').scrollIntoView({ block: 'center' }));
        await b.click('#clear-list');
        await b.waitFor(() => document.getElementById('crops-count').textContent === 'No crops yet: add one.');
        await b.click('#pre');
        await b.type(pre);
        await b.click('#prepre');
        await b.type(prepre);
        await listStill();
        await b.click('#add-crop');
        for (const [i, [size, kind]] of crops.entries()) {
          if (i > 0) {
            await b.press('Enter');
          }
          await keyboardIn(row(i, 'size'), i > 0 ? `Enter after crop ${i}` : 'Add a crop');
          await b.type(String(size));
          await b.press('Tab');
          await keyboardIn(row(i, 'kind'), `Tab from crop ${i + 1}'s size`);
          await b.type(kind);
        }
      }
      const keyboardIn = (selector, after) =>
        b
          .waitFor((s) => document.activeElement === document.querySelector(s), selector, 5_000)
          .catch(async () => {
            const e = await b.evaluate(
              () =>
                document.activeElement?.getAttribute('aria-label') ??
                (document.activeElement?.id || document.activeElement?.tagName),
            );
            throw new Error(`${after} left the keyboard on ${e}, not in ${selector}`);
          });
      // The list's downloads caught in the page, as Blobs, not saved.
      const catchDownloads = () =>
        b.evaluate(() => {
          window.downloads = [];
          const make = URL.createObjectURL;
          URL.createObjectURL = (blob) => {
            window.downloads.push(/** @type {Blob} */ (blob));
            return make.call(URL, blob);
          };
          const click = HTMLAnchorElement.prototype.click;
          HTMLAnchorElement.prototype.click = function caught() {
            if (this.download !== 'cropcost-input.txt') {
              click.call(this);
            }
          };
        });

      // The browser the cases drive: the one launched for this engine, once
      // the engine's first case has begun.
      const browser = new Proxy(
        {},
        {
          get: (_, key) => {
            const value = b[key];
            return typeof value === 'function' ? value.bind(b) : value;
          },
        },
      );

      it('loads from a static server and needs it no more', async () => {
        const loading = Date.now();
        await visit(`${home.origin}/#console`);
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

      defineCases({
        engine,
        b: browser,
        server,
        visit,
        noteResources,
        text,
        screen,
        status,
        disabled,
        waitForScreenEnd,
        waitForFinish,
        waitForStatusText,
        waitForPrompt,
        newRun,
        answer,
        paste,
        save,
        focused,
        chooseInPage,
        fresh,
        visibleText,
        liveWorkers,
        workers,
        stored,
        listed,
        checkLongScreen,
        it,
        listCost,
        nativeCost,
        listText,
        waitForListCost,
        toList,
        focusField,
        retype,
        row,
        reach,
        typeList,
        listStill,
        catchDownloads,
      });

      it("nothing is asked of the network but the page's own files", async () => {
        await noteResources();
        const own = new Set(['/', ...pageFiles()]);
        const origins = servers.map((s) => s.origin);
        const ours = (url) => origins.some((origin) => url.startsWith(`${origin}/`));
        const fileUrl = `file://${pageDir}/`;
        const asked = [...b.requests, ...visited];
        const others = asked.filter(
          (url) =>
            !ours(url) &&
            !url.startsWith(fileUrl) &&
            !url.startsWith('data:') &&
            !origins.some((origin) => url.startsWith(`blob:${origin}/`)),
        );
        assert.deepEqual(others, [], 'requests beyond the page');
        for (const path of [
          ...asked.filter(ours).map((url) => new URL(url).pathname),
          ...servers.flatMap((s) => s.served),
        ]) {
          assert.ok(own.has(path), `asked for ${path}`);
        }
        assert.ok(
          home.served.some((path) => path.endsWith('.wasm')),
          'the program was fetched',
        );
      });
    });
  }
}
