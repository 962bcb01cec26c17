// Sends the game's analytics lines to the publisher's collector, in the browser. The game writes
// them to /data/analytics.jsonl as on the desktop (kept in IndexedDB with the rest of /data);
// this script posts the complete lines after the last one the collector confirmed, in batches
// (POST <address>/events, one JSON object per line), keeping that line's id and the byte offset
// after it in /data/analytics.sent (the same cursor as the desktop's sender). A failed post is
// tried again after a growing wait (1 s doubling to 5 min); when the page is hidden, what is
// left goes at once with keepalive, so it still arrives while the page closes. The collector
// stores each id once, so a batch sent again is harmless.
//
// The address comes from config.json beside index.html, read at start:
//   {"analyticsUrl": "https://stats.example.com"}
// The site ships it as {} (nothing is sent); without the file or the key nothing is sent either. The player's "Send" switch (settings.json)
// off: nothing is posted and the lines written meanwhile are passed over for good.
var kbAnalytics = (function () {
  var OUTBOX = '/data/analytics.jsonl', CURSOR = '/data/analytics.sent', SETTINGS = '/data/settings.json';
  var MAX_BATCH = 60 * 1024;  // under the browsers' keepalive limit of 64 KiB
  var url = null, fs = null, busy = false, retry = 0, timer = null;
  var cursor = null;  // { id, offset }

  function readText(path) {
    try { return fs.readFile(path, { encoding: 'utf8' }); } catch (e) { return null; }
  }
  function lineId(line) {
    try { var j = JSON.parse(line); return j && typeof j.id === 'string' ? j.id : ''; } catch (e) { return ''; }
  }
  function sendingOn() {
    try { return JSON.parse(readText(SETTINGS) || '{}').Send !== 0; } catch (e) { return true; }
  }
  // The cursor, checked against the outbox: the line before its offset must be its line, else
  // the line is looked for, and without it everything goes again. Offsets count bytes.
  function loadCursor(bytes) {
    var c = { id: '', offset: 0 };
    try { c = JSON.parse(readText(CURSOR)); } catch (e) { return { id: '', offset: 0 }; }
    if (!c || typeof c.id !== 'string' || typeof c.offset !== 'number') return { id: '', offset: 0 };
    var text = new TextDecoder().decode(bytes);
    var before = new TextDecoder().decode(bytes.subarray(0, Math.min(c.offset, bytes.length)));
    var lines = before.split('\n');
    if (c.offset <= bytes.length && before.endsWith('\n') && lineId(lines[lines.length - 2]) === c.id) return c;
    var offset = 0, found = { id: '', offset: 0 };
    text.split('\n').forEach(function (l, i, all) {
      offset += new TextEncoder().encode(l).length + 1;
      if (i < all.length - 1 && lineId(l) === c.id) found = { id: c.id, offset: offset };
    });
    return found;
  }
  function saveCursor() {
    try {
      fs.writeFile(CURSOR, JSON.stringify(cursor) + '\n');
      if (typeof kbStorage !== 'undefined') kbStorage.flush();
    } catch (e) { console.warn('knockblock: the analytics cursor could not be kept (' + e + ')'); }
  }
  // The next batch: { body, end, lastId, lines } from the cursor on.
  function nextBatch(bytes, limit) {
    var b = { body: '', end: cursor.offset, lastId: '', lines: 0 }, size = 0;
    var rest = bytes.subarray(cursor.offset), start = 0;
    while (start < rest.length) {
      var nl = rest.indexOf(10, start);
      if (nl < 0) break;  // a line still being written, or torn
      var line = new TextDecoder().decode(rest.subarray(start, nl)), id = lineId(line);
      if (id) {
        if (size + nl - start + 1 > limit && b.lines > 0) break;
        b.body += line + '\n';
        size += nl - start + 1;
        b.lines++;
        b.lastId = id;
      }
      start = nl + 1;
      b.end = cursor.offset + start;
    }
    return b;
  }
  function later(seconds) {
    clearTimeout(timer);
    timer = setTimeout(function () { timer = null; send(false); }, seconds * 1000);
  }
  // Posts what is left, one batch after another; `leaving`: the page is being hidden.
  function send(leaving) {
    if (!url || !fs || (busy && !leaving) || (timer && !leaving)) return;
    var bytes;
    try { bytes = fs.readFile(OUTBOX); } catch (e) { return; }
    if (!cursor || bytes.length < cursor.offset) cursor = loadCursor(bytes);
    var batch = nextBatch(bytes, sendingOn() ? MAX_BATCH : Infinity);
    if (batch.end === cursor.offset) return;
    var confirm = function () {
      cursor = { id: batch.lastId || cursor.id, offset: batch.end };
      saveCursor();
    };
    if (!sendingOn() || batch.lines === 0) { confirm(); return; }
    busy = true;
    fetch(url + '/events', { method: 'POST', body: batch.body, keepalive: leaving, mode: 'cors',
                             headers: { 'Content-Type': 'text/plain' } })
      .then(function (r) {
        if (!r.ok) throw new Error('the collector answered ' + r.status);
        confirm();
        retry = 0;
        busy = false;
        send(leaving);
      })
      .catch(function (e) {
        busy = false;
        retry = retry ? Math.min(retry * 2, 300) : 1;
        later(retry * (0.8 + 0.4 * Math.random()));
      });
  }

  fetch('config.json', { cache: 'no-store' })
    .then(function (r) { return r.ok ? r.json() : {}; })
    .then(function (c) {
      if (c && typeof c.analyticsUrl === 'string' && /^https?:\/\/[A-Za-z0-9.:\[\]-]+\/?$/.test(c.analyticsUrl)) {
        url = c.analyticsUrl.replace(/\/$/, '');
        send(false);
      }
    })
    .catch(function () { /* no config: nothing is sent */ });

  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') send(true);
  });
  window.addEventListener('pagehide', function () { send(true); });

  return {
    // The game wrote to /data (called with the program's file system at each flush).
    wake: function (programFs) { fs = programFs; send(false); },
    // For the tests: the address in use and the cursor.
    state: function () { return { url: url, cursor: cursor, retry: retry, busy: busy }; }
  };
})();
