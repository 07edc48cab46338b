// What of a dialogue's bytes reaches the page's screen, chosen in the worker
// so that the page's thread handles a bounded amount whatever the program
// writes: the first HEAD_LIMIT bytes, then the last TAIL_LIMIT bytes, both
// ending and starting at whole lines (a line longer than the tail is cut at
// a character's first byte). What falls between is left out and counted. It
// is sent to the page at most every POST_EVERY ms during a run.
export const HEAD_LIMIT = 400_000;
export const TAIL_LIMIT = 400_000;
const POST_EVERY = 50;

export class ScreenFeed {
  // `post(message, transfer)` sends to the page.
  constructor(post) {
    this.post = post;
    this.headRoom = HEAD_LIMIT;
    this.headOpen = true;
    this.head = [];
    // The tail as the page holds it once `posted` bytes of it are sent; a
    // reset sends it whole, to replace the page's.
    this.tail = [];
    this.tailSize = 0;
    this.posted = 0;
    this.reset = false;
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
      this.flush();
    }
  }

  addTail(bytes) {
    if (bytes.length === 0) {
      return;
    }
    if (bytes.length > TAIL_LIMIT) {
      this.elided += this.tailSize;
      this.tail = [];
      this.tailSize = 0;
      const cut = lineStart(bytes, bytes.length - TAIL_LIMIT);
      this.elided += cut;
      this.reset = true;
      bytes = bytes.subarray(cut);
    }
    this.tail.push(bytes.slice());
    this.tailSize += bytes.length;
    if (this.tailSize > TAIL_LIMIT) {
      this.trim();
    }
  }

  // Leaves out the oldest lines, so that at most TAIL_LIMIT bytes stay.
  trim() {
    const excess = this.tailSize - TAIL_LIMIT;
    let first = 0;
    let before = 0;
    while (before + this.tail[first].length <= excess) {
      before += this.tail[first].length;
      first += 1;
    }
    // The first line that starts at or after the excess, else a character's start.
    let chunk = first;
    let at = -1;
    for (let from = excess - before; chunk < this.tail.length; chunk += 1, from = 0) {
      const end = this.tail[chunk].indexOf(10, from);
      if (end >= 0) {
        at = end + 1;
        break;
      }
    }
    if (at < 0) {
      chunk = first;
      at = characterStart(this.tail[first], excess - before);
    }
    let dropped = at;
    for (let i = 0; i < chunk; ++i) {
      dropped += this.tail[i].length;
    }
    this.tail = this.tail.slice(chunk);
    this.tail[0] = this.tail[0].subarray(at);
    if (this.tail[0].length === 0) {
      this.tail.shift();
    }
    this.tailSize -= dropped;
    this.elided += dropped;
    this.reset = true;
  }

  // Sends what the page does not have yet.
  flush() {
    const message = { type: 'screen' };
    const transfer = [];
    if (this.head.length > 0) {
      message.head = join(this.head, 0);
      transfer.push(message.head.buffer);
      this.head = [];
    }
    if (this.reset || this.tailSize > this.posted) {
      message.tail = join(this.tail, this.reset ? 0 : this.posted);
      transfer.push(message.tail.buffer);
      message.reset = this.reset;
      message.elided = this.elided;
      this.posted = this.tailSize;
      this.reset = false;
    }
    if (transfer.length > 0) {
      this.post(message, transfer);
    }
    this.postedAt = performance.now();
  }
}

// The bytes of `chunks` after the first `skip`, in one array.
function join(chunks, skip) {
  let size = -skip;
  for (const chunk of chunks) {
    size += chunk.length;
  }
  const all = new Uint8Array(size);
  let at = -skip;
  for (const chunk of chunks) {
    if (at + chunk.length > 0) {
      all.set(at >= 0 ? chunk : chunk.subarray(-at), Math.max(at, 0));
    }
    at += chunk.length;
  }
  return all;
}

// The start of the first line at or after `from`, else of the first character.
function lineStart(bytes, from) {
  const end = bytes.indexOf(10, from);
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
