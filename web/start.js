// The page's start: the console at once (a file chosen while the program
// loads is kept for it), then the program, compiled once here and handed to
// every worker that runs it, then the service worker that keeps the page's
// files for use without a network.
import { Console } from './console/console.js';
import { CropList } from './list/crop-list.js';
import { showViews } from './views.js';

const PROGRAM = new URL('cropcost.wasm', import.meta.url);
// A load that has given nothing by then is given up, and said so.
const LOAD_LIMIT = 30_000;

// Tells load-check.js that the page's script runs.
document.documentElement.dataset.started = '';

const page = new Console(document);
const views = showViews(document, { shown: (view) => view === 'list' && list.shown() });
const list = new CropList(document, {
  runInConsole: (file) => {
    views.go('console');
    page.runFile(file);
  },
});
views.show();
list.start();

async function load() {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), LOAD_LIMIT);
  let module;
  try {
    const response = await fetch(PROGRAM, { signal: abort.signal });
    if (!response.ok) {
      throw new Error(`${PROGRAM.pathname} answered ${response.status} ${response.statusText}`.trim());
    }
    // Compiled from its bytes, whatever type the server gives it.
    module = await WebAssembly.compile(await response.arrayBuffer());
  } catch (error) {
    const why = abort.signal.aborted ? `it did not arrive within ${LOAD_LIMIT / 1000} s` : error.message;
    page.failed(`The program could not be loaded: ${why}. Reload the page to try again.`);
    list.failed(`The program could not be loaded: ${why}. Reload the page to try again.`);
    return;
  } finally {
    clearTimeout(timer);
  }
  page.loaded(module);
  list.loaded(module);
}

// A new release's service worker waits until no page of the old one is open,
// so that the two never mix; the page offers to switch at once, which
// reloads it. Another page of the old release still open is then served the
// new files: it says so, and offers to reload.
function offerUpdate(registration) {
  const update = document.getElementById('update');
  const button = document.getElementById('use-update');
  let switching = false;
  const show = () => {
    if (registration.waiting && navigator.serviceWorker.controller) {
      update.hidden = false;
    }
  };
  show();
  registration.addEventListener('updatefound', () => {
    registration.installing?.addEventListener('statechange', show);
  });
  const hadController = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (switching) {
      location.reload();
    } else if (hadController) {
      document.getElementById('update-text').textContent =
        'A new version of this page took over in another tab; this one should be reloaded.';
      button.textContent = 'Reload';
      update.hidden = false;
    }
  });
  button.addEventListener('click', () => {
    if (registration.waiting) {
      switching = true;
      registration.waiting.postMessage('take over');
    } else {
      location.reload();
    }
  });
}

async function keepOffline() {
  if (!('serviceWorker' in navigator)) {
    return;
  }
  try {
    offerUpdate(await navigator.serviceWorker.register(new URL('service-worker.js', import.meta.url)));
  } catch {
    // Without it the page works as before, online.
  }
}

await load();
keepOffline();
