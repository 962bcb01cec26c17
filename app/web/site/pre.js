// Runs inside the program's script, before it starts: the persistent storage under /data and
// the audio context that the first gesture unlocks.
// The store itself is storage.js's (loaded by the page first): one tab plays and writes /data.
var kbStorage = kbPageStorage(function () { return FS; });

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
