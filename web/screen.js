// The screen: what the dialogue showed, the program's output and the lines
// entered, in order, as a terminal shows them. The worker's feed
// (screen-feed.js) sends a head, which only grows, and a tail, which it
// replaces whole once the part between is left out; both hold a bounded
// number of bytes, so that the page's memory and work per frame stay bounded
// whatever the program writes. The text is laid out in blocks of whole lines,
// each a <div> that the browser lays out only while it is in view
// (content-visibility), and a line is never cut: a long one is a block of its
// own. The page is brought up to date once per animation frame.
const BLOCK_SIZE = 8192;

// A run of text: whole lines in blocks, then the line still open.
class Region {
  constructor(document) {
    this.document = document;
    this.node = document.createElement('div');
    this.openNode = document.createElement('span');
    this.node.append(this.openNode);
    this.decoder = new TextDecoder();
    this.blocks = [];
    this.rendered = 0;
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

  render() {
    for (; this.rendered < this.blocks.length; ++this.rendered) {
      this.openNode.before(this.blockNode(this.blocks[this.rendered]));
    }
    if (this.openShown !== this.open) {
      this.openNode.textContent = this.open;
      this.openShown = this.open;
    }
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
    this.console.addEventListener('scroll', () => {
      const { scrollTop, scrollHeight, clientHeight } = this.console;
      this.following = scrollHeight - scrollTop - clientHeight < 40;
    });
    this.clear();
  }

  clear() {
    this.head = new Region(this.document);
    this.tail = new Region(this.document);
    this.elided = 0;
    this.whole = true;
    this.render();
  }

  // A message of the worker's feed.
  take({ head, tail, reset, elided, lost }) {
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
    this.whole = !lost;
    if (!this.renderQueued) {
      this.renderQueued = true;
      requestAnimationFrame(() => this.render());
    }
  }

  // Brings the page up to date: only blocks that came since are added.
  render() {
    this.renderQueued = false;
    for (const [region, node] of [[this.head, this.headNode], [this.tail, this.tailNode]]) {
      if (node.firstChild !== region.node) {
        node.replaceChildren(region.node);
      }
      region.render();
    }
    this.marker.hidden = this.elided === 0;
    this.marker.textContent = this.elided === 0 ? '' :
      `[${this.elided.toLocaleString('en')} bytes not shown here` +
      `${this.whole ? ': "Save the transcript" keeps them' : ''}]`;
    if (this.following) {
      this.console.scrollTop = this.console.scrollHeight;
    }
  }
}
