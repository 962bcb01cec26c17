// Phone screens: a screen with more pixels than the drawing budget gets a buffer of the same
// shape within it, and a finger still lands where it is put.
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
