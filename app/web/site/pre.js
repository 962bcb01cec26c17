// Runs inside the program's script, before it starts: the persistent storage under /data and
// the audio context that the first gesture unlocks.
// The store itself is storage.js's (loaded by the page first): one tab plays and writes /data.
var kbStorage = kbPageStorage(function () { return FS; });

var kbAudio = {
  ctx: null, buffers: {}, played: 0, music: null,
  // A clip's samples (count floats at HEAPF32 byte offset `samples`) as an AudioBuffer, copied
  // once per clip `id`.
  bufferOf: function (id, samples, count, rate) {
    var buf = kbAudio.buffers[id];
    if (!buf) {
      buf = kbAudio.ctx.createBuffer(1, count, rate);
      buf.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), 0);
      kbAudio.buffers[id] = buf;
    }
    return buf;
  }
};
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
