// The page's entry. The page is painted first as its HTML lays it out (the
// view its address names, the list otherwise), and only then are its
// modules run and the program fetched: what they fetch does not hold the
// first paint back on a slow phone.
const PROGRAM = new URL('cropcost.wasm', import.meta.url);
const PAINT_LATEST = 200;

// Once the frame after now is painted: a task queued from an animation frame
// runs after that frame's paint. A hidden page paints no frame, so it waits
// PAINT_LATEST at most.
const painted = new Promise((done) => {
  requestAnimationFrame(() => setTimeout(done));
  setTimeout(done, PAINT_LATEST);
});

painted.then(() => {
  // The program comes beside the page's modules, not after them.
  const abort = new AbortController();
  const program = fetch(PROGRAM, { signal: abort.signal });
  // Its failure is said by start.js, which awaits it; without start.js,
  // the failure to start is said instead.
  program.catch(() => {});
  import('./start.js').then(
    ({ startPage }) => startPage(program, abort),
    // load-check.js says which of the page's scripts did not come.
    () => document.dispatchEvent(new Event('cropcost-start-failed')),
  );
});
