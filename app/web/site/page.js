// The page's own script, before the program: what the page measures for itself, the plain
// message when the game cannot run, and the program's settings (Module). It is a file of its
// own, not inline, so the page runs under a strict Content-Security-Policy.

// Numbers the page measures for itself: when the first frame was drawn and, on request, the
// time between animation frames (see kbMeasureFrames).
var kbTimes = { firstFrame: -1 };
function kbFirstFrame() {
  kbTimes.firstFrame = performance.now();
  var s = document.getElementById('status');
  if (s) s.remove();
  kbReadLevelsWhenIdle();
}
// The game starts with only the level it plays read; the other level files are read in the
// browser's idle time, a few milliseconds at a time (at the latest one every 2 s), so no frame
// waits for them.
function kbReadLevelsWhenIdle() {
  var idle = window.requestIdleCallback || function (f) {
    return setTimeout(function () { f({ didTimeout: true, timeRemaining: function () { return 0; } }); }, 100);
  };
  function step(deadline) {
    var ms = deadline.didTimeout ? 2 : Math.max(0, deadline.timeRemaining() - 2);
    if (Module._kb_read_levels(ms)) idle(step, { timeout: 2000 });
  }
  idle(step, { timeout: 2000 });
}
// Shows why the game cannot run, in place of the game; the first reason stays.
function kbShowError(text) {
  var s = document.getElementById('status');
  if (!s) { s = document.createElement('div'); s.id = 'status'; document.body.appendChild(s); }
  if (s.className === 'error') return;
  s.className = 'error';
  s.textContent = 'Knockblock cannot run: ' + text;
}
// Resolves with the sorted gaps (ms) between `count` animation frames.
function kbMeasureFrames(count) {
  return new Promise(function (done) {
    var gaps = [], last = -1;
    function tick(t) {
      if (last >= 0) gaps.push(t - last);
      last = t;
      if (gaps.length < count) requestAnimationFrame(tick);
      else done(gaps.sort(function (a, b) { return a - b; }));
    }
    requestAnimationFrame(tick);
  });
}

// Until the first frame, any failure to load or start is the reason the page shows.
function kbBeforeFirstFrame(text) { if (kbTimes.firstFrame < 0) kbShowError(text); }
// (Caught on the way down, so a script or file that fails to load is seen too.)
window.addEventListener('error', function (e) {
  var file = e.target && e.target !== window && (e.target.src || e.target.href);
  kbBeforeFirstFrame(file ? 'the file ' + file + ' could not be loaded' : e.message || 'a file of the game could not be loaded');
}, true);
window.addEventListener('unhandledrejection', function (e) {
  kbBeforeFirstFrame(String(e.reason && e.reason.message || e.reason));
});

var Module = {
  canvas: document.getElementById('canvas'),
  print: function (t) { console.log(t); },
  printErr: function (t) { console.warn(t); },
  onAbort: function (what) { kbBeforeFirstFrame('the program stopped while loading (' + what + ')'); }
};

(function () {
  var canvas = document.getElementById('canvas');
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  document.addEventListener('gesturestart', function (e) { e.preventDefault(); });
  if (location.protocol === 'file:') {
    kbShowError('it must be opened from a web server, not from a file (scripts/serve-web.sh serves it)');
  } else if (!document.createElement('canvas').getContext('webgl2')) {
    kbShowError('this browser has no WebGL 2, which the game draws with');
  }
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('knockblock: no offline copy (' + e + ')'); });
  }
})();
