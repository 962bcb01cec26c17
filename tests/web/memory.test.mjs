// The page's memory under the game's heaviest work: a hint asked on a walled-in room (blocks
// that can slide but never leave, so the search runs until its budget) leaves the program's
// memory under 128 MB, and the game goes on drawing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

let server, chrome;
before(async () => { server = await h.serveSite(); chrome = await h.launchBrowser(); });
after(async () => { await chrome?.close(); server?.stop(); });

// A 6 x 5 x 4 room walled in by stones, every fifth cell free and the rest unit blocks.
function walledRoom() {
  const blocks = [], obstacles = [], unit = [{ offset: [0, 0, 0], size: [0.98, 0.98, 0.98] }];
  const colours = ['#E74C3C', '#3498DB', '#2ECC71', '#F1C40F', '#9B59B6'];
  for (let x = -1; x <= 6; ++x)
    for (let y = -1; y <= 5; ++y)
      for (let z = -1; z <= 4; ++z) {
        const inside = x >= 0 && x < 6 && y >= 0 && y < 5 && z >= 0 && z < 4;
        if (!inside) obstacles.push({ position: [x - 3, y - 2, z - 2], size: [0.98, 0.98, 0.98] });
        else if ((x + 2 * y + 3 * z) % 5 !== 0)
          blocks.push({ position: [x - 3, y - 2, z - 2], rotation: [0, 0, 0], pieces: unit, color: colours[(x + y + z) % 5] });
      }
  return JSON.stringify({ totalMoveCount: -1, levelIncome: 1, blocks, obstacles });
}

test('a hint searched on a walled-in room keeps the page under 128 MB', async () => {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.evaluateOnNewDocument(room => {
    window.kbBeforeStart = fs => fs.writeFile('/assets/levels/level01.json', room);
  }, walledRoom());
  await page.goto(server.url, { waitUntil: 'load' });
  await h.waitForGame(page);
  const memory = () => page.evaluate(() => HEAP8.buffer.byteLength);
  const start = await memory();
  assert.ok((await h.state(page)).blocks > 90, 'the room is on screen');
  await h.tap(page, await h.tapPoint(page, 'hint'));
  const frames = (await h.state(page)).frames;
  await h.waitForState(page, s => s.frames > frames + 30, 'frames after the hint');
  const peak = await memory();
  assert.ok(peak <= 128 * 1024 * 1024, `the memory grew from ${start} to ${peak} bytes`);
  await page.close();
});
