// Where a saved transcript is written, off the page's memory whatever its
// size: a file of the origin-private file system (OPFS), written through a
// synchronous access handle, which only a worker has, and handed to the
// download as a File, which it reads from the disk. Where the browser gives
// the page no such storage, the transcript's first MEMORY_LIMIT bytes, in a
// Blob; past that limit, or when the storage is full, the rest is counted,
// not kept, and saving says so.

export const MEMORY_LIMIT = 64 * 2 ** 20;
export const memoryLimitText = () =>
  MEMORY_LIMIT % 2 ** 20 === 0 ? `${MEMORY_LIMIT / 2 ** 20} MiB` : `${MEMORY_LIMIT} bytes`;
const FOLDER = 'cropcost-transcripts';
// Each worker holds a Web Lock named after it for as long as it lives: a
// transcript whose worker's lock is not held belongs to a closed page (or to
// a worker a new run ended), and is removed.
const WORKER_LOCK = 'cropcost-worker ';
// How long a saved file is kept for its download, which has begun reading
// it well before then (a browser that asks where to save reads on into a
// file of its own meanwhile).
const KEEP_FOR = 60_000;
// A sweep retried this often, this far apart, while the files of a worker
// just ended cannot be removed yet (its handle or its lock is let go a
// little after it ends).
const SWEEP_TRIES = 20;
const SWEEP_PAUSE = 500;

// Where a worker saves transcripts: OPFS if it works here, else memory.
export async function openShelf() {
  const owner = token();
  // Held until the worker ends. A browser that keeps no site data for the
  // page refuses it (a SecurityError): the worker then saves to memory, as
  // its storage is refused too, and has no file for a sweep to spare.
  navigator.locks?.request(WORKER_LOCK + owner, () => new Promise(() => {})).catch(() => {});
  try {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle(FOLDER, { create: true });
    const shelf = new FileShelf(folder, owner);
    // Tried once here, so that a browser without synchronous access handles
    // (or with OPFS off, as in some private windows) is known at once.
    const probe = await shelf.create('probe');
    await probe.close();
    await shelf.remove(probe.name);
    shelf.sweep();
    return shelf;
  } catch (error) {
    return new MemoryShelf(`${error.name}: ${error.message}`);
  }
}

function token() {
  if (crypto.randomUUID) {
    return crypto.randomUUID();
  }
  return Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) => b.toString(16).padStart(2, '0')).join('');
}

// What every transcript counts: the bytes written to it (`size`), those it
// keeps (`kept`), and once it keeps no more, why (`lost`). A kind keeps
// what it can of `bytes` in `keep`, which gives the count kept.
class Transcript {
  constructor(short) {
    this.short = short;
    this.size = 0;
    this.kept = 0;
    this.lost = null;
  }

  // Called from the program's writes, so synchronous.
  /** @this {Transcript & { keep(bytes: Uint8Array): number }} */
  write(bytes) {
    this.size += bytes.length;
    if (this.lost) {
      return;
    }
    try {
      this.kept += this.keep(bytes);
    } catch (error) {
      this.lost = error.name === 'QuotaExceededError' ? this.short : String(error);
      return;
    }
    if (this.kept < this.size) {
      this.lost = this.short;
    }
  }
}

const FULL = "the browser's storage for this page is full";

class FileShelf {
  constructor(folder, owner) {
    this.folder = folder;
    this.owner = owner;
    this.storage = 'file';
    this.saved = null;
    this.saves = 0;
    this.sweeping = null;
  }

  async create(dialogue) {
    this.saves += 1;
    const name = `${this.owner}.${dialogue}.${this.saves}.txt`;
    const handle = await this.folder.getFileHandle(name, { create: true });
    const access = await handle.createSyncAccessHandle();
    access.truncate(0);
    return new FileTranscript(this, name, handle, access);
  }

  // A transcript saved: the one before goes now, this one once its download
  // has had the time to read it, or with the next save; and any left by
  // workers that have ended since this one started.
  keep(name) {
    if (this.saved) {
      this.remove(this.saved);
    }
    this.sweep();
    this.saved = name;
    setTimeout(() => {
      if (this.saved === name) {
        this.saved = null;
        this.remove(name);
      }
    }, KEEP_FOR);
  }

  remove(name) {
    return this.folder.removeEntry(name).then(
      () => true,
      () => false,
    );
  }

  // Removes the files of workers that no longer live: a closed page's, or
  // that of a worker ended in the middle of a save, whose spare (this
  // worker, started as it ends) finds its lock and file let go only a little
  // later. So it tries again a while, as long as any file not its own is
  // left; a sweep asked for while one goes on is that one.
  sweep() {
    this.sweeping ??= (async () => {
      for (let tries = 1; !(await this.sweepOnce()) && tries < SWEEP_TRIES; ++tries) {
        await new Promise((done) => setTimeout(done, SWEEP_PAUSE));
      }
      this.sweeping = null;
    })();
  }

  // True once no file but this worker's own is left.
  async sweepOnce() {
    if (!navigator.locks) {
      return true;
    }
    try {
      const { held } = await navigator.locks.query();
      const live = new Set(held.map((lock) => lock.name));
      let swept = true;
      for await (const name of this.folder.keys()) {
        const owner = name.slice(0, name.indexOf('.'));
        if (owner !== this.owner && (live.has(WORKER_LOCK + owner) || !(await this.remove(name)))) {
          swept = false;
        }
      }
      return swept;
    } catch {
      return false;
    }
  }
}

class FileTranscript extends Transcript {
  constructor(shelf, name, handle, access) {
    super(FULL);
    this.shelf = shelf;
    this.name = name;
    this.handle = handle;
    this.access = access;
  }

  keep(bytes) {
    return this.access.write(bytes, { at: this.kept });
  }

  // Lets the file go: nothing writes it any more.
  async close() {
    if (this.access) {
      this.access.flush();
      this.access.close();
      this.access = null;
    }
  }

  // The File, read by the download from the disk.
  async done() {
    await this.close();
    this.shelf.keep(this.name);
    return this.handle.getFile();
  }

  // A save that failed: its file goes.
  async discard() {
    await this.close();
    await this.shelf.remove(this.name);
  }
}

class MemoryShelf {
  constructor(reason) {
    this.storage = 'memory';
    this.reason = reason;
  }

  async create() {
    return new MemoryTranscript();
  }
}

// WebKit makes a worker's Blob on the page's thread, copying its bytes
// there: gathered into Blobs of PIECE bytes as they come, no step of it
// holds the page's thread long.
const PIECE = 2 ** 18;

class MemoryTranscript extends Transcript {
  constructor() {
    super(
      `this browser gives the page no file storage, and it keeps at most ${memoryLimitText()} of a ` +
        'transcript in memory',
    );
    this.pieces = [];
    this.parts = [];
    this.partsSize = 0;
  }

  keep(bytes) {
    const take = Math.min(bytes.length, MEMORY_LIMIT - this.kept);
    if (take > 0) {
      this.parts.push(bytes.slice(0, take));
      this.partsSize += take;
      if (this.partsSize >= PIECE) {
        this.gather();
      }
    }
    return take;
  }

  gather() {
    this.pieces.push(new Blob(this.parts));
    this.parts = [];
    this.partsSize = 0;
  }

  async done() {
    this.gather();
    const blob = new Blob(this.pieces, { type: 'text/plain' });
    this.pieces = [];
    return blob;
  }

  async discard() {
    this.pieces = [];
    this.parts = [];
  }
}
