// Saved progress in the browser when it cannot be kept or is shared: two tabs of the site on
// one profile (one plays, a second says so and takes over, and the first never writes its
// older copy again), a browser without IndexedDB (the game plays, and says progress cannot be
// saved), and a damaged settings file (said on the page, kept aside).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

let server, chrome;
before(async () => { server = await h.serveSite(); chrome = await h.launchBrowser(); });
after(async () => { await chrome?.close(); server?.stop(); });

const notice = page => page.evaluate(() => document.getElementById('kb-notice')?.textContent ?? '');
const waitForNotice = (page, text) =>
  page.waitForFunction(t => (document.getElementById('kb-notice')?.textContent ?? '').includes(t), { timeout: 30000 }, text);
const settingsIn = page => page.evaluate(() => JSON.parse(FS.readFile('/data/settings.json', { encoding: 'utf8' })));

// A tab that is not expected to start the game.
async function openTab(url) {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

test('a second tab says the game is open in another, takes over, and the first never writes again', async () => {
  const { page: first } = await h.openGame(chrome.browser, server.url);
  await h.tap(first, await h.tapPoint(first, 'sounds'));
  await h.waitForState(first, s => s.sounds === 0, 'sound off in the first tab');
  await new Promise(r => setTimeout(r, 500));  // the flush is asynchronous

  const second = await openTab(server.url);
  await waitForNotice(second, 'Knockblock is open in another tab.');
  assert.equal(await second.evaluate(() => kbStorage.ready), false, 'the second tab does not play');
  await second.evaluate(() => { kbStorage.flush(); document.dispatchEvent(new Event('visibilitychange')); });

  await second.click('#kb-notice-button');
  await h.waitForGame(second);
  assert.equal((await h.state(second)).sounds, 0, 'the tab that took over reads what the first saved');
  await waitForNotice(first, 'this tab no longer saves progress');
  assert.equal(await notice(second), '');

  // The first tab's older copy stays out of storage: its own writes and its closing flush.
  await first.evaluate(() => {
    FS.writeFile('/data/settings.json', '{"Sounds":1,"LevelKey":0}');
    kbStorage.flush();
  });
  await first.close({ runBeforeUnload: true });
  await second.close({ runBeforeUnload: true });  // its closing flush writes what it holds
  await new Promise(r => setTimeout(r, 500));
  const { page: third } = await h.openGame(chrome.browser, server.url);
  assert.equal((await h.state(third)).sounds, 0, 'the stopped tab wrote nothing');
  await third.close();
});

test('without IndexedDB the game plays and says progress cannot be saved', async () => {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
  });
  await page.goto(server.url, { waitUntil: 'load' });
  await h.waitForGame(page);
  assert.match(await notice(page), /Progress cannot be saved in this browser/);
  await page.evaluate(() => kbStorage.flush());
  await h.waitForState(page, s => s.frames > 20, 'frames after a flush');
  await page.close();
});

test('a damaged settings file is said on the page and kept aside', async () => {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.evaluateOnNewDocument(() => {
    window.kbBeforeStart = fs => fs.writeFile('/data/settings.json', '{"LevelKey":2147483647}');
  });
  await page.goto(server.url, { waitUntil: 'load' });
  await h.waitForGame(page);
  assert.match(await notice(page), /settings file \/data\/settings\.json is damaged .*LevelKey/);
  assert.equal((await h.state(page)).level, 0, 'played from the start');
  await h.tap(page, await h.tapPoint(page, 'sounds'));
  await h.waitForState(page, s => s.sounds === 0, 'a write');
  assert.equal(await page.evaluate(() => FS.readFile('/data/settings.json.damaged', { encoding: 'utf8' })), '{"LevelKey":2147483647}');
  assert.equal((await settingsIn(page)).Sounds, 0);
  await page.close();
});
