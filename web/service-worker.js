// Keeps the page's own files so that, after a first visit, it opens and runs
// with no network. The build writes in the release's files and a hash of
// their bytes (web/CMakeLists.txt), so that a new release is a new service
// worker with a cache of its own: it is filled whole before it is used, and
// once it takes over the old cache is deleted. Every file of one page comes
// from one cache, so versions never mix.
const VERSION = '@PAGE_HASH@';
const FILES = ['@PAGE_FILES@'];
const CACHE = `cropcost-${VERSION}`;
// The global scope, typed as the service worker's it is: TypeScript types
// `self` as any worker's.
const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));

worker.addEventListener('install', (event) => {
  // Fetched past the HTTP cache, which might still hold an older file.
  event.waitUntil(
    caches.open(CACHE).then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' })))),
  );
});

worker.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith('cropcost-') && name !== CACHE) {
          await caches.delete(name);
        }
      }
      // The first visit's page is kept from now on, without a reload.
      await worker.clients.claim();
    })(),
  );
});

// The page asks the waiting worker of a new release to take over now.
worker.addEventListener('message', (event) => {
  if (event.data === 'take over') {
    worker.skipWaiting();
  }
});

// What the installed app is shared (the manifest's share_target) comes as a
// POST of a form to this address of the scope, from the operating system:
// its first file, or else its text as one, is kept under a key of its own
// (start.js reads it, then deletes it), and the page opened at the list,
// which opens it there. No network is asked.
const SHARE = new URL('./?share', worker.registration.scope).href;
// Its own cache, which a new release keeps: its name is no release's.
const SHARED = 'cropcost shared';
const SHARED_FILE = new URL('shared-file', worker.registration.scope).href;

async function keepShared(request) {
  try {
    const form = await request.formData();
    // The manifest's share_target names the fields.
    const files = form.getAll('list').filter((item) => typeof item !== 'string');
    const text = form.get('text');
    const file =
      files[0] ?? (text ? new File([text], form.get('title') || 'shared text', { type: 'text/plain' }) : null);
    if (file) {
      await (
        await caches.open(SHARED)
      ).put(
        SHARED_FILE,
        new Response(file, {
          headers: {
            'content-type': file.type || 'text/plain',
            'x-name': encodeURIComponent(file.name || 'shared file'),
            'x-files': String(Math.max(files.length, 1)),
          },
        }),
      );
    }
  } catch {
    // A form that cannot be read brings nothing: the page opens as it is.
  }
  return Response.redirect(new URL('./#list', worker.registration.scope).href, 303);
}

worker.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method === 'POST' && request.url === SHARE) {
    event.respondWith(keepShared(request));
    return;
  }
  if (request.method !== 'GET' || !request.url.startsWith(worker.registration.scope)) {
    return;
  }
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      // Any page of the scope (its folder's address, index.html, with a query)
      // is index.html.
      const hit =
        request.mode === 'navigate'
          ? await cache.match('index.html')
          : await cache.match(request, { ignoreSearch: true });
      return hit ?? fetch(request);
    })(),
  );
});
