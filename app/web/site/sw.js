// Keeps the whole site for playing offline. Network first, revalidated with the server (never
// answered from the browser's HTTP cache unasked), so a new build arrives on the next load; the
// kept copy when the network fails; every good answer refreshes the copy.
//
// The cache is named after this site's scope and build, so another app on the same host (or
// another copy of the game under another path) keeps its caches: only this scope's older builds
// are deleted.
var BUILD = '@KB_BUILD_ID@';
var PREFIX = 'knockblock:' + self.registration.scope + ':';
var CACHE = PREFIX + BUILD;
var FILES = ['./', 'index.html', 'page.js', 'site.css', 'storage.js', 'analytics.js', 'config.json',
             'knockblock.js', 'knockblock.wasm', 'knockblock.data',
             'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) {
    return c.addAll(FILES.map(function (f) { return new Request(f, { cache: 'no-cache' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf(PREFIX) === 0 && k !== CACHE; })
                           .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (e) {
  if (e.request.method !== 'GET' || e.request.url.indexOf(self.registration.scope) !== 0) return;
  e.respondWith(fetch(e.request, { cache: 'no-cache' }).then(function (r) {
    if (r.ok) {
      var copy = r.clone();
      caches.open(CACHE).then(function (c) { c.put(e.request, copy); });
    }
    return r;
  }).catch(function () {
    return caches.match(e.request, { ignoreSearch: true, cacheName: CACHE }).then(function (r) {
      return r || caches.match('index.html', { cacheName: CACHE });
    });
  }));
});

