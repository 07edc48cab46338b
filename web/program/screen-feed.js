// What of a dialogue's bytes reaches the page's screen, chosen in the worker
// so that the page's thread handles a bounded amount whatever the program
// writes: the first HEAD_LIMIT bytes, then the last TAIL_LIMIT bytes, both
// ending and starting at whole lines (a line longer than the tail is cut at
// a character's first byte). What falls between is left out and counted. It
// is sent to the page at most every POST_EVERY ms during a run; there, where
// the tail moves on faster than the page could lay it out, only its last
// LIVE_TAIL bytes, as much as a screen shows and more: the whole tail
// follows when the run ends.
import { MESSAGE } from './protocol.js';

export const HEAD_LIMIT = 400_000;
export const TAIL_LIMIT = 400_000;
const LIVE_TAIL = 32_768;
const POST_EVERY = 50;

export class ScreenFeed {
  // `post(message, transfer)` sends to the page.
  constructor(post) {
    this.post = post;
    this.headRoom = HEAD_LIMIT;
    this.headOpen = true;
    this.head = [];
    // The tail, ring[start, end), in one buffer, moved to its front when it
    // reaches the buffer's end, so that the program's writes allocate
    // nothing. Offsets in the tail as a whole are `base` plus the ring's; the
    // page holds [pageFrom, pageTo) of it. `elided` counts the bytes left
    // out before the ring's start.
    this.ring = new Uint8Array(2 * TAIL_LIMIT);
    this.base = 0;
    this.start = 0;
    this.end = 0;
    this.pageFrom = 0;
    this.pageTo = 0;
    this.elided = 0;
    this.postedAt = performance.now();
  }

  // `bytes` may be a view of the program's memory: what is kept is copied.
  add(bytes) {
    if (this.headOpen) {
      if (bytes.length <= this.headRoom) {
        this.head.push(bytes.slice());
        this.headRoom -= bytes.length;
      } else {
        const cut = bytes.subarray(0, this.headRoom).lastIndexOf(10) + 1;
        if (cut > 0) {
          this.head.push(bytes.slice(0, cut));
        }
        this.headOpen = false;
        this.addTail(bytes.subarray(cut));
      }
    } else {
      this.addTail(bytes);
    }
    if (performance.now() - this.postedAt >= POST_EVERY) {
      this.flush(false);
    }
  }

  addTail(bytes) {
    if (bytes.length > TAIL_LIMIT) {
      this.leaveOut(this.end);
      const cut = lineStart(bytes, bytes.length - TAIL_LIMIT);
      this.elided += cut;
      bytes = bytes.subarray(cut);
    }
    if (this.end + bytes.length > this.ring.length) {
      // Only what will stay is moved.
      this.trim(this.end - this.start + bytes.length - TAIL_LIMIT);
      this.ring.copyWithin(0, this.start, this.end);
      this.base += this.start;
      this.end -= this.start;
      this.start = 0;
    }
    this.ring.set(bytes, this.end);
    this.end += bytes.length;
    this.trim(this.end - this.start - TAIL_LIMIT);
  }

  // Leaves out the oldest lines, at least `excess` bytes of them: up to the
  // first line that starts past them, else a character's first byte.
  trim(excess) {
    if (excess <= 0) {
      return;
    }
    const from = Math.min(this.start + excess, this.end);
    const lineEnd = this.ring.subarray(0, this.end).indexOf(10, from - 1);
    this.leaveOut(lineEnd >= 0 ? lineEnd + 1 : characterStart(this.ring.subarray(0, this.end), from));
  }

  leaveOut(at) {
    this.elided += at - this.start;
    this.start = at;
  }

  // Sends what the page does not have yet: the whole tail if `whole`, else
  // at least its end.
  flush(whole = true) {
    const message = { type: MESSAGE.SCREEN };
    const transfer = [];
    if (this.head.length > 0) {
      message.head = join(this.head);
      transfer.push(message.head.buffer);
      this.head = [];
    }
    const from = this.base + this.start;
    const to = this.base + this.end;
    // The page's tail replaced where it lost what it holds, or does not hold
    // the whole tail that is wanted; else what came since appended.
    message.reset = this.pageFrom < from || (whole && this.pageFrom > from);
    if (message.reset) {
      let at = this.start;
      if (!whole && this.end - this.start > LIVE_TAIL) {
        at = lineStart(this.ring.subarray(0, this.end), this.end - LIVE_TAIL);
      }
      this.pageFrom = this.base + at;
      message.tail = this.ring.slice(at, this.end);
    } else if (to > this.pageTo) {
      message.tail = this.ring.slice(this.pageTo - this.base, this.end);
    }
    if (message.tail) {
      this.pageTo = to;
      transfer.push(message.tail.buffer);
      message.elided = this.elided + (this.pageFrom - from);
    }
    if (transfer.length > 0) {
      this.post(message, transfer);
    }
    this.postedAt = performance.now();
  }
}

// The bytes of `chunks` in one array.
function join(chunks) {
  const all = new Uint8Array(chunks.reduce((size, chunk) => size + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    all.set(chunk, at);
    at += chunk.length;
  }
  return all;
}

// The start of the first line at or after `from`, else of the first character.
function lineStart(bytes, from) {
  const end = bytes.indexOf(10, from - 1);
  return end >= 0 && end + 1 < bytes.length ? end + 1 : characterStart(bytes, from);
}

// The first byte at or after `from` that starts a UTF-8 character.
function characterStart(bytes, from) {
  let at = from;
  while (at < bytes.length && (bytes[at] & 0xc0) === 0x80) {
    at += 1;
  }
  return at;
}
