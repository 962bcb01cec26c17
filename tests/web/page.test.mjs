// The page itself: it loads cleanly at a phone's size, draws the first level, reads the other
// levels after it, follows a rotation, and plays again with no network once it has been visited.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

let server, chrome;
before(async () => { server = await h.serveSite(); chrome = await h.launchBrowser(); });
after(async () => { await chrome?.close(); server?.stop(); });

test('the page loads with no console error and draws the sky, the blocks and the title', async () => {
  const { page, errors } = await h.openGame(chrome.browser, server.url);
  const s = await h.state(page);
  assert.deepEqual([s.level, s.width, s.height], [0, 1080, 1920], 'level 1 at 540x960 CSS pixels times 2');
  await h.waitForState(page, x => x.frames > 30, 'the opening fade');
  const shot = await h.screenStats(page);
  assert.equal(shot.width, 1080);
  const [r, g, b] = shot.sky;
  assert.ok(b > r && b > 200 && r > 150, `a light blue sky, not ${shot.sky}`);
  assert.ok(shot.title > 0.01, `white title text at the top (${shot.title})`);
  assert.ok(shot.blocks > 0.02, `coloured blocks in the middle (${shot.blocks})`);
  const scrolled = await page.evaluate(() => document.scrollingElement.scrollHeight <= innerHeight);
  assert.ok(scrolled, 'nothing to scroll');
  assert.deepEqual(errors, []);
  await page.close();
});

test('after the first frame the other level files are read in idle time, with no error', async () => {
  const { page, errors } = await h.openGame(chrome.browser, server.url);
  // kb_read_levels(0) reads nothing and says whether some are left.
  await page.waitForFunction(() => Module._kb_read_levels(0) === 0, { timeout: 60000 });
  const s = await h.state(page);
  assert.ok(s.frames > 5 && s.blocks > 0, `still playing: ${JSON.stringify(s)}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the canvas follows a rotation to landscape at the device pixel ratio', async () => {
  const { page } = await h.openGame(chrome.browser, server.url);
  await page.setViewport({ width: 960, height: 540, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const s = await h.waitForState(page, x => x.width === 1920, 'the landscape size');
  assert.equal(s.height, 1080);
  await page.close();
});

test('after one visit the game plays with no network', async () => {
  const { page, errors } = await h.openGame(chrome.browser, server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null || location.reload(), { timeout: 20000 });
  await h.waitForGame(page);
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  await h.waitForGame(page);
  const s = await h.state(page);
  assert.equal(s.level, 0);
  assert.deepEqual(errors.filter(e => !/ERR_INTERNET_DISCONNECTED/.test(e)), []);
  await page.close();
});
