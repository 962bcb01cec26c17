// The game's saved files in the browser: /data is kept in IndexedDB, and one tab at a time
// plays and writes it.
//
// kbMakeStorage(env) builds the store the program's script uses (pre.js) from what the page
// gives it, so that a test can hand in stand-ins:
//   env.syncfs(populate, done)  reads IndexedDB into /data (true) or writes /data to it (false)
//   env.hasIndexedDB            false where the browser has no IndexedDB: play on, unsaved
//   env.locks                   navigator.locks, or null where the browser has none
//   env.channel                 a BroadcastChannel shared by the game's tabs, or null
//   env.say(text, button, act)  puts a line on the page (with a button that calls act), or
//                               with no text takes it away
//   env.run()                   starts the game, once /data holds what was saved
//   env.reload(takeOver)        loads the page again (taking over from another tab)
//   env.later(f, ms)            setTimeout
//
// One tab plays: the first holds a Web Lock for the page's life. A tab opened while another
// plays says so and offers to take over; taking over steals the lock, the first tab stops
// writing at once (it says so, and tells the new one when its last write has ended), and only
// then does the new tab read the saved files and start. So no tab ever writes its older whole
// copy over another's newer progress. A flush asked for while one runs follows it; a failed
// read or write, or a browser without IndexedDB, puts "progress cannot be saved in this
// browser" on the page and the game plays on (after a failed read, without writing).
var kbStorageText = {
  unsaved: 'Progress cannot be saved in this browser',
  elsewhere: 'Knockblock is open in another tab.',
  takeOver: 'Play here',
  stopped: 'Knockblock is now playing in another tab; this tab no longer saves progress.',
  playHere: 'Play here again'
};

function kbMakeStorage(env) {
  var lockName = 'knockblock-data';
  // How long a tab that took over waits for the other's last write before it reads.
  var stopWait = 3000;
  var s = {
    busy: false,      // a write to IndexedDB runs
    again: false,     // another write was asked for while it ran
    ready: false,     // /data has been read back and the game may write
    stopped: false,   // another tab took over: this one never writes again
    unsaved: false,   // nothing reaches IndexedDB in this browser
    holding: false,   // this tab holds the lock
    notices: [],      // the lines on the page, newest last
    waitingFor: null  // after taking over: called when the other tab's writing has ended
  };

  function notice(text) {
    if (s.notices.indexOf(text) < 0) s.notices.push(text);
    env.say(s.notices.join('\n'));
  }
  // Says that progress is not saved. After a failed read nothing is written any more: the
  // saved files were not read, and writing the fresh ones would put them over what was saved.
  function cannotSave(err, stopWriting) {
    if (stopWriting) s.unsaved = true;
    notice(kbStorageText.unsaved + (err ? ' (' + err + ')' : '') + '.');
  }
  function tell(message) { if (env.channel) env.channel.postMessage(message); }

  // Reads /data back, then starts the game whatever the outcome.
  function readAndRun() {
    if (!env.hasIndexedDB) {
      cannotSave('', true);
      s.ready = true;
      env.run();
      return;
    }
    try {
      env.syncfs(true, function (err) {
        if (err) cannotSave(err, true);
        s.ready = true;
        env.run();
      });
    } catch (e) {
      cannotSave(e, true);
      s.ready = true;
      env.run();
    }
  }

  // Holds the lock until the page goes; a steal by another tab stops this one.
  function hold(options, granted) {
    return env.locks.request(lockName, options, function (lock) {
      if (!lock) {
        granted(false);
        return null;
      }
      s.holding = true;
      granted(true);
      return new Promise(function () {});  // held for the page's life
    }).catch(function () {
      // The lock was stolen: another tab plays now.
      if (!s.holding) return;
      s.holding = false;
      s.stopped = true;
      env.say(kbStorageText.stopped, kbStorageText.playHere, function () { env.reload(true); });
      if (!s.busy) tell('stopped');
    });
  }

  function takeOver() {
    env.say('');
    hold({ steal: true }, function () {
      var done = false;
      s.waitingFor = function () {
        if (done) return;
        done = true;
        s.waitingFor = null;
        readAndRun();
      };
      env.later(function () { if (s.waitingFor) s.waitingFor(); }, stopWait);
    });
  }

  if (env.channel) env.channel.onmessage = function (m) {
    if (m && m.data === 'stopped' && s.waitingFor) s.waitingFor();
  };

  // Takes the lock (or offers to take it over), then reads /data and starts the game.
  s.start = function (takingOver) {
    if (!env.locks) {
      readAndRun();
      return;
    }
    if (takingOver) {
      takeOver();
      return;
    }
    hold({ ifAvailable: true }, function (got) {
      if (got) readAndRun();
      else env.say(kbStorageText.elsewhere, kbStorageText.takeOver, takeOver);
    });
  };

  // Writes /data to IndexedDB; a flush asked for while one runs follows it. Nothing is written
  // before /data was read back, after another tab took over, or where nothing can be saved.
  s.flush = function () {
    if (!s.ready || s.stopped || s.unsaved) return;
    if (env.written) env.written();
    if (s.busy) {
      s.again = true;
      return;
    }
    s.busy = true;
    var finished = function (err) {
      s.busy = false;
      if (err) cannotSave(err);
      if (s.stopped) {
        s.again = false;
        tell('stopped');  // the last write has ended: the tab that took over may read
        return;
      }
      if (s.again) {
        s.again = false;
        s.flush();
      }
    };
    try {
      env.syncfs(false, finished);
    } catch (e) {
      finished(e);
    }
  };

  // A problem the player should know of (a damaged settings file set aside, say).
  s.notice = notice;
  return s;
}

// The page's side: a line of text (and a button) over the game, and the store itself.
function kbPageNotice(text, button, act) {
  var box = document.getElementById('kb-notice');
  if (!text) {
    if (box) box.remove();
    return;
  }
  if (!box) {
    box = document.createElement('div');
    box.id = 'kb-notice';
    box.setAttribute('role', 'status');
    var st = box.style;
    st.position = 'fixed';
    st.left = '0';
    st.right = '0';
    st.bottom = '0';
    st.padding = '0.6em 1em';
    st.background = 'rgba(255, 255, 255, 0.85)';
    st.color = '#203040';
    st.font = '16px sans-serif';
    st.textAlign = 'center';
    st.whiteSpace = 'pre-line';
    st.zIndex = '10';
    st.pointerEvents = 'none';  // the game under it still takes touches; the button does
    document.body.appendChild(box);
  }
  box.textContent = text;
  if (button) {
    var b = document.createElement('button');
    b.id = 'kb-notice-button';
    b.textContent = button;
    b.style.marginLeft = '1em';
    b.style.font = 'inherit';
    b.style.pointerEvents = 'auto';
    b.addEventListener('click', act);
    box.appendChild(b);
  }
}

// `fileSystem()` gives the program's FS (defined after pre.js runs).
function kbPageStorage(fileSystem) {
  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('knockblock-data') : null;
  return kbMakeStorage({
    syncfs: function (populate, done) { fileSystem().syncfs(populate, done); },
    hasIndexedDB: typeof indexedDB !== 'undefined' && indexedDB !== null,
    locks: navigator.locks || null,
    channel: channel,
    say: kbPageNotice,
    run: function () {
      // A measuring page may lay out saved state first (bench/web/measure.mjs).
      if (typeof kbBeforeStart === 'function') kbBeforeStart(fileSystem());
      Module._kb_start();
    },
    reload: function (takeOver) {
      try { sessionStorage.setItem('kbTakeOver', takeOver ? '1' : ''); } catch (e) { /* no session storage */ }
      location.reload();
    },
    later: function (f, ms) { setTimeout(f, ms); },
    // New lines in /data may be analytics lines to send (analytics.js).
    written: function () { if (typeof kbAnalytics !== 'undefined') kbAnalytics.wake(fileSystem()); }
  });
}

// True once after a reload asked to take over from another tab.
function kbTakingOver() {
  try {
    var asked = sessionStorage.getItem('kbTakeOver') === '1';
    sessionStorage.removeItem('kbTakeOver');
    return asked;
  } catch (e) {
    return false;
  }
}
