// Shared set-up for the browser tests: serves build/web/site on 127.0.0.1, starts the system's
// chromium headless (WebGL 2 on the CPU through SwiftShader) through puppeteer-core, and gives
// the tests the game's numbers and a finger (DevTools protocol touch events).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const site = process.env.KNOCKBLOCK_SITE || path.join(root, 'build', 'web', 'site');

// The chromium on PATH (Debian names it chromium).
export function findChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH: run scripts/setup.sh');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
    s.on('error', reject);
  });
}

async function waitForServer(port) {
  for (let i = 0; i < 100; ++i) {
    const ok = await new Promise(resolve => {
      const c = net.connect(port, '127.0.0.1', () => { c.end(); resolve(true); });
      c.on('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise(r => setTimeout(r, 100));
  }
  throw new Error(`the site server did not start on port ${port}`);
}

// Serves the built site with scripts/serve-web.sh; returns { url, stop }. `folder` serves another
// folder (a copy of the site, a host folder that holds one under a sub-path, a site with a file
// missing) through the same server, without the script's check that a built site is there.
export async function serveSite(folder = null) {
  if (!fs.existsSync(path.join(site, 'knockblock.wasm')))
    throw new Error(`${site} is not built: run cmake --preset web && cmake --build --preset web`);
  const port = await freePort();
  const server = folder === null
    ? spawn('bash', [path.join(root, 'scripts', 'serve-web.sh'), String(port), '127.0.0.1'],
            { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, KNOCKBLOCK_SITE: site } })
    : spawn('python3', [path.join(root, 'scripts', 'serve_web.py'), String(port), '127.0.0.1', folder],
            { stdio: ['ignore', 'ignore', 'pipe'] });
  await waitForServer(port);
  return { url: `http://127.0.0.1:${port}/`, stop: () => server.kill() };
}

// A fresh browser with its own profile (so storage starts empty); close() removes the profile.
export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'knockblock-web-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', `--user-data-dir=${profile}`, '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: false, args, protocolTimeout: 120000 });
  const close = async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); };
  return { browser, close };
}

// A phone-shaped page (540 x 960 CSS pixels, pixel ratio 2, touch) that records console errors.
export async function openGame(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const errors = [];
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', e => errors.push(String(e)));
  await page.goto(url, { waitUntil: 'load' });
  await waitForGame(page);
  return { page, errors };
}

// Waits until the game has drawn frames.
export async function waitForGame(page) {
  try {
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && kbStorage.ready &&
                                     JSON.parse(UTF8ToString(Module._kb_state())).frames > 5, { timeout: 60000 });
  } catch (e) {
    const seen = await page.evaluate(() => JSON.stringify({
      loaded: typeof Module !== 'undefined', ran: typeof Module !== 'undefined' && !!Module.calledRun,
      storage: typeof kbStorage !== 'undefined' && kbStorage.ready,
      status: document.getElementById('status')?.textContent ?? null })).catch(x => String(x));
    throw new Error(`the game did not start drawing: ${seen}`);
  }
}

// The game's numbers: level, money, moves, passed, blocks, sounds, frames, width, height.
export async function state(page) {
  return page.evaluate(() => JSON.parse(UTF8ToString(Module._kb_state())));
}

export async function waitForState(page, test, what, timeout = 30000) {
  const start = Date.now();
  let s;
  while (Date.now() - start < timeout) {
    s = await state(page);
    if (test(s)) return s;
    await new Promise(r => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(s)}`);
}

// Where to tap the named UI object (CSS pixels), waiting until it can be tapped.
export async function tapPoint(page, name, timeout = 30000) {
  await page.waitForFunction(n => Module.ccall('kb_tap_point', 'string', ['string'], [n]) !== '', { timeout }, name);
  return JSON.parse(await page.evaluate(n => Module.ccall('kb_tap_point', 'string', ['string'], [n]), name));
}

// A drag that takes out a block whose path is clear (CSS pixels), waiting until there is one.
export async function clearDrag(page, timeout = 30000) {
  await page.waitForFunction(() => UTF8ToString(Module._kb_clear_drag()) !== '[]', { timeout });
  return JSON.parse(await page.evaluate(() => UTF8ToString(Module._kb_clear_drag())));
}

const nextFrames = (page, n) => page.evaluate(k => new Promise(done => {
  let left = k;
  const tick = () => (--left <= 0 ? done() : requestAnimationFrame(tick));
  requestAnimationFrame(tick);
}), n);

// One finger along `points`: down at the first, a move per point a frame apart, up at the last.
export async function touchPath(page, points) {
  const cdp = await page.createCDPSession();
  const at = ([x, y]) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(points[0]) });
  await nextFrames(page, 2);
  for (const p of points.slice(1)) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(p) });
    await nextFrames(page, 1);
  }
  await nextFrames(page, 1);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await nextFrames(page, 2);
  await cdp.detach();
}

export const tap = (page, point) => touchPath(page, [point]);

// Colour counts over the page as a screenshot shows it, in CSS-pixel fractions of the page:
// `sky` the mean colour of the top-left corner, `title` the share of near-white pixels in the
// title band (top 12 %, middle half), `blocks` the share of strongly coloured pixels in the
// middle band (25 % to 75 % of the height).
export async function screenStats(page) {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async b64 => {
    // Decoded from bytes, not from a data: address, which the page's policy does not allow.
    const bytes = Uint8Array.from(atob(b64), ch => ch.charCodeAt(0));
    const img = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const w = img.width, h = img.height;
    const px = g.getImageData(0, 0, w, h).data;
    const at = (x, y) => { const i = (y * w + x) * 4; return [px[i], px[i + 1], px[i + 2]]; };
    let sky = [0, 0, 0], n = 0;
    for (let y = 0; y < h * 0.03; ++y) for (let x = 0; x < w * 0.1; ++x) { const p = at(x, y); sky = sky.map((s, k) => s + p[k]); ++n; }
    sky = sky.map(s => Math.round(s / n));
    let white = 0, band = 0;
    for (let y = 0; y < h * 0.12; ++y) for (let x = Math.floor(w * 0.25); x < w * 0.75; ++x) {
      const [r, gg, b] = at(x, y); ++band;
      if (r > 235 && gg > 235 && b > 235) ++white;
    }
    let vivid = 0, mid = 0;
    for (let y = Math.floor(h * 0.25); y < h * 0.75; y += 2) for (let x = 0; x < w; x += 2) {
      const [r, gg, b] = at(x, y); ++mid;
      if (Math.max(r, gg, b) - Math.min(r, gg, b) > 90) ++vivid;
    }
    return { sky, title: white / band, blocks: vivid / mid, width: w, height: h };
  }, png);
}

// The mouse along `points`, button held from the first to the last.
export async function mousePath(page, points) {
  await page.mouse.move(...points[0]);
  await page.mouse.down();
  await nextFrames(page, 2);
  for (const p of points.slice(1)) {
    await page.mouse.move(...p);
    await nextFrames(page, 1);
  }
  await nextFrames(page, 1);
  await page.mouse.up();
  await nextFrames(page, 2);
}
