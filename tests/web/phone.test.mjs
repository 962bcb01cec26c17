// Phone screens: a screen with more pixels than the drawing budget gets a buffer of the same
// shape within it, and a finger still lands where it is put; a phone on its side has controls a
// finger can hit and a moves text that reads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const kBudget = 1080 * 1920;
let server, chrome;
before(async () => { server = await h.serveSite(); chrome = await h.launchBrowser(); });
after(async () => { await chrome?.close(); server?.stop(); });

test('a 1440 x 3200 phone draws within the pixel budget, its shape kept, and takes taps', async () => {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 720, height: 1600, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.goto(server.url, { waitUntil: 'load' });
  await h.waitForGame(page);
  const s = await h.state(page);
  assert.ok(s.width * s.height <= kBudget && s.width * s.height > kBudget * 0.99, `${s.width} x ${s.height}`);
  assert.ok(Math.abs(s.width / s.height - 720 / 1600) < 0.002, `the shape of the screen: ${s.width} x ${s.height}`);
  await h.tap(page, await h.tapPoint(page, 'sounds'));
  await h.waitForState(page, x => x.sounds === 0, 'the sound switch tapped');
  await page.close();
});

test('an 844 x 390 landscape phone: every control at least 44 CSS px, the moves text at least 12', async () => {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true });
  await page.goto(server.url, { waitUntil: 'load' });
  await h.waitForGame(page);
  await h.waitForState(page, x => x.frames > 10, 'a few frames');
  const ui = JSON.parse(await page.evaluate(() => UTF8ToString(Module._kb_ui())));
  const names = ui.controls.map(c => c.name);
  for (const name of ['levels', 'daily', 'sounds', 'music', 'send', 'vibrations', 'hint', 'undo', 'restart_play'])
    assert.ok(names.includes(name), `${name} is shown: ${names}`);
  for (const c of ui.controls) {
    assert.ok(Math.min(c.w, c.h) >= 44, `${c.name} is ${c.w.toFixed(1)} x ${c.h.toFixed(1)} CSS px`);
    assert.ok(c.x >= 0 && c.y >= 0 && c.x + c.w <= 844.5 && c.y + c.h <= 390.5, `${c.name} is on the screen`);
  }
  assert.ok(ui.texts.MoveCountText >= 12, `the moves text is ${ui.texts.MoveCountText} CSS px`);
  // The control tapped where the game says is the one that answers (the switch as the profile
  // stored it, flipped).
  const before = (await h.state(page)).sounds;
  await h.tap(page, await h.tapPoint(page, 'sounds'));
  await h.waitForState(page, x => x.sounds === 1 - before, 'the sound switch tapped');
  await page.close();
});
