// What both views share, in every engine (page-driver.mjs): the program's
// workers and their life cycle, the page's load and its failures, offline
// use and updates through the service worker, the security policy, axe in
// both views, the manifest, and the page opened as a file.
import assert from 'node:assert/strict';
import { cpSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  inEveryEngine,
  entryScript,
  firstPrompt,
  pageDir,
  pause,
  runNative,
  scratch,
  typedScreen,
} from './page-driver.mjs';
import { nativeCost } from './list-page.mjs';

inEveryEngine(
  ({
    engine,
    b,
    server,
    visit,
    fresh,
    it,
    consoleView: {
      text,
      screen,
      status,
      disabled,
      waitForFinish,
      waitForStatusText,
      waitForPrompt,
      newRun,
      answer,
      paste,
      save,
      chooseInPage,
      visibleText,
      liveWorkers,
      workers,
      waitForWorkers,
    },
    listView,
  }) => {
    it('every worker the page keeps holds its lock, so that the lock count is the worker count', async () => {
      // The workers made from here on, less those ended.
      await b.evaluate(() => {
        window.madeWorkers = new Set();
        const Made = Worker;
        window.Worker = class Counted extends Made {
          /** @param {ConstructorParameters<typeof Worker>} args */
          constructor(...args) {
            super(...args);
            window.madeWorkers.add(this);
          }

          terminate() {
            window.madeWorkers.delete(this);
            super.terminate();
          }
        };
      });
      // A run without end stopped by New run, twice: each time the worker
      // running is ended and the spare taken, so that by the second every
      // worker alive was made here.
      await newRun();
      for (let k = 0; k < 2; ++k) {
        await answer('2000000000 1 1');
        await b.press('Control+D');
        await b.waitFor(() => document.getElementById('status').textContent.startsWith('Running'));
        await newRun();
      }
      await b
        .waitFor(
          async () => {
            const held = (await navigator.locks.query()).held.filter((lock) =>
              lock.name.startsWith('cropcost-worker '),
            ).length;
            return window.madeWorkers.size === 2 && held === 2;
          },
          null,
          15_000,
        )
        .catch(async (error) => {
          const counts = await b.evaluate(async () => ({
            made: window.madeWorkers.size,
            held: (await navigator.locks.query()).held.length,
          }));
          throw new Error(`${counts.made} workers alive, ${counts.held} locks held (${error.message})`);
        });
    });

    it('a file run the page has not read yet gives way to a newer run', async () => {
      // A file big enough that the page reads it in a later task than the choice.
      const big = { name: 'older.txt', head: '1000000 1 2\n', line: '5 a\n', times: 1_000_000 };
      const small = { name: 'newer.txt', head: '1 2 3\n', line: '4 b\n', times: 1 };
      // The worker given the older file ended: nothing of its run can come.
      const settle = () => waitForWorkers(2);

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
      // Where the screen shows the run's last line and the status does not
      // say it has ended yet (its done message come or on its way); where the
      // status says so; then at moments from the file's choice on, which
      // fall before, during and after its end.
      const moments = ['shown', 'finished', 0, 30, 60, 100, 150, 250, 400];
      for (const moment of moments) {
        await b.evaluate((at) => {
          const status = document.getElementById('status');
          const click = () => document.getElementById('new-run').click();
          if (at === 'shown') {
            const tail = document.getElementById('screen-tail');
            new MutationObserver((records, observer) => {
              if (tail.textContent.includes('cost=') && status.textContent.startsWith('Running')) {
                observer.disconnect();
                click();
              }
            }).observe(tail, { childList: true, characterData: true, subtree: true });
          } else if (at === 'finished') {
            new MutationObserver((records, observer) => {
              if (status.textContent.startsWith('Finished')) {
                observer.disconnect();
                click();
              }
            }).observe(status, { childList: true, characterData: true, subtree: true });
          } else {
            document
              .getElementById('open-file')
              .addEventListener('change', () => setTimeout(click, at), { once: true });
          }
        }, moment);
        await chooseInPage([big]);
        await b
          .waitFor(
            (p) =>
              document.getElementById('screen').textContent === p &&
              document.getElementById('status').textContent === 'Waiting for your answer.',
            firstPrompt,
            20_000,
          )
          .catch((error) => {
            throw new Error(`New run at ${moment}${typeof moment === 'number' ? ' ms' : ''}: no prompt`, {
              cause: error,
            });
          });
        const state = await b.evaluate(() => ({
          disabled: /** @type {HTMLInputElement} */ (document.getElementById('line')).disabled,
          focus: document.activeElement.id,
        }));
        assert.deepEqual(state, { disabled: false, focus: 'line' }, `New run at ${moment}: the answer field`);
        // The one that runs and the spare, no more, once an ended one has gone.
        await b
          .waitFor(
            async () =>
              (await navigator.locks.query()).held.filter((lock) => lock.name.startsWith('cropcost-worker ')).length <=
              2,
            null,
            10_000,
          )
          .catch(async (error) => {
            throw new Error(`New run at ${moment}: ${await workers()} workers alive`, { cause: error });
          });
        // Nothing of the run before can come once its worker has gone, nor
        // from a worker kept: the new dialogue's screen is its own.
        assert.equal(await screen(), firstPrompt, `New run at ${moment}: the screen`);
        assert.equal(await status(), 'Waiting for your answer.', `New run at ${moment}: the status`);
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
      await save(
        async () => {},
        () =>
          b.evaluate(() => {
            document.getElementById('save').click();
            document.getElementById('end-input').click();
          }),
      );
      await waitForStatusText(/^Saved/);
      const before = await liveWorkers();
      await newRun();
      assert.equal(await screen(), firstPrompt);
      // Of the two workers there were, the spare goes on and the stopped one has gone.
      await b
        .waitFor(
          (names) =>
            navigator.locks.query().then(({ held }) => held.filter((lock) => names.includes(lock.name)).length <= 1),
          before,
          10_000,
        )
        .catch(async (error) => {
          throw new Error(`workers alive: ${await liveWorkers()}, of ${before} before New run`, { cause: error });
        });
    });

    // The page in each theme, as the device asks for it: where the driver can
    // say so (Chromium), both; elsewhere the engine's own, which is light
    // here (checked), and dark as the page is with its light rules switched
    // off in its own style sheet, which is all that the dark theme is.
    async function theme(scheme, t) {
      if (b.can.colorScheme) {
        await b.colorScheme(scheme);
      } else {
        assert.ok(
          await b.evaluate(() => matchMedia('(prefers-color-scheme: light)').matches),
          `${engine} starts light`,
        );
        const switched = await b.evaluate((on) => {
          let rules = 0;
          for (const sheet of document.styleSheets) {
            for (const rule of sheet.cssRules) {
              if (
                rule instanceof CSSMediaRule &&
                /prefers-color-scheme:\s*light/.test(rule.conditionText ?? rule.media.mediaText)
              ) {
                rule.media.mediaText = on
                  ? '(prefers-color-scheme: light)'
                  : 'not all and (prefers-color-scheme: light)';
                rules += 1;
              }
            }
          }
          return rules;
        }, scheme === 'light');
        assert.ok(switched > 0, 'the style sheet has light rules');
        if (scheme === 'dark') {
          t.diagnostic(`${engine} cannot be told the device is dark: its light rules switched off instead`);
        }
      }
      // What a person sees: the page's background and text in that theme.
      const colours = await b.evaluate(() => {
        const probe = document.createElement('canvas').getContext('2d');
        const brightness = (colour) => {
          probe.fillStyle = colour;
          probe.fillRect(0, 0, 1, 1);
          const [r, g, blue] = probe.getImageData(0, 0, 1, 1).data;
          return (r + g + blue) / 765;
        };
        const body = getComputedStyle(document.body);
        return { background: brightness(body.backgroundColor), text: brightness(body.color) };
      });
      if (scheme === 'light') {
        assert.ok(colours.background > 0.9 && colours.text < 0.1, `the light theme: ${JSON.stringify(colours)}`);
      } else {
        assert.ok(colours.background < 0.2 && colours.text > 0.8, `the dark theme: ${JSON.stringify(colours)}`);
      }
    }

    it('axe finds nothing in either view in either theme: the console in a run, the list with a field that says why', async (t) => {
      const axe = readFileSync(fileURLToPath(import.meta.resolve('axe-core/axe.min.js')), 'utf8');
      const audit = async (view) => {
        if (!(await b.evaluate(() => typeof window.axe === 'object'))) {
          await b.script(axe);
        }
        for (const scheme of ['light', 'dark']) {
          await theme(scheme, t);
          const found = await b.evaluate(async () => {
            const result = await window.axe.run(document, { resultTypes: ['violations'] });
            return result.violations.map(
              ({ id, help, nodes }) =>
                `${id} (${help}): ${nodes.map((node) => `${node.target.join(' ')}${node.any?.[0]?.message ? ` (${node.any[0].message})` : ''}`).join(', ')}`,
            );
          });
          assert.deepEqual(found, [], `axe in the ${view}, ${scheme}`);
        }
        await theme('light', t);
      };
      await b.click('#to-console');
      await newRun();
      await answer('1 2 4');
      await audit('console');
      await listView.toList();
      // The list still first: its cost and explanation in, which move what
      // is below them (once, under load, Chromium found Clear with no box
      // to click just after the view was shown).
      await listView.waitForStill();
      // Each step seen done before the next, as a person sees it: Clear
      // brought into view clear of the cost bar (WebKit's driver may leave a
      // button it scrolls to under the bar), the list cleared, then the
      // keyboard in the new crop's size.
      await b.evaluate(() => document.getElementById('clear-list').scrollIntoView({ block: 'center' }));
      await b.click('#clear-list');
      await b.waitFor(() => document.getElementById('crops-count').textContent === 'No crops yet: add one.');
      await b.click('#add-crop');
      await b
        .waitFor(() => document.activeElement?.getAttribute('aria-label') === 'Size of crop 1')
        .catch(async (error) => {
          const on = await b.evaluate(
            () => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.tagName,
          );
          throw new Error(`Add a crop left the keyboard on ${on} (${error.message})`);
        });
      await b.type('5.5');
      await b.press('Tab');
      await b.type('b');
      await listView.waitForCostLine('the rain value pre').catch(async (error) => {
        throw new Error(
          `the cost line says "${await text('#list-cost')}", the count "${await text('#crops-count')}" (${error.message})`,
        );
      });
      await audit('list');
      await b.click('#to-console');
    });

    it('keeps a strict Content-Security-Policy, and nothing breaks it', async (t) => {
      const html = readFileSync(join(pageDir, 'index.html'), 'utf8');
      const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]+)">/.exec(html);
      assert.ok(meta, 'index.html has the policy in a meta element');
      const policy = new Map(
        meta[1]
          .split(';')
          .map((part) => part.trim().split(/\s+/))
          .map(([name, ...values]) => [name, values]),
      );
      assert.ok(["'self'", "'none'"].includes(policy.get('default-src')?.join(' ')), "default-src is 'self' or 'none'");
      for (const name of ['script-src', 'worker-src', 'style-src', 'default-src']) {
        for (const value of policy.get(name) ?? []) {
          assert.ok(
            !["'unsafe-inline'", "'unsafe-eval'", 'blob:', 'data:', '*'].includes(value),
            `${name} allows ${value}`,
          );
        }
      }
      assert.ok(policy.get('script-src')?.includes("'wasm-unsafe-eval'"), 'the program may be compiled');
      assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/, 'an inline script');
      assert.doesNotMatch(html, /<style|\sstyle=|\son[a-z]+=/, 'inline style or handler');

      // Violations seen from before the page's first script; WebKit's
      // WebDriver cannot run a script first, so there from the load on.
      const listen = () => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation', (event) =>
          window.violations.push(`${event.violatedDirective} ${event.blockedURI}`),
        );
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
      const ran = await b.evaluate(() => {
        const script = document.createElement('script');
        script.textContent = 'window.inlineRan = true;';
        // One the policy allowed would have run as it was inserted.
        document.head.append(script);
        return window.inlineRan === true;
      });
      assert.equal(ran, false, 'an inline script ran');
      await b.waitFor(() => window.violations.length > 0, null, 5_000);
      // Firefox reports the refusal as an error in the page too.
      await b.collectErrors();
      b.pageErrors.splice(0, Infinity, ...b.pageErrors.filter((message) => !/Content.Security.Policy/i.test(message)));
    });

    it('a file chosen while the program loads runs once it has loaded', async () => {
      const slow = await server({ hold: ['/cropcost.wasm'] });
      await visit(`${slow.origin}/#console`);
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
      const worker = '/program/program-worker.js';
      // Each says what failed and the server's answer, not what followed
      // from it (the page of a 404 compiled as the program, say).
      const named = (path) => `${path.slice(1).replace(/[.]/g, '[.]')} answered 404`;
      const faults = [
        { fail: '/cropcost.wasm', says: new RegExp(`could not be loaded: .*${named('/cropcost.wasm')}`, 'i') },
        { fail: entryScript(), says: new RegExp(`script did not load: ${named(entryScript())}`, 'i') },
        // Imported by the entry once the page is painted.
        { fail: '/start.js', says: new RegExp(`script did not load: ${named('/start.js')}`, 'i') },
        { fail: worker, says: new RegExp(`worker could not start: ${named(worker)}`, 'i') },
      ];
      for (const { fail, says } of faults) {
        await fresh({ fail: [fail] });
        await b
          .waitFor((p) => new RegExp(p, 'i').test(document.body.innerText), says.source, 15_000)
          .catch((error) => {
            throw new Error(`${fail} missing: the page does not say ${says}`, { cause: error });
          });
        const shown = await visibleText();
        assert.doesNotMatch(shown, /as a file|file:\/\//i, `${fail} missing: the page says it was opened as a file`);
        if (fail !== worker) {
          assert.ok(
            (await disabled('#new-run')) && (await disabled('#open-file')),
            `${fail} missing: controls that do nothing are offered`,
          );
        }
        assert.doesNotMatch(await status(), /^Running/, `${fail} missing: the page says it runs`);
        // Firefox reports the failed load as an error in the page too.
        await b.collectErrors();
        b.pageErrors.splice(0, Infinity, ...b.pageErrors.filter((message) => !message.includes(fail)));
      }
    });

    it("a first visit at the list fetches the console's worker only once the console is shown", async () => {
      // No service worker takes over, and the spares' wait has no end: the
      // console behind the list starts nothing until it is shown.
      const later = 'const SPARE_LATEST = 3_000;';
      const s = await fresh(
        {
          hold: ['/service-worker.js'],
          rewrite: {
            '/program/program-workers.js': (source) => {
              assert.ok(source.includes(later), 'program-workers.js waits for its spares as the test expects');
              return source.replace(later, 'const SPARE_LATEST = 1e9;');
            },
          },
        },
        'list',
      );
      await listView.waitForCostLine(/^cost=-?\d+$/);
      const workerScripts = () => s.served.filter((path) => path === '/program/program-worker.js').length;
      assert.equal(workerScripts(), 1, "the worker's script asked for by the list alone");
      assert.equal(await screen(), '', 'the console behind the list has started no run');
      await b.click('#to-console');
      await waitForPrompt();
      assert.equal(await screen(), firstPrompt, "the console's first run, once it is shown");
      assert.equal(workerScripts(), 2, "the worker's script asked for again by the console");
      s.release();
    });

    it('shows the view its address names before its script runs: the list, or the console at #console', async () => {
      // The page's modules held back: what is on screen is its HTML and
      // style sheet alone, as a slow phone paints it first.
      const held = await server({ hold: ['/start.js'] });
      for (const [address, view, other] of [
        ['', 'list', 'console'],
        ['#list', 'list', 'console'],
        ['#console', 'console', 'list'],
      ]) {
        await visit(`${held.origin}/${address}`);
        const shown = (name) => getComputedStyle(document.getElementById(`${name}-view`)).display !== 'none';
        await b.waitFor(shown, view);
        assert.equal(await b.evaluate(shown, other), false, `${address || 'no view named'}: the ${other} is shown too`);
        // Neither started, nor given up as not loading (which shows the console).
        assert.deepEqual(
          await b.evaluate(() => Object.keys(document.documentElement.dataset)),
          [],
          `${address || 'no view named'}: the page had started, or had given up`,
        );
      }
      held.release();
    });

    it('a worker that is not ready in time is said to have failed, and ended: New run leaves none behind', async () => {
      // The first workers' start (their storage's) held until 12 s after
      // they asked for their script, past the page's limit of 10 s; the
      // workers New run starts later are not held.
      const hold = 'navigator.locks?.request(WORKER_LOCK + owner, () => new Promise(() => {})).catch(() => {});';
      const late = await fresh({
        rewrite: {
          '/program/transcript.js': (source) => {
            assert.ok(source.includes(hold), 'transcript.js takes its lock as the test expects');
            return source.replace(
              hold,
              `${hold}\n  await new Promise((done) => setTimeout(done, ${Date.now() + 12_000} - Date.now()));` +
                "\n  navigator.locks.request('cropcost-late ' + owner, () => new Promise(() => {}));",
            );
          },
        },
      });
      await b.waitFor(
        () => /worker could not start: it did not answer within/.test(document.getElementById('status').textContent),
        null,
        30_000,
      );
      // The spare has started too, late: past the hold, it holds a lock of
      // its own.
      await b.waitFor(
        async () => (await navigator.locks.query()).held.some((lock) => lock.name.startsWith('cropcost-late ')),
        null,
        15_000,
      );
      await b.click('#new-run');
      await waitForPrompt();
      // The one that runs and the new spare (which may not hold its lock
      // yet), no more: a spare left running would make three.
      const alive = await liveWorkers();
      assert.ok(alive.length <= 2, `workers alive: ${alive}`);
      await late.close();
    });

    it('the list goes on with the next worker when its own fails: its cost without an edit, and the failure no longer said', async () => {
      const cost = nativeCost('1 10 20\n3 a\n');
      await fresh();
      await waitForPrompt();
      await listView.typeList({ pre: '10', prepre: '20', crops: [[3, 'a']] });
      await listView.waitForCost(cost);
      // Opened again at the console, whose worker and spare are then made.
      await b.click('#to-console');
      await b.reload();
      await waitForPrompt();
      await b.waitFor(
        async () =>
          (await navigator.locks.query()).held.filter((lock) => lock.name.startsWith('cropcost-worker ')).length === 2,
        null,
        15_000,
      );
      // The next worker made, the list's own, is of a file of the page that
      // is no script (a missing one would be asked of the server past the
      // page's files); every status the list shows is noted.
      await b.evaluate(() => {
        const status = document.getElementById('list-status');
        window.listStatuses = [];
        new MutationObserver(() => window.listStatuses.push(status.textContent)).observe(status, {
          childList: true,
          characterData: true,
          subtree: true,
        });
        const Real = window.Worker;
        window.Worker = class extends Real {
          constructor(url, options) {
            window.Worker = Real;
            super(new URL('cropcost.css', document.baseURI), options);
          }
        };
      });
      await listView.toList();
      await listView.waitForCost(cost);
      assert.equal(await text('#list-status'), '', 'the failure is still said');
      assert.ok(
        await b.evaluate(() => document.querySelector('#tariff-chart polyline') !== null),
        'the chart is drawn',
      );
      const said = await b.evaluate(() => window.listStatuses);
      assert.ok(
        said.some((shown) => /^The page's worker failed: /.test(shown)),
        `the list's worker did not fail: ${JSON.stringify(said)}`,
      );
      // Firefox reports the failed load as an error in the page too.
      await b.collectErrors();
      b.pageErrors.splice(0, Infinity, ...b.pageErrors.filter((message) => !message.includes('cropcost.css')));
    });

    it('a new release is offered, taken at once, and leaves one cache of its own files', async () => {
      // Release B: another index.html, and so another service worker, on
      // the same host. The host lets browsers keep its files an hour, as
      // many do: B's files must come from the host, not from that cache.
      const releaseB = join(scratch, 'release-b');
      cpSync(pageDir, releaseB, { recursive: true });
      const html = readFileSync(join(pageDir, 'index.html'), 'utf8');
      writeFileSync(
        join(releaseB, 'index.html'),
        html.replace('<meta charset="utf-8">', '<meta charset="utf-8">\n<meta name="release" content="B">'),
      );
      const workerB = readFileSync(join(pageDir, 'service-worker.js'), 'utf8').replace(
        /const VERSION = '([^']*)'/,
        "const VERSION = '$1b'",
      );
      writeFileSync(join(releaseB, 'service-worker.js'), workerB);
      const host = await fresh({ headers: { 'cache-control': 'max-age=3600' } });
      await waitForPrompt();
      await b.waitFor(() => navigator.serviceWorker?.controller != null, null, 15_000);
      // The first visit's service worker in charge, and none installing or
      // waiting, which is when an update would be offered.
      await b.waitFor(
        async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          return registration?.active?.state === 'activated' && !registration.installing && !registration.waiting;
        },
        null,
        15_000,
      );
      assert.ok(await b.evaluate(() => document.getElementById('update').hidden), 'a first visit offers an update');

      host.serveFrom(releaseB);
      await b.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await b.waitFor(() => !document.getElementById('update').hidden, null, 20_000);
      assert.match((await text('#update')).replace(/\s+/g, ' '), /A new version of this page is ready/);
      await b.click('#use-update');
      // The page reloads: asked again until the new one answers.
      for (const until = Date.now() + 20_000; ;) {
        const release = await b
          .evaluate(
            () => /** @type {HTMLMetaElement | null} */ (document.querySelector('meta[name=release]'))?.content ?? 'A',
          )
          .catch(() => null);
        if (release === 'B') {
          break;
        }
        assert.ok(Date.now() < until, 'the page did not reload as release B');
        await pause(100);
      }
      await waitForPrompt();
      const caches = await b.evaluate(async () => {
        const names = (await caches.keys()).filter((name) => name.startsWith('cropcost-'));
        const files = await Promise.all(
          names.map(async (name) => (await caches.open(name)).match('index.html').then((r) => r.text())),
        );
        return { names, files };
      });
      assert.equal(caches.names.length, 1, `caches left: ${caches.names}`);
      assert.equal(
        caches.files[0],
        readFileSync(join(releaseB, 'index.html'), 'utf8'),
        "the cache holds B's index.html",
      );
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
      await listView.typeList({ pre: '10', prepre: '20', crops: [[3, 'a']] });
      await listView.waitForCost(nativeCost('1 10 20\n3 a\n'));
      // Opened again at the list, still with no network: its cost, and no
      // word of a worker that failed.
      await b.reload();
      await listView.toList();
      await listView.waitForCost(nativeCost('1 10 20\n3 a\n'));
      assert.equal(await text('#list-status'), '');
      // Both views started their worker and spare at once, and every one of
      // them runs: a spare that did not load would fail the next New run or
      // file. (WebKit once loaded all but the first without the service
      // worker, and so their modules from the network.)
      await b
        .waitFor(
          async () =>
            (await navigator.locks.query()).held.filter((lock) => lock.name.startsWith('cropcost-worker ')).length ===
            4,
          null,
          15_000,
        )
        .catch(async (error) => {
          throw new Error(`offline at #list, ${await workers()} of the 4 workers run`, { cause: error });
        });
      await b.click('#to-console');
      await newRun();
      await answer('1 10 20');
      await answer('3 a');
      await waitForFinish();
      assert.equal(await screen(), typedScreen('1 10 20\n3 a\n'));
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
        assert.deepEqual(
          [png.readUInt32BE(16), png.readUInt32BE(20)],
          [size, size],
          `${icon.src} is ${size} px square`,
        );
      }
      if (!b.can.cdp) {
        t.diagnostic(`${engine} has no installability check a test can ask: the manifest and icons checked alone`);
        return;
      }
      await fresh();
      await waitForPrompt();
      await b.waitFor(() => navigator.serviceWorker?.controller != null, null, 15_000);
      const { installabilityErrors } = await b.cdpSend('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], "Chromium's installability errors");
    });

    it('hands the installed app text files: the manifest served has a file handler and a share target, inside its scope', async () => {
      await fresh();
      const { url, manifest } = await b.evaluate(async () => {
        const answer = await fetch(/** @type {HTMLLinkElement} */ (document.querySelector('link[rel=manifest]')).href);
        return { url: answer.url, manifest: await answer.json() };
      });
      const scope = new URL(manifest.scope ?? '.', url).href;
      const inScope = (action) => new URL(action, url).href.startsWith(scope);
      const takesText = (accept) => accept.includes('text/plain') && accept.includes('.txt');
      const handlers = manifest.file_handlers ?? [];
      assert.equal(handlers.length, 1, 'one file handler');
      const [handler] = handlers;
      assert.ok(inScope(handler.action), `the file handler's action ${handler.action} is inside the scope ${scope}`);
      assert.equal(new URL(handler.action, url).hash, '#list', 'files open in the list');
      assert.deepEqual(handler.accept, { 'text/plain': ['.txt'] }, 'it opens .txt files of text/plain');
      const target = manifest.share_target;
      assert.ok(target, 'a share target');
      assert.ok(inScope(target.action), `the share target's action ${target.action} is inside the scope ${scope}`);
      assert.deepEqual([target.method, target.enctype], ['POST', 'multipart/form-data'], 'a form of files, POSTed');
      assert.deepEqual(
        [typeof target.params.title, typeof target.params.text],
        ['string', 'string'],
        'a title and a text',
      );
      assert.equal(target.params.files?.length, 1, 'one field of files');
      assert.ok(
        target.params.files[0].name && takesText(target.params.files[0].accept),
        'it takes text/plain and .txt files',
      );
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
      await b.waitFor(
        () => {
          const shown = document.body.innerText;
          return /serve/i.test(shown) && /HTTP/.test(shown);
        },
        null,
        10_000,
      );
      assert.match(await status(), /Loading/);
    });
  },
);
