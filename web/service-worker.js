// Keeps the page's own files so that, after a first visit, it opens and runs
// with no network. The build writes in the release's files and a hash of
// their bytes (web/CMakeLists.txt), so that a new release is a new service
// worker with a cache of its own: it is filled whole before it is used, and
// once it takes over the old cache is deleted. Every file of one page comes
// from one cache, so versions never mix.
const VERSION = '@PAGE_HASH@';
const FILES = [@PAGE_FILES@];
const CACHE = `cropcost-${VERSION}`;

self.addEventListener('install', (event) => {
  // Fetched past the HTTP cache, which might still hold an older file.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('cropcost-') && name !== CACHE) {
        await caches.delete(name);
      }
    }
    // The first visit's page is kept from now on, without a reload.
    await self.clients.claim();
  })());
});

// The page asks the waiting worker of a new release to take over now.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') {
    self.skipWaiting();
  }
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) {
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // Any page of the scope (its folder's address, index.html, with a query)
    // is index.html.
    const hit = request.mode === 'navigate' ?
      await cache.match('index.html') :
      await cache.match(request, { ignoreSearch: true });
    return hit ?? fetch(request);
  })());
});
