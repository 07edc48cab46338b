// The console view as a person uses it (Playwright's page-object pattern):
// the selectors, reads and waits of the console, so that a case reads as
// what the person does there and sees. Made by page-driver.mjs for each
// engine's browser `b`, which it may launch again between cases, and by the
// benchmark, measure.mjs.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { firstPrompt, SCREEN_HEAD, SCREEN_TAIL, sha256 } from './settings.mjs';

// `b` is the browser the cases drive (browsers.mjs), `engine` its name.
export function consolePage(b, engine) {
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
  const waitForStatusText = (pattern, timeout) =>
    b.waitFor((p) => new RegExp(p).test(document.getElementById('status').textContent), pattern.source, timeout);
  const waitForPrompt = () =>
    b.waitFor(() => document.getElementById('status').textContent === 'Waiting for your answer.');
  // The console's view shown by its link, as a person goes to it.
  async function toConsole() {
    await b.click('#to-console');
    await b.waitFor(
      () => !document.getElementById('console-view').hidden && document.getElementById('list-view').hidden,
    );
  }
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
      // The folder is made with the browser's first download: until then
      // it holds nothing.
      const held = () => (existsSync(b.downloads) ? readdirSync(b.downloads).join(', ') : '') || 'nothing';
      for (const until = Date.now() + 60_000; !(existsSync(path) && statSync(path).size === inPage.size);) {
        if (Date.now() >= until) {
          assert.fail(`${path} is saved (the folder holds ${held()})`);
        }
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
  // Whether, at some moment while `steps` go on, the screen showed only the
  // live end of its tail: the note of bytes left out shown, and a tail of
  // fewer than `under` bytes that the run's last line (`last`) has not
  // reached yet. The whole tail, laid out a frame at a time once the run
  // has ended, shows that line first, so it is never taken for one.
  async function showsLiveTail(under, last, steps) {
    await b.evaluate(
      (limit, end) => {
        const note = document.getElementById('elided');
        const tail = document.getElementById('screen-tail');
        window.liveTailSeen = false;
        window.liveTailWatch = new MutationObserver(() => {
          const shown = tail.textContent;
          if (!note.hidden && shown !== '' && shown.length < limit && !shown.includes(end)) {
            window.liveTailSeen = true;
          }
        });
        window.liveTailWatch.observe(tail, { childList: true, subtree: true, characterData: true });
      },
      under,
      last,
    );
    await steps();
    return b.evaluate(() => {
      window.liveTailWatch.disconnect();
      return window.liveTailSeen;
    });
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
  // Until at most `most` workers are alive: those ended have let go.
  const waitForWorkers = (most, timeout = 10_000) =>
    b.waitFor(
      async (n) =>
        (await navigator.locks.query()).held.filter((lock) => lock.name.startsWith('cropcost-worker ')).length <= n,
      most,
      timeout,
    );
  // The page's next frame drawn, or where it is given none, the moment its
  // screen would be brought up to date without one (screen.js).
  const nextFrame = () =>
    b.evaluate(
      () =>
        new Promise((done) => {
          requestAnimationFrame(() => done());
          setTimeout(done, 250);
        }),
    );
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
  // `transcript` is its bytes (ASCII: a character a byte), or where it is
  // too long to hold, its first and last bytes and its length
  // (runNativeEnds), of which the longest line is that of those kept.
  async function checkLongScreen(transcript) {
    const { start, end, length } = Buffer.isBuffer(transcript)
      ? { start: transcript, end: transcript, length: transcript.length }
      : transcript;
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
    for (const bytes of new Set([start, end])) {
      for (let at = 0, lineEnd; at < bytes.length; at = lineEnd + 1) {
        lineEnd = bytes.indexOf(10, at);
        lineEnd = lineEnd < 0 ? bytes.length : lineEnd;
        longest = Math.max(longest, lineEnd + 1 - at);
      }
    }
    assert.ok(
      start.length >= shown.head.length && end.length > shown.tail.length,
      'the transcript kept holds the screen',
    );
    assert.ok(
      start.subarray(0, shown.head.length).toString('latin1') === shown.head,
      "the head is the transcript's start",
    );
    assert.ok(
      end.subarray(end.length - shown.tail.length).toString('latin1') === shown.tail,
      "the tail is the transcript's end",
    );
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
      assert.equal(end[end.length - shown.tail.length - 1], 10, 'the tail starts a line');
    }
    const left = length - shown.head.length - shown.tail.length;
    assert.match(shown.note, /^\[[\d,]+ bytes not shown here/, 'the note says what it leaves out');
    assert.equal(
      Number(shown.note.match(/[\d,]+/)[0].replaceAll(',', '')),
      left,
      'the bytes the note says are left out',
    );
    assert.ok(shown.noteSize > 0, 'the note is shown');
  }

  return {
    text,
    screen,
    status,
    disabled,
    waitForScreenEnd,
    waitForFinish,
    waitForStatusText,
    waitForPrompt,
    toConsole,
    newRun,
    answer,
    paste,
    save,
    focused,
    chooseInPage,
    showsLiveTail,
    visibleText,
    liveWorkers,
    workers,
    waitForWorkers,
    nextFrame,
    stored,
    listed,
    checkLongScreen,
  };
}
