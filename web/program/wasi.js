// The six WASI (preview 1) functions cropcost.wasm imports, written for the
// page's worker rather than taken from a shim: fd_read must be able to stop
// the program where the input given so far runs out, which no shim does.

const SUCCESS = 0;
const BADF = 8;
const NOTSUP = 58;
const SPIPE = 70;

// Thrown through the program to end a run: its exit status, or null where it
// asks for input that has not been given yet.
export class Stop {
  constructor(status) {
    this.status = status;
  }
}

// The imports of one instance. `memory()` gives the instance's memory once it
// exists; `read(target)` fills a Uint8Array from standard input and gives the
// number of bytes, 0 at its end, or -1 where the input given so far has run
// out (the run then stops there, unless this read got some); `write(bytes)` takes what
// the program writes to standard output or error, a view of its memory valid
// only during the call.
export function wasiImports({ memory, read, write }) {
  const buffers = (iovs, count) => {
    const view = new DataView(memory().buffer);
    const list = [];
    for (let i = 0; i < count; ++i) {
      list.push([view.getUint32(iovs + 8 * i, true), view.getUint32(iovs + 8 * i + 4, true)]);
    }
    return list;
  };
  return {
    wasi_snapshot_preview1: {
      fd_read(fd, iovs, count, nread) {
        if (fd !== 0) {
          return BADF;
        }
        let got = 0;
        for (const [at, size] of buffers(iovs, count)) {
          const take = read(new Uint8Array(memory().buffer, at, size));
          if (take < 0) {
            if (got === 0) {
              throw new Stop(null);
            }
            break;
          }
          got += take;
          if (take < size) {
            break;
          }
        }
        new DataView(memory().buffer).setUint32(nread, got, true);
        return SUCCESS;
      },
      // Standard output and error both go to the screen, as at a terminal.
      fd_write(fd, iovs, count, nwritten) {
        if (fd !== 1 && fd !== 2) {
          return BADF;
        }
        let put = 0;
        for (const [at, size] of buffers(iovs, count)) {
          write(new Uint8Array(memory().buffer, at, size));
          put += size;
        }
        new DataView(memory().buffer).setUint32(nwritten, put, true);
        return SUCCESS;
      },
      fd_seek: () => SPIPE,
      fd_close: () => SUCCESS,
      // Only asked for after a read or write that would block, which none does here.
      poll_oneoff: () => NOTSUP,
      proc_exit(status) {
        throw new Stop(status);
      },
    },
  };
}
