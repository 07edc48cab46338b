// Where a saved transcript is written, off the page's memory whatever its
// size: a file of the origin-private file system (OPFS), written through a
// synchronous access handle, which only a worker has, and handed to the
// download as a File, which it reads from the disk. Where the browser gives
// the page no such storage, the transcript's first MEMORY_LIMIT bytes, in a
// Blob; past that limit, or when the storage is full, the rest is counted,
// not kept, and saving says so.

export const MEMORY_LIMIT = 64 * 2 ** 20;
const FOLDER = 'cropcost-transcripts';
// Each worker holds a Web Lock named after it for as long as it lives: a
// transcript whose worker's lock is not held belongs to a closed page (or to
// a worker a new run ended), and is removed.
const LOCK = 'cropcost-transcript ';

// Where a worker saves transcripts: OPFS if it works here, else memory.
export async function openShelf() {
  try {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle(FOLDER, { create: true });
    const shelf = new FileShelf(folder, token());
    // Tried once here, so that a browser without synchronous access handles
    // (or with OPFS off, as in some private windows) is known at once.
    await (await shelf.create('probe')).done();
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

class FileShelf {
  constructor(folder, token) {
    this.folder = folder;
    this.token = token;
    this.storage = 'file';
    this.saved = null;
    this.saves = 0;
    navigator.locks?.request(LOCK + token, () => new Promise(() => {}));
  }

  // A new transcript's file. The one saved before stays until this one is
  // done, as a download may still be reading it; older ones and those of
  // closed pages go.
  async create(dialogue) {
    this.saves += 1;
    const name = `${this.token}.${dialogue}.${this.saves}.txt`;
    const handle = await this.folder.getFileHandle(name, { create: true });
    const access = await handle.createSyncAccessHandle();
    access.truncate(0);
    return new FileTranscript(this, name, handle, access);
  }

  keep(name) {
    if (this.saved) {
      this.folder.removeEntry(this.saved).catch(() => {});
    }
    this.saved = name;
    this.sweep();
  }

  async sweep() {
    if (!navigator.locks) {
      return;
    }
    try {
      const { held } = await navigator.locks.query();
      const live = new Set(held.map((lock) => lock.name));
      for await (const name of this.folder.keys()) {
        const owner = name.slice(0, name.indexOf('.'));
        if (owner !== this.token && !live.has(LOCK + owner)) {
          // Fails while a closing worker's handle is still open: next time.
          this.folder.removeEntry(name).catch(() => {});
        }
      }
    } catch {
      // Nothing is lost: a transcript left over is removed by a later sweep.
    }
  }
}

class FileTranscript {
  constructor(shelf, name, handle, access) {
    this.shelf = shelf;
    this.name = name;
    this.handle = handle;
    this.access = access;
    this.size = 0;
    this.kept = 0;
    this.lost = null;
  }

  // Called from the program's writes, so synchronous.
  write(bytes) {
    this.size += bytes.length;
    if (this.lost) {
      return;
    }
    try {
      this.kept += this.access.write(bytes, { at: this.kept });
      if (this.kept < this.size) {
        this.lost = 'the browser\'s storage for this page is full';
      }
    } catch (error) {
      this.lost = error.name === 'QuotaExceededError' ? 'the browser\'s storage for this page is full' : String(error);
    }
  }

  // The File, once the file is let go: nothing writes it any more.
  async done() {
    if (this.access) {
      this.access.flush();
      this.access.close();
      this.access = null;
    }
    this.shelf.keep(this.name);
    return this.handle.getFile();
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

class MemoryTranscript {
  constructor() {
    this.parts = [];
    this.size = 0;
    this.kept = 0;
    this.lost = null;
  }

  write(bytes) {
    this.size += bytes.length;
    const take = Math.min(bytes.length, MEMORY_LIMIT - this.kept);
    if (take > 0) {
      this.parts.push(bytes.slice(0, take));
      this.kept += take;
    }
    if (take < bytes.length && !this.lost) {
      this.lost = 'this browser gives the page no file storage, and it keeps at most 64 MiB of a transcript in memory';
    }
  }

  async done() {
    const blob = new Blob(this.parts, { type: 'text/plain' });
    this.parts = [];
    return blob;
  }
}
