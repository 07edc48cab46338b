// The crop list at a phone's width in every engine (page-driver.mjs):
// targets a thumb can tap, number pads, no zoom on focus, and the cost bar
// and row buttons in view above the field typed in, with the keyboard up
// or not.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { inEveryEngine, pause, scratch, shots } from './page-driver.mjs';
import { costOf, listText } from './list-page.mjs';
import { COMPACT_HEIGHT } from '../list/cost-bar.js';

inEveryEngine(({ engine, b, it, listView }) => {
  it("the crop list at a phone's width: by touch, with a number pad for numbers and no zoom", async () => {
    await listView.toList();
    await listView.clear();
    await b.click('#add-crop');
    await b.viewport(360, 740);
    const overflow = await b.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen`);
    // One crop: Go to crop is of no use, and not shown.
    assert.equal(await listView.isOffered('#go-to-crop'), false, 'Go to crop beside a list of one crop');
    // Within the width, reached by a tap at its middle, 48 px each way; a
    // field's text at 16 px, a number's field with a number pad.
    const reachable = async (control) => {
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
          font: parseFloat(getComputedStyle(element).fontSize),
          mode: element.getAttribute('inputmode'),
          field: element.tagName === 'INPUT',
          hit: hit && (element.contains(hit) ? s : hit.outerHTML.slice(0, 80)),
        };
      }, control);
      assert.ok(box.left >= 0 && box.right <= box.width, `${control} is within the width`);
      assert.equal(box.hit, control, `a tap at the middle of ${control} reaches it`);
      assert.ok(
        box.height >= 48 && box.right - box.left >= 48,
        `${control} is ${box.right - box.left} by ${box.height} px, less than a thumb's 48`,
      );
      if (box.field) {
        assert.ok(box.font >= 16, `${control}'s text is ${box.font} px: a phone zooms in on focus`);
      }
      if (/pre|size|go-to/.test(control)) {
        assert.ok(['numeric', 'decimal'].includes(box.mode), `${control} asks for a number pad`);
      }
    };
    for (const control of [
      '#to-list',
      '#to-console',
      '#pre',
      '#prepre',
      listView.row(0, 'size'),
      listView.row(0, 'choice[data-kind="a"]'),
      listView.row(0, 'choice[data-kind="b"]'),
      listView.row(0, 'kind'),
      '#add-crop',
      '#duplicate-crop',
      '#move-up',
      '#move-down',
      '#remove-crop',
      '#download-input',
      '#share-list',
      'label[for=open-list]',
      '#clear-list',
    ]) {
      await reachable(control);
    }
    // Three crops fit the box upright; turned, the box holds two, and Go
    // to crop comes, to go once the phone is upright again.
    await listView.focusField(listView.row(0, 'size'));
    for (let n = 0; n < 2; ++n) {
      await b.click('#duplicate-crop');
    }
    await listView.waitForCount(3);
    assert.equal(await listView.isOffered('#go-to-crop'), false, 'Go to crop beside three crops, upright');
    await b.viewport(740, 360);
    await listView.waitForOffered('#go-to-crop', true, 'Go to crop once the phone is turned');
    await b.viewport(360, 740);
    await listView.waitForOffered('#go-to-crop', false, 'Go to crop once the phone is upright again');
    // A list longer than its box: Go to crop, within reach too.
    for (let n = 0; n < 6; ++n) {
      await b.click('#duplicate-crop');
    }
    await listView.waitForCount(9);
    for (const control of ['#go-to-crop', '#go-crop']) {
      await reachable(control);
    }
    // Every field of both views at 16 px or more, the console's answer line
    // (whose screen's text is smaller at this width) and the file inputs too.
    const fonts = await b.evaluate(() =>
      Object.fromEntries(
        [...document.querySelectorAll('input')].map((input) => [
          input.id || input.getAttribute('aria-label'),
          parseFloat(getComputedStyle(input).fontSize),
        ]),
      ),
    );
    for (const field of ['line', 'pre', 'prepre', 'open-file', 'open-list', 'Size of crop 1', 'Kind of crop 1']) {
      assert.ok(field in fonts, `${field} is measured: ${Object.keys(fonts)}`);
    }
    assert.deepEqual(
      Object.entries(fonts).filter(([, font]) => font < 16),
      [],
      'fields whose text is under 16 px',
    );
    await b.screenshot(join(shots, `list-phone-${engine}.png`));
    await b.viewport(900, 700);
    await b.click('#to-console');
  });

  // The cost bar and the row buttons as a phone shows them: the field
  // holding the keyboard (the crop of `at`) in view and not under the bar,
  // the bar and its cost inside the visual viewport, and each row button in
  // it, 48 px each way and what a tap at its middle reaches. Waited for,
  // a frame or two, as the page moves them after a focus.
  async function barInReach(at, when) {
    const seen = () =>
      b.evaluate(() => {
        const box = (element) => {
          const { left, right, top, bottom } = element.getBoundingClientRect();
          return { left, right, top, bottom };
        };
        const { offsetTop, height } = window.visualViewport;
        const field = document.activeElement;
        return {
          view: { top: offsetTop, bottom: offsetTop + height, width: window.visualViewport.width },
          width: document.documentElement.clientWidth,
          focused: field?.getAttribute('aria-label') ?? field?.id,
          field: box(field),
          bar: box(document.getElementById('cost-bar')),
          cost: box(document.getElementById('list-cost')),
          // Undo too, where its line is shown: not while the keyboard is up.
          buttons: [
            '#add-crop',
            '#duplicate-crop',
            '#move-up',
            '#move-down',
            '#remove-crop',
            ...(document.getElementById('undo-list').offsetParent ? ['#undo-list'] : []),
          ].map((s) => {
            const element = document.querySelector(s);
            const at = box(element);
            const hit = document.elementFromPoint((at.left + at.right) / 2, (at.top + at.bottom) / 2);
            return { s, ...at, hit: hit && (element.contains(hit) ? s : hit.outerHTML.slice(0, 80)) };
          }),
        };
      });
    const problems = (shown) => {
      const { view, bar, field, cost } = shown;
      const inside = (r) => r.top >= view.top - 0.5 && r.bottom <= view.bottom + 0.5;
      return [
        !inside(bar) &&
          `the bar (${bar.top} to ${bar.bottom}) is not inside the visual viewport (${view.top} to ${view.bottom})`,
        !inside(cost) && `the cost (${cost.top} to ${cost.bottom}) is not inside the visual viewport`,
        // With the keyboard up (a short view) the bar leaves most of it to
        // the list: at most a quarter of its height on a phone held
        // upright, whose view is then about as wide as tall (360x350), two
        // fifths on its side, far wider than tall (640x170).
        ...(() => {
          const tall = view.bottom - view.top;
          const share = view.width < 1.5 * tall ? 1 / 4 : 2 / 5;
          const high = bar.bottom - bar.top;
          return [
            tall <= COMPACT_HEIGHT &&
              high > tall * share &&
              `the bar is ${high} px tall of the ${tall} px in view, more than ${share}`,
          ];
        })(),
        shown.focused !== at && `the keyboard is on ${shown.focused}, not ${at}`,
        // Within a pixel: zoomed twice, Chromium's own panning of the
        // visual viewport once left a field 0.56 px (a device pixel) over
        // its top edge.
        (field.bottom > bar.top + 1 || field.top < view.top - 1) &&
          `${at} (${field.top} to ${field.bottom}) is hidden by the bar (from ${bar.top}) or the view's edge`,
        ...shown.buttons.flatMap((button) => [
          !inside(button) && `${button.s} is out of view`,
          (button.left < 0 || button.right > shown.width) && `${button.s} is not within the width`,
          (button.bottom - button.top < 48 || button.right - button.left < 48) &&
            `${button.s} is ${button.right - button.left} by ${button.bottom - button.top} px`,
          button.hit !== button.s && `a tap at the middle of ${button.s} reaches ${button.hit}`,
        ]),
      ].filter(Boolean);
    };
    let shown;
    // Looked at every 50 ms until the page shows them so, for 3 s at most.
    for (const until = Date.now() + 3_000; problems((shown = await seen())).length > 0 && Date.now() < until;) {
      await pause(50);
    }
    assert.deepEqual(
      problems(shown),
      [],
      `${when}: ${JSON.stringify({ view: shown.view, bar: shown.bar, field: shown.field })}`,
    );
    return shown.buttons.map((button) => button.s);
  }

  it('the crop list on a phone: the cost bar and the row buttons in view above the field being typed in, the keyboard up or not', async (t) => {
    // The height asked for, not what the earlier cases' downloads left.
    await b.clearDownloads();
    await listView.toList();
    // The page loaded anew: its program answering (the chart drawn) before
    // a file is opened, as a file opened before then is to be opened again.
    await b.waitFor(() => document.querySelector('#tariff-chart .curve') !== null, null, 30_000);
    const list = { pre: '1', prepre: '2', crops: Array.from({ length: 40 }, (_, i) => [i * 3 - 50, 'abc'[i % 3]]) };
    const path = join(scratch, 'forty.txt');
    writeFileSync(path, listText(list));
    await listView.openFile(path);
    await listView.waitForCost(costOf(list));
    // Where the engine can (Chromium's pinch zoom), a visual viewport
    // smaller than the layout viewport, as iOS Safari's is with its
    // keyboard laid over the page: half the 360x640 phone's height.
    const sizes = [[360, 640], [360, 300], [640, 360], ...(b.can.cdp ? [[360, 640, 2]] : [])];
    for (const [width, height, zoom = 1] of sizes) {
      // The keyboard out of the list first, or the page would bring the
      // last crop's field back into view as the view's size changes.
      await b.evaluate(() => /** @type {HTMLElement | null} */ (document.activeElement)?.blur());
      await b.viewport(width, height);
      const shown = await b.evaluate(() => [window.innerWidth, window.innerHeight]);
      if (shown[0] !== width || shown[1] !== height) {
        t.diagnostic(
          `${engine}'s window is ${shown.join('x')} px when asked for ${width}x${height}: checked at that size`,
        );
      }
      const size = `${width}x${height}${zoom > 1 ? ` zoomed ${zoom} times (a visual viewport of ${height / zoom} px)` : ''}`;
      await b.evaluate(() => window.scrollTo(0, 0));
      if (zoom > 1) {
        // Zoomed first, and the field then focused as a tap would, which
        // the driver's clicks do not make in a zoomed page.
        await b.cdpSend('Emulation.setPageScaleFactor', { pageScaleFactor: zoom });
        await b.waitFor((z) => window.visualViewport.scale === z, zoom);
        await listView.reach(0);
        await b.evaluate((s) => document.querySelector(s).focus(), listView.row(0, 'size'));
      } else {
        await listView.focusField(listView.row(0, 'size'));
      }
      try {
        // Crops 1, 20 and 40 reached by the keyboard, as a person goes down
        // the list: each field must come out from under the bar.
        const reached = await barInReach('Size of crop 1', `${size}, crop 1`);
        // The file opened is a change: its Undo, in the bar, on a phone
        // held upright with no keyboard (a viewport taller than the compact
        // bar's).
        if (height / zoom > COMPACT_HEIGHT) {
          assert.ok(reached.includes('#undo-list'), `${size}: Undo is in the bar, in reach`);
        }
        for (const [from, to] of [
          [1, 20],
          [20, 40],
        ]) {
          for (let k = from; k < to; ++k) {
            await b.press('ArrowDown');
          }
          await barInReach(`Size of crop ${to}`, `${size}, crop ${to}`);
        }
        // Waiting for a field: its size emptied, the longer line.
        await b.press('End');
        for (let k = String(list.crops[39][0]).length; k > 0; --k) {
          await b.press('Backspace');
        }
        await listView.waitForCostLine("crop 40's size");
        await barInReach('Size of crop 40', `${size}, crop 40 empty`);
        await b.type(String(list.crops[39][0]));
        await listView.waitForCost(costOf(list));
      } finally {
        if (zoom > 1) {
          await b.cdpSend('Emulation.setPageScaleFactor', { pageScaleFactor: 1 });
        }
      }
      await b.screenshot(join(shots, `list-bar-${width}x${height}x${zoom}-${engine}.png`));
    }
    await b.viewport(900, 700);
    await listView.clear();
  });
});
