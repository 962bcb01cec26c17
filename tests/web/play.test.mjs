// Playing with a finger: a drag takes a block out, clearing level 1 pays, and the level, the
// money and the sound switch are still there after a reload (browser storage).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

let server, chrome, page;
before(async () => {
  server = await h.serveSite();
  chrome = await h.launchBrowser();
  ({ page } = await h.openGame(chrome.browser, server.url));
});
after(async () => { await chrome?.close(); server?.stop(); });

test('a touch drag on a block whose path is clear takes it out and uses a move', async () => {
  const before = await h.waitForState(page, s => s.blocks > 0 && s.moves > 0, 'the first level');
  await h.touchPath(page, await h.clearDrag(page));
  const after = await h.waitForState(page, s => s.blocks === before.blocks - 1, 'the block to leave');
  assert.equal(after.moves, before.moves - 1);
});

test('clearing level 1 shows the success panel and a tap on it raises the money', async () => {
  while (!(await h.state(page)).passed) await h.touchPath(page, await h.clearDrag(page));
  const passed = await h.state(page);
  await h.tap(page, await h.tapPoint(page, 'success'));
  const paid = await h.waitForState(page, s => s.money > passed.money, 'the money to rise');
  assert.equal(paid.level, 1, 'level 2 is next');
});

test('a reload keeps the level and the money', async () => {
  const kept = await h.waitForState(page, s => s.level === 1 && !s.passed && s.blocks > 0, 'level 2 on screen');
  await new Promise(r => setTimeout(r, 500));  // the storage flush is asynchronous
  await page.reload({ waitUntil: 'load' });
  await h.waitForGame(page);
  const s = await h.state(page);
  assert.deepEqual([s.level, s.money], [kept.level, kept.money]);
});

test('the sound switch keeps its state across a reload', async () => {
  assert.equal((await h.state(page)).sounds, 1);
  await h.tap(page, await h.tapPoint(page, 'sounds'));
  await h.waitForState(page, s => s.sounds === 0, 'sound off');
  await new Promise(r => setTimeout(r, 500));
  await page.reload({ waitUntil: 'load' });
  await h.waitForGame(page);
  assert.equal((await h.state(page)).sounds, 0);
  assert.ok(await page.evaluate(() => Module.ccall('kb_tap_point', 'string', ['string'], ['sounds_off']) !== ''),
            'the switch shows sound off');
});
