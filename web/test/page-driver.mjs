// The driver of the page's browser tests (console.test.mjs, shared.test.mjs
// and the list's list-*.test.mjs but list-input): each case written once
// and run in every engine, Chromium, Firefox and WebKit (browsers.mjs says
// how each is driven), through the page objects of console-page.mjs and
// list-page.mjs. Each file loads the page from a plain static file server
// on the loopback, as its first case, and uses it as a person would; its
// last case checks that nothing was asked of the network but the page's own
// files. Run by .ci/run, an engine a step, after the release and wasi
// builds:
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
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { engines, launch, PAGE_ERRORS } from './browsers.mjs';
import { consolePage } from './console-page.mjs';
import { listPage } from './list-page.mjs';
import { serve } from './server.mjs';
import { firstPrompt, pageDir, pause, runNative, setting, top } from './settings.mjs';

export {
  batch,
  firstPrompt,
  generate,
  native,
  pageDir,
  pause,
  runNative,
  runNativeEnds,
  SCREEN_HEAD,
  SCREEN_TAIL,
  setting,
  sha256,
  top,
} from './settings.mjs';

export const shots = setting('CROPCOST_SHOTS', 'build/wasi/page-test');
export const fileCrops = Number(process.env.CROPCOST_FILE_CROPS ?? 1_000_000);
export const endlessSeconds = Number(process.env.CROPCOST_ENDLESS_SECONDS ?? 20);
export const selected = (process.env.CROPCOST_ENGINES ?? engines.join(',')).split(',').filter(Boolean);

export const scratch = mkdtempSync(join(tmpdir(), 'cropcost-page-'));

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

after(() => rmSync(scratch, { recursive: true, force: true }));

// Defines the cases of one file in every engine selected: `defineCases(page)`
// gets the engine's name, its browser `b`, the page's two views as page
// objects (`consoleView`, console-page.mjs, and `listView`, list-page.mjs),
// the servers and loads below, and calls `page.it` for each case.
// An uncaught error or an unhandled rejection in a page of an engine whose
// driver reports none (WebKit's WebDriver), kept in the tab's
// sessionStorage through reloads until b.collectErrors() reads it. It runs
// first: load-check.js is the page's first script.
const ERROR_WATCH = `(() => {
  const keep = (text) => {
    try {
      const all = JSON.parse(sessionStorage.getItem('${PAGE_ERRORS}') ?? '[]');
      sessionStorage.setItem('${PAGE_ERRORS}', JSON.stringify([...all, text]));
    } catch {}
  };
  addEventListener('error', (event) => keep(event.message || String(event.error)));
  addEventListener('unhandledrejection', (event) =>
    keep('Unhandled rejection: ' + (event.reason?.message ?? String(event.reason))),
  );
})();
`;

function watchingErrors({ rewrite = {}, ...options }) {
  const own = rewrite['/load-check.js'];
  return {
    ...options,
    rewrite: { ...rewrite, '/load-check.js': (source) => ERROR_WATCH + (own ? own(source) : source) },
  };
}

export function inEveryEngine(defineCases) {
  for (const engine of selected) {
    describe(engine, () => {
      let b;
      let home;
      const servers = [];
      const visited = [];
      // What browsers of this engine that died asked for, before they did.
      const askedBefore = [];
      let started;
      let cases = 0;
      // Once the engine's cases are over, no browser is launched again.
      let ended = false;

      // A server of the page's folder, closed at the end. Where the engine
      // reports no error of the page's own, the page is served watching
      // for them (ERROR_WATCH).
      async function server(options = {}) {
        const watched = b.can.errors ? options : watchingErrors(options);
        const s = await serve(pageDir, watched);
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

      // The page's load on a server of its own, so that nothing of an earlier
      // visit (its service worker, its cache, its kept list and view)
      // answers instead: a first visit, at the view named (the console
      // unless said; none, '', for the page's own choice).
      async function fresh(options, view = 'console') {
        const s = await server(options);
        await visit(`${s.origin}/${view ? `#${view}` : ''}`);
        return s;
      }

      // The browser the cases drive: the one launched for this engine, once
      // the engine's first case has begun, or the one launched after it
      // died.
      const browser = new Proxy(
        {},
        {
          get: (_, key) => {
            const value = b[key];
            return typeof value === 'function' ? value.bind(b) : value;
          },
        },
      );
      const consoleView = consolePage(browser, engine);
      const listView = listPage(browser, { engine, visit, text: consoleView.text, save: consoleView.save });

      // The page loaded from a server that then goes, as the first case
      // leaves it: the page's service worker holds its files.
      async function loadPage(s) {
        await visit(`${s.origin}/#console`);
        await consoleView.waitForPrompt();
        await b.waitFor(() => navigator.serviceWorker?.controller != null, null, 15_000);
        await s.close();
      }
      // Whether the browser still answers: a trivial script run in the page
      // within 10 s.
      const answers = () =>
        Promise.race([
          b
            .evaluate(() => 1)
            .then(
              (one) => one === 1,
              () => false,
            ),
          pause(10_000).then(() => false),
        ]);
      // A browser that died closed (as far as it can be) and a new one
      // launched, at the page, for the next case.
      async function relaunch() {
        const dead = b;
        askedBefore.push(...dead.requests);
        await Promise.race([dead.close().catch(() => {}), pause(10_000)]);
        b = await launch(engine);
        console.log(`${engine}: launched again: ${b.version}`);
        if (!ended) {
          await loadPage(await server());
        }
      }

      before(async () => {
        started = Date.now();
        b = await launch(engine);
        console.log(`${engine}: ${b.version}`);
        home = await server();
        mkdirSync(shots, { recursive: true });
      });

      after(async () => {
        ended = true;
        await b?.close();
        await Promise.all(servers.map((s) => s.close()));
        console.log(`${engine}: ${cases} cases in ${((Date.now() - started) / 1000).toFixed(1)} s`);
      });

      // A case that fails says where the page was.
      const it = (name, fn) =>
        test(name, async (t) => {
          cases += 1;
          const number = cases;
          const errors = b.pageErrors.length;
          try {
            await fn(t);
          } catch (error) {
            const where = await Promise.race([
              b
                .evaluate(() => {
                  const shown = document.getElementById('screen')?.textContent ?? '';
                  const text = (/** @type {string} */ id) => JSON.stringify(document.getElementById(id)?.textContent);
                  return (
                    `at ${location.href}, status "${document.getElementById('status')?.textContent}", focus on ${document.activeElement?.id || document.activeElement?.tagName}, ` +
                    `screen of ${shown.length} characters: ${JSON.stringify(shown.slice(0, 120))} … ${JSON.stringify(shown.slice(-120))}; ` +
                    `the list: ${text('crops-count')}, ${text('list-cost')}, status ${text('list-status')}`
                  );
                })
                .catch((why) => `(the page could not be read: ${why.message})`),
              pause(10_000).then(() => '(the page did not answer in 10 s)'),
            ]);
            t.diagnostic(`the page: ${where}`);
            // A browser that died fails this case alone: the next one starts
            // in a new browser. (Not a case that fails once the runner has
            // gone on to the next, as after an uncaught error, nor after the
            // last.)
            if (number === cases && !ended && !(await answers())) {
              t.diagnostic(`${engine}'s browser no longer answers: a new one is launched for the next case`);
              await relaunch().catch((why) => t.diagnostic(`${engine} could not be launched again: ${why.message}`));
            }
            throw error;
          }
          await b.collectErrors();
          assert.deepEqual(b.pageErrors.slice(errors), [], 'errors in the page');
        });

      it('loads from a static server and needs it no more', async () => {
        const loading = Date.now();
        await visit(`${home.origin}/#console`);
        await consoleView.waitForPrompt();
        console.log(`${engine}: page loaded and the first prompt shown in ${Date.now() - loading} ms`);
        assert.equal(await consoleView.screen(), firstPrompt);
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
        fresh,
        it,
        consoleView,
        listView,
      });

      it("nothing is asked of the network but the page's own files", async () => {
        await noteResources();
        const own = new Set(['/', ...pageFiles()]);
        const origins = servers.map((s) => s.origin);
        const ours = (url) => origins.some((origin) => url.startsWith(`${origin}/`));
        const fileUrl = `file://${pageDir}/`;
        const asked = [...askedBefore, ...b.requests, ...visited];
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
