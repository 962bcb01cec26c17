// Measures the browser build against its goals and prints one line per goal:
//   download   knockblock .wasm + .js + .data, bytes before compression (goal: at most 3 MB)
//   first frame  ms from navigation start to the first drawn frame, in headless chromium
//   frame time   median and 90th percentile of the gaps between animation frames over 300 frames,
//                on the largest shipped level at 540 x 960 CSS pixels, device pixel ratio 2
//                (SwiftShader WebGL 2 on the CPU); goal: median at most 16.7 ms
// Usage: node bench/web/measure.mjs   (after cmake --build --preset web and npm ci in tests/web)
import fs from 'node:fs';
import path from 'node:path';
import * as h from '../../tests/web/harness.mjs';

const bytes = ['knockblock.wasm', 'knockblock.js', 'knockblock.data']
  .map(f => fs.statSync(path.join(h.site, f)).size).reduce((a, b) => a + b, 0);
console.log(`download: ${bytes} bytes (${(bytes / 1048576).toFixed(2)} MiB; goal at most 3 MB)`);

// The largest level by block count, and the saved state that opens it.
const root = h.root;
const scene = JSON.parse(fs.readFileSync(path.join(root, 'assets', 'scenes', 'game.json'), 'utf8'));
const count = f => JSON.parse(fs.readFileSync(path.join(root, 'assets', 'levels', f), 'utf8')).blocks.length;
const candidates = [
  ...scene.levels.map((f, i) => ({ f, settings: { LevelKey: i } })),
  ...scene.bossLevels.map((f, i) => ({ f, settings: { LevelKey: scene.bossLevelFrequency - 1, BossLevelKey: i, IsBossLevelKey: 1 } })),
];
const largest = candidates.map(c => ({ ...c, blocks: count(c.f) })).sort((a, b) => b.blocks - a.blocks)[0];

const server = await h.serveSite();
const chrome = await h.launchBrowser();
try {
  const { page } = await h.openGame(chrome.browser, server.url);
  const first = await page.evaluate(() => kbTimes.firstFrame);
  console.log(`first frame: ${first.toFixed(0)} ms after navigation start (goal: within 2000 ms)`);
  await page.close();

  const p = await chrome.browser.newPage();
  await p.setViewport({ width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await p.evaluateOnNewDocument(settings => {
    window.kbBeforeStart = fs => fs.writeFile('/data/settings.json', JSON.stringify(settings));
  }, largest.settings);
  await p.goto(server.url, { waitUntil: 'load' });
  await h.waitForGame(p);
  // A boss level opens with its offer over it: accept it, so the frames measured are the level's.
  if (largest.settings.IsBossLevelKey) await h.tap(p, await h.tapPoint(p, 'boss_play'));
  const s = await h.waitForState(p, x => x.frames > 120, 'the level to settle');
  const gaps = await p.evaluate(() => kbMeasureFrames(300));
  const at = q => gaps[Math.min(gaps.length - 1, Math.floor(gaps.length * q))].toFixed(2);
  console.log(`frame time: ${largest.f} (${s.blocks} blocks on screen, ${s.width}x${s.height} pixels): median ${at(0.5)} ms, ` +
              `90th percentile ${at(0.9)} ms over ${gaps.length} frames (goal: median at most 16.7 ms)`);
} finally {
  await chrome.close();
  server.stop();
}
