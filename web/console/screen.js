// The screen: what the dialogue showed, the program's output and the lines
// entered, in order, as a terminal shows them. The worker's feed
// (screen-feed.js) sends a head, which only grows, and a tail, which it
// replaces whole once the part it held is left out; both hold a bounded
// number of bytes, so that the page's memory and work per frame stay bounded
// whatever the program writes. The text is laid out in blocks of whole lines,
// each a <div> that the browser lays out only while it is in view
// (content-visibility); a line is not split across blocks (a long one is a
// block of its own), so that it copies as one line. The page is brought up to date once per animation frame, the newest
// blocks first, for at most FRAME_WORK ms of script a frame, so that no
// frame takes long (the layout that follows costs less: a block out of view
// is not laid out).
const BLOCK_SIZE = 8192;
const FRAME_WORK = 8;
// A page can be in view and yet be given no frames: one whose view the
// browser's own bars have squeezed to no height (WebKitGTK's MiniBrowser
// puts a row above the page for every download, and keeps it). A frame not
// come by then is not waited for, or a run would never be said finished.
const FRAME_LATE = 250;

// 1234567 as 1,234,567, without Intl, whose first use takes tens of ms.
export const amount = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ',');

// A run of text: whole lines in blocks, then the line still open.
class Region {
  constructor(document) {
    this.document = document;
    this.node = document.createElement('div');
    this.openNode = document.createElement('span');
    this.node.append(this.openNode);
    this.decoder = new TextDecoder();
    this.blocks = [];
    this.open = '';
    this.openShown = '';
  }

  append(bytes) {
    const text = this.open + this.decoder.decode(bytes, { stream: true });
    const complete = text.lastIndexOf('\n') + 1;
    for (let at = 0; at < complete;) {
      let end = at + BLOCK_SIZE;
      if (end >= complete) {
        end = complete;
      } else {
        const last = text.lastIndexOf('\n', end - 1);
        end = last >= at ? last + 1 : text.indexOf('\n', end) + 1;
      }
      this.blocks.push(text.slice(at, end));
      at = end;
    }
    this.open = text.slice(complete);
  }

  // Adds blocks to the page until `deadline` (from performance.now()): those
  // after the ones shown first, then those before them.
  render(deadline) {
    if (this.first === undefined) {
      this.first = this.blocks.length;
      this.last = this.blocks.length;
    }
    for (; this.last < this.blocks.length && performance.now() < deadline; ++this.last) {
      this.openNode.before(this.blockNode(this.blocks[this.last]));
    }
    while (this.first > 0 && performance.now() < deadline) {
      this.first -= 1;
      this.node.prepend(this.blockNode(this.blocks[this.first]));
    }
    if (this.openShown !== this.open) {
      this.openNode.textContent = this.open;
      this.openShown = this.open;
    }
  }

  get rendered() {
    return this.first === 0 && this.last === this.blocks.length && this.openShown === this.open;
  }

  blockNode(text) {
    const node = this.document.createElement('div');
    node.className = 'block';
    let lines = 0;
    for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) {
      lines += 1;
    }
    // Its height until it is first laid out: as many lines as it holds. Set
    // through the style object, which a Content-Security-Policy allows.
    node.style.containIntrinsicBlockSize = `auto ${lines}lh`;
    node.textContent = text;
    return node;
  }
}

export class Screen {
  constructor(document) {
    this.document = document;
    this.console = document.getElementById('console');
    this.screen = document.getElementById('screen');
    this.headNode = document.getElementById('screen-head');
    this.marker = document.getElementById('elided');
    this.tailNode = document.getElementById('screen-tail');
    this.following = true;
    this.saveKeepsAll = false;
    this.console.addEventListener('scroll', () => {
      const { scrollTop, scrollHeight, clientHeight } = this.console;
      this.following = scrollHeight - scrollTop - clientHeight < 40;
      if (this.following && this.pending) {
        this.schedule();
      }
    });
    // Text being selected holds the screen still, as scrolling back does:
    // what the person reads or copies is not replaced under them.
    document.addEventListener('selectionchange', () => {
      if (this.pending && !this.held()) {
        this.schedule();
      }
    });
    this.clear();
  }

  clear() {
    this.head = new Region(this.document);
    this.tail = new Region(this.document);
    this.elided = 0;
    this.following = true;
    this.render(true);
  }

  // The person holds the screen: they have scrolled back from its end, or
  // selected some of its text.
  held() {
    if (!this.following) {
      return true;
    }
    const selection = this.document.getSelection();
    return selection !== null && !selection.isCollapsed && selection.containsNode(this.screen, true);
  }

  // A message of the worker's feed.
  take({ head, tail, reset, elided }) {
    if (head) {
      this.head.append(head);
    }
    if (tail) {
      if (reset) {
        this.tail = new Region(this.document);
      }
      this.tail.append(tail);
      this.elided = elided;
    }
    this.schedule();
  }

  // Brings the page up to date a frame at a time (in a hidden page, where
  // frames stop, a task at a time; in one whose frames stop unsaid, a task
  // each FRAME_LATE ms).
  schedule() {
    if (!this.queued) {
      if (this.document.visibilityState === 'hidden') {
        this.queued = { timer: setTimeout(() => this.render(), 0) };
      } else {
        this.queued = {
          frame: requestAnimationFrame(() => this.render()),
          timer: setTimeout(() => this.render(), FRAME_LATE),
        };
      }
    }
  }

  // Resolves once the page shows all the screen holds, or what it shows is
  // held by the person (it follows once they let go).
  settled() {
    return new Promise((resolve) => {
      this.waiting = resolve;
      this.schedule();
    });
  }

  // Brings the page up to date, unless the person holds it (or `now`, for a
  // new screen): what is new then waits, the latest of it only, in memory
  // bounded as the feed bounds it.
  render(now = false) {
    // Whichever of the frame and the timer comes first: the other is not
    // needed then.
    if (this.queued) {
      cancelAnimationFrame(this.queued.frame);
      clearTimeout(this.queued.timer);
      this.queued = null;
    }
    this.pending = !now && this.held();
    if (!this.pending) {
      for (const [region, node] of [
        [this.head, this.headNode],
        [this.tail, this.tailNode],
      ]) {
        if (node.firstChild !== region.node) {
          node.replaceChildren(region.node);
        }
      }
      // The tail first: it is the end of the screen, where a run is followed.
      const deadline = performance.now() + FRAME_WORK;
      this.tail.render(deadline);
      this.head.render(deadline);
      this.marker.hidden = this.elided === 0;
      this.marker.textContent =
        this.elided === 0
          ? ''
          : `[${amount(this.elided)} bytes not shown here` +
            `${this.saveKeepsAll ? ': "Save the transcript" keeps them' : ''}]`;
      if (this.following) {
        this.console.scrollTop = this.console.scrollHeight;
      }
    }
    if (!this.pending && (!this.head.rendered || !this.tail.rendered)) {
      this.schedule();
    } else if (this.waiting) {
      const resolve = this.waiting;
      this.waiting = null;
      resolve();
    }
  }
}
