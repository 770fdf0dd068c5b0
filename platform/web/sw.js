// The site's service worker: the app opens with no network once visited.
// tools/web.sh fills in the build's version and its files; the files are
// named by their content, so a new build is a new cache and the old one is
// removed once the new worker takes over.
const VERSION = '@VERSION@';
const FILES = @FILES@;
// The app comes built twice, with WebAssembly's vectors and without: each
// visitor keeps only the one its browser takes, as the page that
// registered this worker says (sw.js?wasm=simd or scalar).
const APP = @APP@;
const WASM = APP[new URL(self.location).searchParams.get('wasm')] || APP.simd;
const CACHE = `zimble-${VERSION}`;
// The songs and spoken numbers this build has. The page fetches each when
// first needed and keeps it in a cache of its own (platform/web/
// BrowserMedia.cpp), which outlives a build: a file a new build still has
// is the same file, named by its content, and is not fetched again.
const MEDIA = new Set(@MEDIA@.map((file) => new URL(file, self.registration.scope).href));
const MEDIA_CACHE = 'zimble-media';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll([...FILES, WASM])).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  const pruneMedia = caches.open(MEDIA_CACHE).then((cache) => cache.keys().then((requests) =>
    Promise.all(requests.filter((r) => !MEDIA.has(r.url)).map((r) => cache.delete(r)))));
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('zimble-') && n !== CACHE && n !== MEDIA_CACHE)
      .map((n) => caches.delete(n))))
    .then(() => pruneMedia)
    .then(() => self.clients.claim()));
});

// The page itself from the network while there is one (a new build shows
// at once), else from the cache; every other file but the songs and
// numbers (which the page keeps itself) from the cache first.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (MEDIA.has(request.url)) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request)
      .then((response) => {
        const copy = response.clone();
        if (response.ok) caches.open(CACHE).then((cache) => cache.put('index.html', copy));
        return response;
      })
      .catch(() => caches.match('index.html', { cacheName: CACHE, ignoreSearch: true })));
    return;
  }
  event.respondWith(caches.match(request, { cacheName: CACHE, ignoreSearch: true }).then((cached) =>
    cached || fetch(request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(CACHE).then((cache) => cache.put(request, copy));
      }
      return response;
    })));
});
