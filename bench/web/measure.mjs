// Measures the browser build against its goals and prints one line per goal (the run fails,
// exit code 1, when one is missed):
//   download   every file of the site, bytes as built, and as sent packed with gzip and with
//              brotli (the .gz and .br copies the build writes; goals: at most 2 MB as built, at
//              most 800 KB with brotli)
//   first frame  ms from navigation start to the first drawn frame, in headless chromium
//   start-up     at 4x CPU throttling (DevTools' CPU slow-down, a mid-range phone on this machine),
//                the site served from localhost and in the browser's cache: the longest task of the
//                page before its first drawn frame, as the browser's long-task entries report it
//                (goal: at most 200 ms), that first frame from navigation start (goal: at
//                most 1500 ms), and the longest task of the 180 frames after it, while the sounds
//                are made and the other levels read (goal: at most 50 ms)
//   frame time   median and 90th percentile of the gaps between animation frames over 300 frames,
//                on the largest shipped level at 540 x 960 CSS pixels, device pixel ratio 2
//                (SwiftShader WebGL 2 on the CPU); goal: median at most 16.7 ms
//   long tasks   the longest main-thread task (PerformanceObserver "longtask") while the
//                largest level is played at 4x CPU throttling: a hint asked before each move,
//                then a drag that takes a block out (and the dead-end question after it);
//                goal: no task over 50 ms
// Usage: node bench/web/measure.mjs   (after cmake --build --preset web and npm ci in tests/web)
import fs from 'node:fs';
import path from 'node:path';
import * as h from '../../tests/web/harness.mjs';

// Records a missed goal: the line says so and the run ends with exit code 1.
function goal(met) {
  if (!met) process.exitCode = 1;
  return met ? '' : ' MISSED';
}

// A file's size as sent with `suffix` ('' as built, '.gz', '.br'): its packed copy where the
// build wrote one, else the file itself.
const files = fs.readdirSync(h.site).filter(f => !/\.(br|gz)$/.test(f));
const sent = suffix => files.map(f => {
  const packed = path.join(h.site, f + suffix);
  return fs.statSync(suffix && fs.existsSync(packed) ? packed : path.join(h.site, f)).size;
}).reduce((a, b) => a + b, 0);
const [raw, gz, br] = [sent(''), sent('.gz'), sent('.br')];
console.log(`download: ${files.length} files, ${raw} bytes as built${goal(raw <= 2e6)}, ${gz} with gzip, ` +
            `${br} with brotli${goal(br <= 800e3)} (goals: at most 2 MB as built, 800 KB with brotli)`);

// The largest level by block count, and the saved state that opens it.
const root = h.root;
const scene = JSON.parse(fs.readFileSync(path.join(root, 'assets', 'scenes', 'game.json'), 'utf8'));
const count = f => JSON.parse(fs.readFileSync(path.join(root, 'assets', 'levels', f), 'utf8')).blocks.length;
const candidates = [
  ...scene.levels.map((f, i) => ({ f, settings: { LevelKey: i } })),
  ...scene.bossLevels.map((f, i) => ({ f, settings: { LevelKey: scene.bossLevelFrequency - 1, BossLevelKey: i, IsBossLevelKey: 1 } })),
];
const largest = candidates.map(c => ({ ...c, blocks: count(c.f) })).sort((a, b) => b.blocks - a.blocks)[0];

// Plays the largest level at 4x CPU throttling, a hint before each of up to `moves` moves,
// and returns the main-thread tasks over 50 ms (their lengths, ms) and the hints asked.
async function longTasks(browser, url, moves = 8) {
  const p = await browser.newPage();
  await p.setViewport({ width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await p.evaluateOnNewDocument(settings => {
    window.kbBeforeStart = fs => fs.writeFile('/data/settings.json', JSON.stringify(settings));
    window.kbLongTasks = [];
    new PerformanceObserver(list => { for (const e of list.getEntries()) window.kbLongTasks.push(e.duration); })
      .observe({ type: 'longtask', buffered: true });
  }, { ...largest.settings, FreeHintsKey: 999 });
  await p.goto(url, { waitUntil: 'load' });
  await h.waitForGame(p);
  if (largest.settings.IsBossLevelKey) await h.tap(p, await h.tapPoint(p, 'boss_play'));
  await h.waitForState(p, x => x.frames > 120, 'the level to settle');
  // Loading is not play: only the tasks from here on count.
  await p.evaluate(() => { window.kbLongTasks = []; });
  const cdp = await p.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  let hints = 0;
  for (let i = 0; i < moves && !(await h.state(p)).passed; ++i) {
    await h.tap(p, await h.tapPoint(p, 'hint'));
    ++hints;
    const frames = (await h.state(p)).frames;
    await h.waitForState(p, x => x.frames > frames + 20, 'frames after the hint');
    await h.touchPath(p, await h.clearDrag(p));
    const after = (await h.state(p)).frames;
    await h.waitForState(p, x => x.frames > after + 20, 'frames after the move');
  }
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  const tasks = await p.evaluate(() => window.kbLongTasks);
  await p.close();
  return { tasks, hints };
}

// The start-up at `rate` times CPU slow-down: the longest task that began before the first
// frame was drawn, and that first frame (ms from navigation start).
async function startUpAt(browser, url, rate) {
  const page = await browser.newPage();
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.evaluateOnNewDocument(() => {
    window.kbStartTasks = [];
    new PerformanceObserver(list => { for (const e of list.getEntries()) kbStartTasks.push(e); })
      .observe({ type: 'longtask', buffered: true });
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await page.goto(url, { waitUntil: 'load' });
  await h.waitForGame(page);
  // The first seconds of play too: the sounds and the music, and the other levels' files, are
  // made and read after the first frame, a piece at a time.
  await h.waitForState(page, x => x.frames > 180, 'the first seconds of play');
  const times = await page.evaluate(() => ({
    longest: Math.max(0, ...kbStartTasks.filter(e => e.startTime < kbTimes.firstFrame).map(e => e.duration)),
    afterFirst: Math.max(0, ...kbStartTasks.filter(e => e.startTime >= kbTimes.firstFrame).map(e => e.duration)),
    firstFrame: kbTimes.firstFrame,
  }));
  await cdp.detach();
  await page.close();
  return times;
}

const server = await h.serveSite();
const chrome = await h.launchBrowser();
try {
  const { page } = await h.openGame(chrome.browser, server.url);
  const first = await page.evaluate(() => kbTimes.firstFrame);
  console.log(`first frame: ${first.toFixed(0)} ms after navigation start${goal(first <= 2000)} (goal: within 2000 ms)`);
  await page.close();

  // A second visit: the site is in the browser's cache, as for a player coming back.
  const slow = await startUpAt(chrome.browser, server.url, 4);
  console.log(`start-up at 4x CPU throttling: longest task ${slow.longest.toFixed(0)} ms${goal(slow.longest <= 200)}, ` +
              `first frame ${slow.firstFrame.toFixed(0)} ms after navigation start${goal(slow.firstFrame <= 1500)}, ` +
              `longest task of the first 180 frames after it ${slow.afterFirst.toFixed(0)} ms${goal(slow.afterFirst <= 50)} ` +
              '(goals: at most 200 ms, 1500 ms and 50 ms)');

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
              `90th percentile ${at(0.9)} ms over ${gaps.length} frames${goal(Number(at(0.5)) <= 16.7)} (goal: median at most 16.7 ms)`);
  await p.close();

  const { tasks, hints } = await longTasks(chrome.browser, server.url);
  const longest = Math.max(0, ...tasks);
  console.log(`long tasks: ${largest.f} at 4x CPU throttling with ${hints} hints: ${tasks.length} tasks over 50 ms, the longest ` +
              `${longest.toFixed(0)} ms${goal(tasks.length === 0)} (goal: no task over 50 ms)`);
} finally {
  await chrome.close();
  server.stop();
}
