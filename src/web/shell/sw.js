// The service worker: keeps every file of the page in a cache named after the page's version
// (a hash of its files, written in when the page is put together), answers from that cache
// first so the game starts with no network after one visit, and on a new version fills a new
// cache and deletes the old ones once it takes over.
'use strict';

const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'quorrin-' + VERSION;
const PREFIX = 'quorrin-';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Revalidated with the server (the answers carry ETags), so the set is one version and a
    // file the page has just downloaded is not sent again.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page is the same whatever its query (?seed=N, ?start=MODE), and kept as its folder.
    const path = new URL(request.url).pathname;
    const page = request.mode === 'navigate' && (path.endsWith('/') || path.endsWith('/index.html'));
    const cached = page ? await cache.match('./') : await cache.match(request, { ignoreSearch: true });
    return cached || fetch(request);
  })());
});
