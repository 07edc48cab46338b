// What of a dialogue the worker sends to the console's screen
// (screen-feed.js), without a browser: the page's side is modelled as
// screen.js keeps it (a head that grows, a tail replaced or added to, the
// count of bytes left out between). Whatever the writes, the screen's bytes
// and the count left out add up to the whole, each part holds whole UTF-8
// characters, and the tail is whole lines wherever the lines allow.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { HEAD_LIMIT, ScreenFeed, TAIL_LIMIT } from '../program/screen-feed.js';

// The page's screen, as the feed's messages leave it.
function screen() {
  const shown = { head: [], tail: Buffer.alloc(0), elided: 0 };
  const feed = new ScreenFeed((message) => {
    if (message.head) {
      shown.head.push(Buffer.from(message.head));
    }
    if (message.tail) {
      shown.tail = message.reset ? Buffer.from(message.tail) : Buffer.concat([shown.tail, message.tail]);
      shown.elided = message.elided;
    }
  });
  return { feed, shown };
}

// `writes` (strings, or Buffers) through the feed, then what
// the screen shows once the run has ended.
function fed(writes) {
  const { feed, shown } = screen();
  for (const write of writes) {
    feed.add(typeof write === 'string' ? Buffer.from(write) : write);
  }
  feed.flush();
  return { head: Buffer.concat(shown.head), tail: shown.tail, elided: shown.elided };
}

const whole = new TextDecoder('utf-8', { fatal: true });
const pieces = (bytes, size) =>
  Array.from({ length: Math.ceil(bytes.length / size) }, (_, k) => bytes.subarray(k * size, (k + 1) * size));

test('the screen adds up to the whole, in whole characters and, where it can, whole lines', async (t) => {
  const prompt = 'enter size and kind (a=apple,b=banana) of crop no. 1\n';
  // Its tail's first byte, counted from the end, falls inside a character.
  const long = Buffer.from(`x${'\u{1F600}'.repeat(TAIL_LIMIT / 4 + 20_000)}yz`);
  const euros = Buffer.from('\u20ac'.repeat(400_000));
  const lines = prompt.repeat(Math.ceil((HEAD_LIMIT + 2 * TAIL_LIMIT) / prompt.length));
  for (const [name, writes, lineEnds] of /** @type {[string, (string | Buffer)[], boolean][]} */ ([
    ['a line of four-byte characters longer than the tail, with no line end, in one write', [prompt, long], false],
    // Writes end at whole characters, as the text entered and the
    // program's own (ASCII) output do.
    ['three-byte characters with no line end, in many writes', [prompt, ...pieces(euros, 3 * 1367)], false],
    ['lines past the head and the tail, then a line typed after them', [lines, 'a line typed after\n', prompt], true],
    [
      'a long line of four-byte characters, then lines after it',
      [prompt, long, Buffer.from('\n'), prompt, prompt],
      true,
    ],
  ])) {
    await t.test(name, () => {
      const all = Buffer.concat(writes.map((write) => (typeof write === 'string' ? Buffer.from(write) : write)));
      const { head, tail, elided } = fed(writes);
      assert.ok(
        head.length <= HEAD_LIMIT && tail.length <= TAIL_LIMIT,
        `head ${head.length}, tail ${tail.length} bytes`,
      );
      assert.equal(
        head.length + elided + tail.length,
        all.length,
        'the head, the bytes left out and the tail are the whole',
      );
      assert.ok(all.subarray(0, head.length).equals(head), 'the head is the start');
      assert.ok(all.subarray(all.length - tail.length).equals(tail), 'the tail is the end');
      assert.doesNotThrow(() => whole.decode(head), 'the head is whole characters');
      assert.doesNotThrow(() => whole.decode(tail), 'the tail is whole characters');
      if (lineEnds) {
        assert.equal(all[all.length - tail.length - 1], 10, 'the tail starts a line');
      } else {
        // No line end to start at: as much of the end as the tail holds.
        assert.ok(tail.length > TAIL_LIMIT - 4, `the tail holds ${tail.length} bytes`);
      }
    });
  }
});
