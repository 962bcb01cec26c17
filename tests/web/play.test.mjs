// Playing with a finger or the mouse: a drag takes a block out, sound starts with the first
// gesture, clearing level 1 pays, and the level, the money and the sound switch are still there
// after a reload (browser storage); the switch silences the game.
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

const audio = () => page.evaluate(() => ({ state: kbAudio.ctx ? kbAudio.ctx.state : 'none', played: kbAudio.played }));

for (const [finger, drag] of [['touch', h.touchPath], ['mouse', h.mousePath]]) {
  test(`a ${finger} drag on a block whose path is clear takes it out and uses a move`, async () => {
    const before = await h.waitForState(page, s => s.blocks > 0 && s.moves > 0, 'the first level');
    await drag(page, await h.clearDrag(page));
    const after = await h.waitForState(page, s => s.blocks === before.blocks - 1, 'the block to leave');
    assert.equal(after.moves, before.moves - 1);
  });
}

test('sound starts with the first gesture', async () => {
  const a = await audio();
  assert.equal(a.state, 'running');
  assert.ok(a.played > 0, 'the drags made sounds');
});

test('clearing level 1 shows the success panel and a tap on it raises the money', async () => {
  const start = await h.state(page);
  while (!(await h.state(page)).passed) await h.touchPath(page, await h.clearDrag(page));
  await h.tap(page, await h.tapPoint(page, 'success'));
  // The count-up ends with the shown money at the stored total, on level 2.
  const paid = await h.waitForState(page, s => s.money > start.money && s.moneyShown === String(s.money) && s.level === 1,
                                    'the money to rise');
  assert.ok(paid.money > 0);
});

const analyticsLines = () => page.evaluate(() => {
  try { return FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' }).split('\n').filter(Boolean).length; } catch { return 0; }
});

// Each way of coming back: the same tab reloaded, or the tab closed and a new one opened.
for (const [how, comeBack] of [
  ['a reload', async () => { await page.reload({ waitUntil: 'load' }); await h.waitForGame(page); }],
  ['a closed tab', async () => { await page.close(); ({ page } = await h.openGame(chrome.browser, server.url)); }],
]) {
  test(`${how} keeps the level, the money and the analytics file`, async () => {
    const kept = await h.waitForState(page, s => s.level === 1 && !s.passed && s.blocks > 0, 'level 2 on screen');
    const lines = await analyticsLines();
    assert.ok(lines >= 3, 'level started, level completed and more were recorded');
    await new Promise(r => setTimeout(r, 500));  // the storage flush is asynchronous
    await comeBack();
    const s = await h.state(page);
    assert.deepEqual([s.level, s.money], [kept.level, kept.money]);
    assert.ok(await analyticsLines() >= lines, 'the analytics file kept its lines');
  });
}

test('the sound switch keeps its state across a reload', async () => {
  assert.equal((await h.state(page)).sounds, 1);
  await h.tap(page, await h.tapPoint(page, 'sounds'));
  await h.waitForState(page, s => s.sounds === 0, 'sound off');
  await page.waitForFunction(() => kbAudio.ctx && kbAudio.ctx.state === 'running');
  const quiet = await audio();
  await h.touchPath(page, await h.clearDrag(page));
  await h.waitForState(page, s => s.frames > 0, 'a frame');
  assert.equal((await audio()).played, quiet.played, 'no sound while the switch is off');
  await new Promise(r => setTimeout(r, 500));
  await page.reload({ waitUntil: 'load' });
  await h.waitForGame(page);
  assert.equal((await h.state(page)).sounds, 0);
  assert.ok(await page.evaluate(() => Module.ccall('kb_tap_point', 'string', ['string'], ['sounds_off']) !== ''),
            'the switch shows sound off');
});
