// The console in every engine (page-driver.mjs): the dialogue typed, pasted
// and run from files against the native program's bytes, the screen's
// bounds, Save, and the console at a phone's width.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { memorySizes } from './browsers.mjs';
import {
  inEveryEngine,
  batch,
  endlessSeconds,
  fileCrops,
  firstPrompt,
  generate,
  native,
  pause,
  readmeSession,
  runNative,
  runNativeEnds,
  scratch,
  SCREEN_HEAD,
  SCREEN_TAIL,
  sha256,
  shots,
  steppedScreen,
  typedScreen,
} from './page-driver.mjs';

inEveryEngine(
  ({
    engine,
    b,
    server,
    visit,
    noteResources,
    fresh,
    it,
    consoleView: {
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
      liveWorkers,
      stored,
      listed,
      chooseInPage,
      checkLongScreen,
      showsLiveTail,
      nextFrame,
    },
  }) => {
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
      assert.ok(!(await disabled('#line')), 'the input is still open');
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
      await b.evaluate(() =>
        document
          .getElementById('line')
          .dispatchEvent(
            new KeyboardEvent('keydown', { key: 'в', code: 'KeyD', ctrlKey: true, bubbles: true, cancelable: true }),
          ),
      );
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
      await save(
        async () => {},
        async () => {
          await b.evaluate(() => document.getElementById('save').focus());
          await b.press('Enter');
        },
      );
      await waitForStatusText(/^Saved/);
      const after = await focused();
      assert.ok(after, "the keyboard fell to the page's body");
      // And goes on from there, back towards the screen.
      await b.press('Shift+Tab');
      assert.ok(await focused(), `Shift+Tab from ${after} leads to the page's body`);
    });

    it('a key typed once a run has ended starts nothing, and a decimal comma entered is said to stop the program', async () => {
      await newRun();
      await answer('1 12 7,5');
      assert.equal(await text('#line-note'), 'The program reads 7,5 as 7, then stops at the comma: type 7.5.');
      await b.press('Control+D');
      await waitForFinish();
      // The line went to the program as typed.
      const ended = await screen();
      assert.equal(ended, typedScreen('1 12 7,5\n'));
      // New run takes a key at once, in the key's own task: a run it started
      // would have cleared the screen by now.
      await b.type(' ');
      await b.press('Enter');
      assert.equal(await screen(), ended, 'a key typed after the run ended started a new run');
      assert.match(await status(), /^Finished/);
      assert.ok(await focused(), 'the keyboard is somewhere once the run has ended');
      await newRun();
      assert.equal(await text('#line-note'), '', 'a new run starts with no note');
    });

    it('two lines entered back to back are both run, in order', async () => {
      await newRun();
      // The second is entered while the first still runs.
      await b.evaluate(() => {
        const line = /** @type {HTMLInputElement} */ (document.getElementById('line'));
        for (const text of ['2 10 20', '3 a']) {
          line.value = text;
          /** @type {HTMLFormElement} */ (document.getElementById('entry')).requestSubmit();
        }
      });
      await b.waitFor(
        (e) => document.getElementById('screen').textContent === e,
        steppedScreen(['2 10 20\n', '3 a\n']).replace(/cost=.*\n$/, ''),
        10_000,
      );
      await b.press('Control+D');
      await waitForFinish();
      assert.equal(await screen(), typedScreen('2 10 20\n3 a\n'));
    });

    it('a half-typed answer is still there when the page is shown again from the back-forward cache', async (t) => {
      const s = await fresh();
      await waitForPrompt();
      await answer('2 10 20');
      await b.type('3 a');
      // Away to a page of another origin (one of this origin would want the
      // workers' locks, and the browser drops a page whose locks are wanted),
      // and back, marked to tell a page kept from one loaded anew.
      await b.evaluate(() => {
        window.leftOnce = true;
      });
      const away = await server();
      await visit(`${away.origin}/#console`);
      await waitForPrompt();
      await b.back();
      await b.waitFor((origin) => location.origin === origin && document.readyState === 'complete', s.origin, 30_000);
      if (!(await b.evaluate(() => window.leftOnce === true))) {
        t.diagnostic(`${engine} loaded the page anew rather than keeping it: nothing typed there is kept`);
        return;
      }
      // WebKit resets such a field in a task after the page is shown, which
      // sets nothing the page can see but the value it is to keep: the
      // field is read once that task has surely come.
      await pause(500);
      assert.equal(
        await b.evaluate(() => /** @type {HTMLInputElement} */ (document.getElementById('line')).value),
        '3 a',
        'the answer being typed',
      );
      await b.click('#line');
      await b.press('Enter');
      await b.press('Control+D');
      await waitForFinish();
      assert.equal(await screen(), typedScreen('2 10 20\n3 a\n'));
    });

    it('a line longer than the screen keeps is not lost: its end is shown, the rest counted', async () => {
      await newRun();
      // Not a number: the program reads no crops, and ends.
      const line = 'x'.repeat(SCREEN_TAIL + 50_000);
      await b.evaluate((t) => {
        /** @type {HTMLInputElement} */ (document.getElementById('line')).value = t;
      }, line);
      await b.press('Enter');
      await waitForFinish();
      await checkLongScreen(Buffer.from(steppedScreen([`${line}\n`]), 'latin1'));
    });

    it('a run that ends while the screen holds only the live end of its tail then shows its whole tail', async () => {
      // No crops in the file: the program reuses the last for each, and
      // writes a prompt for it, 2.4 GB over a second or more, past the head
      // and the tail many times, the screen shown the live end of the tail.
      const file = { name: 'live-tail.txt', head: '40000000 1 1\n', line: '', times: 0 };
      const live = await showsLiveTail(SCREEN_TAIL / 2, 'cost=', async () => {
        await chooseInPage([file]);
        await waitForFinish(file.name);
      });
      assert.ok(live, 'the screen showed only the live end of its tail while the run went on');
      await checkLongScreen(await runNativeEnds(file.head, SCREEN_HEAD + SCREEN_TAIL));
    });

    it("a pasted 10,000-crop batch gives the native program's output", async () => {
      await newRun();
      const input = batch(10_000);
      const output = runNative(input);
      const pasting = Date.now();
      await paste(input);
      await waitForFinish();
      console.log(`${engine}: 10,000 pasted crops: cost line on the screen after ${Date.now() - pasting} ms`);
      // As typed ahead at a terminal: the lines echoed, then what the program wrote.
      const shown = await screen();
      assert.ok(
        shown === firstPrompt + input + output.slice(firstPrompt.length),
        `the screen differs from the native program's transcript (${shown.length} and ${input.length + output.length} characters)`,
      );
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
      console.log(
        `${engine}: ${fileCrops.toLocaleString('en')} crops from a file: cost line after ` + `${seconds.toFixed(2)} s`,
      );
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
      assert.equal(saved.sha256, sha256(output.subarray(0, saved.size)), 'the saved transcript is the native output');
      await b.screenshot(join(shots, `million-${engine}.png`));
    });

    it('the screen is reached and scrolled by keyboard', async (t) => {
      // The region that scrolls: #screen or the nearest box around it that does.
      const region = () =>
        b.evaluate(() => {
          let box = document.getElementById('screen');
          while (box && !(box.scrollHeight > box.clientHeight && /auto|scroll/.test(getComputedStyle(box).overflowY))) {
            box = box.parentElement;
          }
          return (
            box && { id: box.id, tabIndex: box.tabIndex, top: box.scrollTop, end: box.scrollHeight - box.clientHeight }
          );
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
      while (presses < 3 && !(await b.evaluate(moved, long.id))) {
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

    it('Saves give their files back and the console runs on: twenty saves, and one New run interrupted', async (t) => {
      // MiniBrowser keeps a row for each download above the page: the cases
      // after this one get a window without them, the page loaded there anew.
      t.after(async () => {
        await noteResources();
        if (await b.clearDownloads()) {
          await waitForPrompt();
        }
      });
      const small = join(scratch, 'small.txt');
      writeFileSync(small, '2 10 20\n3 a\n2 b\n');
      const transcript = runNative('2 10 20\n3 a\n2 b\n');
      // Each Save a download the browser makes, with a file run before it.
      // From about the fourteenth download those rows leave the page no
      // height, and MiniBrowser gives it no frames: the runs finish all the same.
      const saves = 20;
      for (let i = 1; i <= saves; ++i) {
        const round = (error) => {
          throw new Error(`round ${i}: ${error.message}`, { cause: error });
        };
        await b.setFile('#open-file', small);
        await waitForFinish('small.txt').catch(round);
        assert.equal(await screen(), transcript, `the screen of run ${i}`);
        const saved = await save().catch(round);
        assert.equal(saved.sha256, sha256(Buffer.from(transcript, 'latin1')), `save ${i}`);
      }
      const files = await stored();
      if (files === null) {
        t.diagnostic(`${engine} gives the page no file storage: the transcripts were in memory`);
      } else {
        // The last one stays a while for its download; the others are gone.
        assert.ok(
          files.length <= 1,
          `${files.length} transcripts kept after ${saves} saves: ${listed(files)}; ` +
            `workers alive: ${await liveWorkers()}`,
        );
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
        const folder = await navigator.storage
          ?.getDirectory?.()
          .then((root) => root.getDirectoryHandle('cropcost-transcripts'))
          .catch(() => null);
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

    it('a screen past what it keeps goes on as lines are typed after it', async () => {
      await newRun();
      // 20,000 crops pasted for a count of 20,001: the program then waits for
      // the last, and the screen holds its first and last 400 KB.
      const lines = batch(20_000).split('\n');
      lines[0] = lines[0].replace(/^\d+/, '20001');
      const pasted = lines.join('\n');
      await paste(pasted);
      await waitForPrompt();
      await answer('3 a');
      await waitForFinish();
      await checkLongScreen(Buffer.from(steppedScreen([pasted, '3 a\n']), 'latin1'));
      assert.ok(
        (await screen()).endsWith(`3 a\n${runNative(`${pasted}3 a\n`).split('\n').at(-2)}\n`),
        'the line typed and the cost end the screen',
      );
    });

    it('a line is never cut inside a character', async () => {
      await newRun();
      // Longer than any block of the screen, each emoji two UTF-16 units
      // starting at an odd place: a cut at any even length splits one.
      const line = `x${'\u{1F600}'.repeat(10_000)}`;
      await b.evaluate((t) => {
        /** @type {HTMLInputElement} */ (document.getElementById('line')).value = t;
      }, line);
      await b.press('Enter');
      // The program reads no number there and ends.
      await waitForFinish();
      assert.equal(await screen(), typedScreen(`${line}\n`));
      const cut = await b.evaluate(() => {
        const walker = document.createTreeWalker(document.getElementById('screen'), NodeFilter.SHOW_TEXT);
        const cuts = [];
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          // SHOW_TEXT: every node is a Text.
          if (/^[\uDC00-\uDFFF]|[\uD800-\uDBFF]$/.test(/** @type {Text} */ (node).data)) {
            cuts.push(/** @type {Text} */ (node).data.length);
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

    it("an endless run keeps the page's screen and memory bounded, holds what is selected or scrolled to, and Save waits for the end", async () => {
      await newRun();
      await answer('2000000000 1 1');
      // The program then writes prompts for as long as it runs.
      await b.press('Control+D');
      await b.waitFor(() => document.getElementById('screen').textContent.length > 100_000);
      assert.ok(await disabled('#save'), 'Save is offered while the run goes on');
      const sample = async () => {
        const sizes = memorySizes(b.processes());
        const heap = b.can.cdp
          ? (await b.cdpSend('Performance.getMetrics')).metrics.find((metric) => metric.name === 'JSHeapUsedSize').value
          : null;
        return {
          total: sizes.reduce((sum, { bytes }) => sum + bytes, 0),
          largest: Math.max(...sizes.map(({ bytes }) => bytes)),
          heap,
        };
      };
      const mb = (bytes) => `${Math.round(bytes / 2 ** 20)} MB`;
      if (b.can.cdp) {
        await b.cdpSend('Performance.enable');
      }
      // The screen's text and its blocks, sampled: never more than its head
      // and tail hold.
      const size = () =>
        b.evaluate(() => ({
          characters: document.getElementById('screen').textContent.length,
          elements: document.getElementById('screen').querySelectorAll('*').length,
        }));
      const sizes = [];
      const watching = Date.now();
      // Watched as the run goes on, a second at a time: the time is what is tested.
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
        await nextFrame();
        count = await counted();
      }
      assert.equal(count.shown, count.written, `the note says ${count.note}`);
      assert.ok(
        most('characters') <= SCREEN_HEAD + SCREEN_TAIL + 200,
        `the screen held ${most('characters')} characters`,
      );
      assert.ok(
        most('elements') <= (2 * (SCREEN_HEAD + SCREEN_TAIL)) / 8192 + 20,
        `the screen held ${most('elements')} elements`,
      );
      const seconds = (Date.now() - watching) / 1000;
      const shown = await b.evaluate(() => document.getElementById('status').textContent);
      console.log(
        `${engine}: endless run, PSS of the browser's processes at 5 s and ${seconds.toFixed(0)} s: ` +
          `${mb(early.total)} and ${mb(late.total)}, the largest ${mb(early.largest)} and ${mb(late.largest)}` +
          (late.heap === null ? '' : `; the page's JS heap ${mb(early.heap)} and ${mb(late.heap)}`),
      );
      assert.match(shown, /Running/, 'the run is still going');
      assert.ok(
        late.total - early.total < 200 * 2 ** 20,
        `the browser grew ${mb(late.total - early.total)} in ${(seconds - 5).toFixed(1)} s`,
      );
      assert.ok(late.largest < 1024 * 2 ** 20, `a process of the browser holds ${mb(late.largest)}`);

      // Text selected at the live end stays selected, and the same text.
      const selected = await b.evaluate(() => {
        const blocks = document.querySelectorAll('#screen-tail .block');
        getSelection().selectAllChildren(blocks[blocks.length - 1]);
        return getSelection().toString();
      });
      assert.ok(selected.length > 0, 'text was selected');
      // Held while the run writes on: the time it is held is what is tested.
      await pause(1500);
      assert.equal(await b.evaluate(() => getSelection().toString()), selected, 'the selection while the run writes');
      await b.evaluate(() => getSelection().removeAllRanges());
      // Scrolled back, the view stays where it was; back at the end, it follows again.
      const view = () =>
        b.evaluate(() => {
          const box = document.getElementById('console');
          const { left, top } = box.getBoundingClientRect();
          const at = document.elementFromPoint(left + 20, top + 20);
          return { top: box.scrollTop, text: at?.textContent.slice(0, 500) };
        });
      await b.evaluate(() => {
        const box = document.getElementById('console');
        box.scrollTop = box.scrollHeight - box.clientHeight - 600;
      });
      // The scroll seen by the page, which it is before its next frame.
      await nextFrame();
      await nextFrame();
      const before = await view();
      // Held while the run writes on, as above.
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

    it("usable at a phone's width", async (t) => {
      await b.viewport(360, 740);
      let width = await b.evaluate(() => window.innerWidth);
      if (width > 360) {
        t.diagnostic(`${engine}'s window is no narrower than ${width} px: checked at that width`);
      }
      await newRun();
      const overflow = await b.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen`);
      // The answer field and every button of the console's.
      const controls = ['#line', '#end-input', '#new-run', 'label[for=open-file]', '#save'];
      for (const control of controls) {
        // Within the width, and what a tap at its middle reaches.
        const box = await b.evaluate((s) => {
          const element = document.querySelector(s);
          element.scrollIntoView({ block: 'center' });
          const { left, right, top, bottom } = element.getBoundingClientRect();
          const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
          return {
            left,
            right,
            width: window.innerWidth,
            height: bottom - top,
            hit: hit && (element.contains(hit) ? s : hit.outerHTML.slice(0, 80)),
          };
        }, control);
        assert.ok(box.left >= 0 && box.right <= box.width, `${control} is within the width`);
        assert.equal(box.hit, control, `a tap at the middle of ${control} reaches it`);
        if (control !== '#line') {
          assert.ok(
            box.height >= 48 && box.right - box.left >= 48,
            `${control} is ${box.right - box.left} by ${box.height} px, less than a thumb's 48`,
          );
        }
      }
      // More lines than the console shows at once.
      await answer('40 2 4');
      await paste('1 a\n'.repeat(39));
      await waitForPrompt();
      await b.screenshot(join(shots, `phone-${engine}.png`));

      // On its side (or with its keyboard up), typing: the answer field and
      // every button (End input, New run…) in view and what a tap there reaches.
      await b.viewport(640, 360);
      const height = await b.evaluate(() => window.innerHeight);
      if (height > 360) {
        t.diagnostic(`${engine}'s window is no shorter than ${height} px: checked at that height`);
      }
      await b.evaluate(() => window.scrollTo(0, 0));
      await b.click('#line');
      await b.screenshot(join(shots, `landscape-${engine}.png`));
      // The page is the screen's height: the console scrolls its own text.
      const heights = await b.evaluate(() => ({
        page: document.documentElement.scrollHeight,
        view: window.innerHeight,
      }));
      assert.ok(heights.page <= heights.view, `the page is ${heights.page} px high in a view of ${heights.view} px`);
      for (const control of controls) {
        const reach = await b.evaluate((s) => {
          const element = document.querySelector(s);
          const { left, right, top, bottom } = element.getBoundingClientRect();
          const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
          return {
            top,
            bottom,
            height: window.innerHeight,
            hit: hit && (element.contains(hit) ? s : hit.outerHTML.slice(0, 80)),
          };
        }, control);
        assert.ok(
          reach.top >= 0 && reach.bottom <= reach.height,
          `${control} is out of view (${Math.round(reach.top)} to ${Math.round(reach.bottom)} of ${reach.height} px)`,
        );
        assert.equal(reach.hit, control, `a tap at the middle of ${control} reaches it`);
      }
      await b.viewport(900, 700);
      width = await b.evaluate(() => window.innerWidth);
    });

    it('a transcript past the memory it may take is saved cut, named and said to be partial', async () => {
      // OPFS taken away, as where a browser has none, and the limit made
      // small: the same code as at 64 MiB.
      const limit = 100_000;
      const rewrite = {
        '/program/program-worker.js': (source) =>
          `Object.defineProperty(WorkerNavigator.prototype, 'storage', { get: () => undefined });\n${source}`,
        '/program/transcript.js': (source) => {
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
      assert.equal(saved.sha256, sha256(output.subarray(0, limit)), "the saved part is the output's start");
      assert.match(
        await status(),
        new RegExp(
          `^Saved the first 100,000 bytes of the transcript, of ${output.length.toLocaleString('en')} written: .*${limit} bytes`,
        ),
      );
      assert.match(
        await b.evaluate(() => document.getElementById('save').title),
        new RegExp(`at most the first ${limit} bytes`),
      );
    });
  },
);
