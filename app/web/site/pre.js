// Runs inside the program's script, before it starts: the persistent storage under /data and
// the audio context that the first gesture unlocks.
var kbStorage = {
  busy: false,
  again: false,
  ready: false,
  // Reads /data back from IndexedDB, then starts the game (whatever the outcome: a browser
  // without IndexedDB still plays, it just forgets).
  start: function () {
    FS.syncfs(true, function (err) {
      if (err) console.warn('knockblock: saved progress could not be read back (' + err + ')');
      kbStorage.ready = true;
      // A measuring page may lay out saved state first (bench/web/measure.mjs).
      if (typeof kbBeforeStart === 'function') kbBeforeStart(FS);
      Module._kb_start();
    });
  },
  // Writes /data to IndexedDB; a flush asked for while one runs follows it.
  flush: function () {
    if (!kbStorage.ready) return;
    if (typeof kbAnalytics !== 'undefined') kbAnalytics.wake(FS);
    if (kbStorage.busy) { kbStorage.again = true; return; }
    kbStorage.busy = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn('knockblock: progress could not be saved (' + err + ')');
      kbStorage.busy = false;
      if (kbStorage.again) { kbStorage.again = false; kbStorage.flush(); }
    });
  }
};

var kbAudio = { ctx: null, buffers: {}, played: 0 };
(function () {
  function unlock() {
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    if (!kbAudio.ctx) kbAudio.ctx = new AC();
    if (kbAudio.ctx.state !== 'running') kbAudio.ctx.resume();
  }
  ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (name) {
    window.addEventListener(name, unlock, { capture: true, passive: true });
  });
  function save() { kbStorage.flush(); }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') save();
  });
  window.addEventListener('pagehide', save);
})();
