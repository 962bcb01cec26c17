// The page's store of /data (app/web/site/storage.js) with a stand-in for the file system's
// sync to IndexedDB, whose writes end when the test says: a flush asked for while one runs is
// never dropped, nothing is written before the saved files were read or after a failed read,
// and every failure puts one plain line on the page while the game plays on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { root } from './harness.mjs';

const source = fs.readFileSync(path.join(root, 'app', 'web', 'site', 'storage.js'), 'utf8');

// A store over a stand-in syncfs: `syncs` lists each call ({ populate, done }) not yet ended.
function makeStore({ hasIndexedDB = true, throwOnSync = false } = {}) {
  const context = {};
  vm.runInNewContext(source, context);
  const world = { syncs: [], calls: [], said: '', runs: 0 };
  world.store = context.kbMakeStorage({
    syncfs: (populate, done) => {
      world.calls.push(populate ? 'read' : 'write');
      if (throwOnSync) throw new Error('no database');
      world.syncs.push({ populate, done });
    },
    hasIndexedDB,
    locks: null,
    channel: null,
    say: text => { world.said = text || ''; },
    run: () => { world.runs++; },
    reload: () => {},
    later: () => {},
  });
  // Ends the oldest sync still running, with `err` when given.
  world.end = err => world.syncs.shift().done(err || null);
  return world;
}

test('a flush asked for while one runs follows it, and flushes asked for meanwhile make one', () => {
  const w = makeStore();
  w.store.flush();
  assert.deepEqual(w.calls, [], 'nothing is written before the saved files are read back');
  w.store.start(false);
  assert.deepEqual(w.calls, ['read']);
  assert.equal(w.runs, 0, 'the game starts only once /data holds what was saved');
  w.end();
  assert.equal(w.runs, 1);
  w.store.flush();
  w.store.flush();
  w.store.flush();
  assert.deepEqual(w.calls, ['read', 'write'], 'one write at a time');
  w.end();
  assert.deepEqual(w.calls, ['read', 'write', 'write'], 'the flush asked for meanwhile is not dropped');
  w.end();
  assert.deepEqual(w.calls, ['read', 'write', 'write'], 'and runs once');
  assert.equal(w.syncs.length, 0);
  assert.equal(w.said, '');
});

test('storage that fails is said on the page and the game plays on', () => {
  const cases = [
    { name: 'no IndexedDB', options: { hasIndexedDB: false }, fail: () => {}, writes: false },
    { name: 'the read fails', options: {}, fail: w => w.end('UnknownError'), writes: false },
    { name: 'the sync throws', options: { throwOnSync: true }, fail: () => {}, writes: false },
  ];
  for (const c of cases) {
    const w = makeStore(c.options);
    w.store.start(false);
    c.fail(w);
    assert.equal(w.runs, 1, `${c.name}: the game starts`);
    assert.match(w.said, /^Progress cannot be saved in this browser/, c.name);
    const before = w.calls.length;
    w.store.flush();
    assert.equal(w.calls.length, before, `${c.name}: nothing unread is written over what was saved`);
  }

  const w = makeStore();
  w.store.start(false);
  w.end();
  w.store.flush();
  w.end('QuotaExceededError');
  assert.equal(w.said, 'Progress cannot be saved in this browser (QuotaExceededError).');
  w.store.notice('Knockblock: settings file /data/settings.json is damaged');
  assert.equal(w.said.split('\n').length, 2, 'each notice on a line of its own');
  w.store.flush();
  assert.deepEqual(w.calls, ['read', 'write', 'write'], 'a failed write does not stop the next one');
});
