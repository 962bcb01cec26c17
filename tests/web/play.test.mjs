// Playing with a finger or the mouse: a drag takes a block out, sound starts with the first
// gesture, clearing level 1 pays, and the level, the money and the sound switch are still there
// after a reload (browser storage); the switch silences the game. A press and a release that
// arrive within one browser frame still make a tap; a tap lands where it is on screen (the
// mirrored point, top for bottom, is not it); a second finger neither moves the held block nor
// takes over the drag.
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
  for (let i = 0; i < 30 && !(await h.state(page)).passed; ++i) await h.touchPath(page, await h.clearDrag(page));
  assert.ok((await h.state(page)).passed, 'the drags cleared the level');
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

// A finger down and up within one task of the page (so within one browser frame) on a point
// given in CSS pixels, as synthetic touch events on the canvas.
const quickTap = ([x, y]) => page.evaluate((cx, cy) => {
  const canvas = document.getElementById('canvas');
  const t = new Touch({ identifier: 7, target: canvas, clientX: cx, clientY: cy, radiusX: 4, radiusY: 4, force: 1 });
  canvas.dispatchEvent(new TouchEvent('touchstart', { touches: [t], targetTouches: [t], changedTouches: [t], bubbles: true, cancelable: true }));
  canvas.dispatchEvent(new TouchEvent('touchend', { touches: [], targetTouches: [], changedTouches: [t], bubbles: true, cancelable: true }));
}, x, y);

test('a press and a release within one browser frame still make a tap', async () => {
  for (let i = 0; i < 2; ++i) {
    const was = (await h.state(page)).sounds;
    await quickTap(await h.tapPoint(page, 'sounds'));
    await h.waitForState(page, s => s.sounds === 1 - was, `the switch to turn ${was ? 'off' : 'on'} (tap ${i + 1})`, 5000);
  }
});

test('a tap reaches the point it is on, not the point mirrored top for bottom', async () => {
  const sw = await h.tapPoint(page, 'sounds');
  const { height } = await page.evaluate(() => ({ height: document.getElementById('canvas').getBoundingClientRect().height }));
  const mirrored = [sw[0], height - sw[1]];
  assert.ok(mirrored[1] < height / 4, 'the switch is low on the screen, its mirror high up');
  const was = (await h.state(page)).sounds;
  const framesBefore = (await h.state(page)).frames;
  await h.tap(page, mirrored);
  await h.waitForState(page, s => s.frames > framesBefore + 10, 'some frames after the tap');
  assert.equal((await h.state(page)).sounds, was, 'the tap high up did not reach the switch low down');
  await h.tap(page, sw);
  await h.waitForState(page, s => s.sounds === 1 - was, 'the tap on the switch to reach it', 5000);
  await h.tap(page, sw);
  await h.waitForState(page, s => s.sounds === was, 'the switch back', 5000);
});

test('a second finger neither moves the held block nor takes over the drag', async () => {
  const start = await h.waitForState(page, s => s.blocks > 1 && s.moves > 1 && !s.passed, 'a level with blocks to take out');
  const path = await h.clearDrag(page);
  const cdp = await page.createCDPSession();
  const frames = n => page.evaluate(k => new Promise(done => {
    let left = k;
    const tick = () => (--left <= 0 ? done() : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }), n);
  const point = ([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 });
  // The second finger makes the same drag as the first, from a point off to the side: were
  // it the pointer, the held block would follow it out.
  const { width } = await page.evaluate(() => ({ width: document.getElementById('canvas').getBoundingClientRect().width }));
  const side = path[0][0] > width / 2 ? -width / 4 : width / 4;
  const second = path.map(([x, y]) => [x + side, y]);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point(path[0], 1)] });
  await frames(2);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point(path[0], 1), point(second[0], 2)] });
  await frames(2);
  for (const p of second.slice(1)) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point(path[0], 1), point(p, 2)] });
    await frames(1);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point(path[0], 1)] });
  await frames(10);
  const held = await h.state(page);
  assert.deepEqual([held.blocks, held.moves], [start.blocks, start.moves], 'the second finger moved nothing');
  // The first finger still holds the block and takes it out.
  for (const p of path.slice(1)) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point(p, 1)] });
    await frames(1);
  }
  await frames(1);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await frames(2);
  await cdp.detach();
  const after = await h.waitForState(page, s => s.blocks === start.blocks - 1, 'the first finger to take the block out');
  assert.equal(after.moves, start.moves - 1);
});
