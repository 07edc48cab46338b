// The page's start, once its first paint is on screen: the console at once
// (a file chosen while the program loads is kept for it), then the program,
// compiled once here and handed to every worker that runs it, then the
// service worker that keeps the page's files for use without a network.
import { Console } from './console/console.js';
import { CropList } from './list/crop-list.js';
import { showViews } from './views.js';

// The crop list's explanation of its cost: the program's own code too.
const EXPLAINER = new URL('cost-explained.wasm', import.meta.url);
// A load that has given nothing by then is given up, and said so.
const LOAD_LIMIT = 30_000;
// Where the service worker keeps a file shared to the app (service-worker.js).
const SHARED = 'cropcost shared';
const SHARED_FILE = new URL('shared-file', import.meta.url).href;

// Tells load-check.js that the page's script runs.
document.documentElement.dataset.started = '';
keepFieldsOverCache();

const page = new Console(document);
const views = showViews(document, {
  shown: (view) => (view === 'list' ? list.onShown() : page.onShown()),
});
const list = new CropList(document, {
  runInConsole: (file) => {
    views.go('console');
    page.runFile(file);
  },
});
views.show();
list.start();
takeHanded();

// WebKit resets every field that asks for no autocompletion (all of the
// page's) when it shows the page again from its back-forward cache, in a
// task after pageshow, while the list and the console still hold what was
// typed there: a person would see an empty field beside the cost of what it
// held, and a half-typed answer would be gone. A reset gives a field its
// default value, so what it shows is made that as the page is left.
function keepFieldsOverCache() {
  addEventListener('pagehide', (event) => {
    if (event.persisted) {
      /** @type {NodeListOf<HTMLInputElement>} */
      const fields = document.querySelectorAll('input:not([type="file"])');
      for (const field of fields) {
        field.defaultValue = field.value;
      }
    }
  });
}

// Files handed to the installed app open in the list, as Open a file… opens
// one: a file opened with the app (the manifest's file_handlers: the
// browser's launchQueue), and one shared to it (its share_target: the
// service worker keeps what was shared under SHARED_FILE, with the count
// of files that came, and opens the page at the list).
function takeHanded() {
  window.launchQueue?.setConsumer(async ({ files }) => {
    if (files?.length > 0) {
      views.go('list');
      list.take(await files[0].getFile(), files.length, 'opened');
    }
  });
  (async () => {
    // Without the Cache API (an address that is not secure) nothing can
    // have been shared.
    if (!(await globalThis.caches?.has(SHARED))) {
      return;
    }
    const cache = await caches.open(SHARED);
    const shared = await cache.match(SHARED_FILE);
    if (!shared) {
      return;
    }
    const file = new File([await shared.arrayBuffer()], decodeURIComponent(shared.headers.get('x-name')), {
      type: shared.headers.get('content-type'),
    });
    // Opened once: the page opened again does not open it again.
    await cache.delete(SHARED_FILE);
    views.go('list');
    list.take(file, Number(shared.headers.get('x-files')), 'shared');
  })().catch(() => {
    // The browser's storage refused: there is nothing to open.
  });
}

// Compiled from its bytes, whatever type the server gives it.
async function compiled(fetched) {
  const response = await fetched;
  if (!response.ok) {
    throw new Error(`${new URL(response.url).pathname} answered ${response.status} ${response.statusText}`.trim());
  }
  return WebAssembly.compile(await response.arrayBuffer());
}

async function load(program, abort) {
  const timer = setTimeout(() => abort.abort(), LOAD_LIMIT);
  let module;
  // The explanation is the list's alone: without it the costs are still shown.
  const explainer = compiled(fetch(EXPLAINER, { signal: abort.signal })).catch((error) => ({
    failed: error.message,
  }));
  try {
    module = await compiled(program);
  } catch (error) {
    const why = abort.signal.aborted ? `it did not arrive within ${LOAD_LIMIT / 1000} s` : error.message;
    page.failed(`The program could not be loaded: ${why}. Reload the page to try again.`);
    list.onProgramFailed(`The program could not be loaded: ${why}. Reload the page to try again.`);
    clearTimeout(timer);
    return;
  }
  page.loaded(module);
  // The list's cost comes first; its explanation follows, within the same
  // time limit (a fetch that hangs ending as a failure), not waited for
  // here, so that the service worker is not held back by it.
  list.onProgramLoaded(module);
  explainer.then((loaded) => {
    clearTimeout(timer);
    list.onExplainerLoaded(loaded);
  });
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

// The page's start, told by start-after-paint.js of the program's fetch
// (`program`, which `abort` ends), begun there beside this module's.
/**
 * @param {Promise<Response>} program
 * @param {AbortController} abort
 */
export async function startPage(program, abort) {
  await load(program, abort);
  keepOffline();
}
