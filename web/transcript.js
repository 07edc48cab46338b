// The transcript of a dialogue: every byte the screen showed, in order, kept
// for "Save the transcript" beside the screen, which keeps only a head and a
// tail. It is kept off the page's memory, whatever the program writes: in the
// origin-private file system (OPFS), written through a synchronous access
// handle, which only a worker has, up to FILE_LIMIT bytes; where the browser
// gives the page no such storage, its first MEMORY_LIMIT bytes in the
// worker's memory. Past either limit, or when the storage is full, the rest
// is counted and not kept, and saving says so.

export const FILE_LIMIT = 2 ** 30;
export const MEMORY_LIMIT = 64 * 2 ** 20;
const FOLDER = 'cropcost-transcripts';
// Each worker holds a Web Lock named after it for as long as it lives: a
// transcript whose worker's lock is not held belongs to a closed page (or to
// a worker a new run ended), and is removed.
const LOCK = 'cropcost-transcript ';

// Where a worker keeps its transcripts: OPFS if it works here, else memory.
export async function openShelf() {
  let folder = null;
  try {
    const root = await navigator.storage.getDirectory();
    folder = await root.getDirectoryHandle(FOLDER, { create: true });
    const shelf = new FileShelf(folder, token());
    // Tried once here, so that a browser without synchronous access handles
    // (or with OPFS off, as in some private windows) is known at once.
    await shelf.open(0);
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
    this.limit = FILE_LIMIT;
    this.current = null;
    this.previous = null;
    navigator.locks?.request(LOCK + token, () => new Promise(() => {}));
  }

  // A new dialogue's transcript. The previous one stays until the next, as a
  // download of it may still be reading it; older ones and those of closed
  // pages go.
  async open(dialogue) {
    if (this.current && this.current.dialogue === dialogue) {
      return this.current;
    }
    await this.current?.finish();
    this.previous?.remove();
    this.previous = this.current;
    const name = `${this.token}.${dialogue}.txt`;
    const handle = await this.folder.getFileHandle(name, { create: true });
    const access = await handle.createSyncAccessHandle();
    access.truncate(0);
    this.current = new FileTranscript(this, dialogue, name, handle, access);
    this.sweep();
    return this.current;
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
  constructor(shelf, dialogue, name, handle, access) {
    this.shelf = shelf;
    this.dialogue = dialogue;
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
    const room = FILE_LIMIT - this.kept;
    const part = bytes.length <= room ? bytes : bytes.subarray(0, room);
    try {
      this.kept += this.access.write(part, { at: this.kept });
      if (this.kept === FILE_LIMIT && this.size > this.kept) {
        this.lost = `the page keeps at most ${FILE_LIMIT.toLocaleString('en')} bytes of a transcript`;
      }
    } catch (error) {
      this.lost = error.name === 'QuotaExceededError' ? 'the browser\'s storage for this page is full' : String(error);
    }
  }

  // The dialogue is over: nothing more is written, and the file is let go so
  // that it can be read.
  async finish() {
    if (this.access) {
      this.access.flush();
      this.access.close();
      this.access = null;
    }
  }

  // A File of the transcript so far, read from the disk by whatever reads it.
  // While the dialogue goes on its file is still written, so a copy is given,
  // which nothing changes while a download reads it.
  async save() {
    if (!this.access) {
      return this.handle.getFile();
    }
    this.access.flush();
    const name = `${this.name.slice(0, -4)}.saved.txt`;
    const copyHandle = await this.shelf.folder.getFileHandle(name, { create: true });
    const copy = await copyHandle.createSyncAccessHandle();
    try {
      copy.truncate(0);
      const buffer = new Uint8Array(1 << 20);
      for (let at = 0; at < this.kept;) {
        const got = this.access.read(buffer.subarray(0, Math.min(buffer.length, this.kept - at)), { at });
        copy.write(buffer.subarray(0, got), { at });
        at += got;
      }
      copy.flush();
    } finally {
      copy.close();
    }
    return copyHandle.getFile();
  }

  remove() {
    this.finish();
    const folder = this.shelf.folder;
    folder.removeEntry(this.name).catch(() => {});
    folder.removeEntry(`${this.name.slice(0, -4)}.saved.txt`).catch(() => {});
  }
}

class MemoryShelf {
  constructor(reason) {
    this.storage = 'memory';
    this.reason = reason;
    this.limit = MEMORY_LIMIT;
    this.current = null;
  }

  async open(dialogue) {
    if (!this.current || this.current.dialogue !== dialogue) {
      this.current = new MemoryTranscript(dialogue);
    }
    return this.current;
  }
}

class MemoryTranscript {
  constructor(dialogue) {
    this.dialogue = dialogue;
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
      this.lost = `without file storage the page keeps at most ${MEMORY_LIMIT.toLocaleString('en')} bytes of a transcript`;
    }
  }

  async finish() {}

  async save() {
    return new Blob(this.parts, { type: 'text/plain' });
  }
}
