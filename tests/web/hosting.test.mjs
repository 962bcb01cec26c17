// The site hosted as others would: under a strict Content-Security-Policy (scripts/serve-web.sh
// sends one), under a sub-path, and failing plainly on the page when it cannot run.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import * as h from './harness.mjs';

let chrome;
const folders = [];
before(async () => { chrome = await h.launchBrowser(); });
after(async () => {
  await chrome?.close();
  for (const f of folders) fs.rmSync(f, { recursive: true, force: true });
});

// A copy of the built site at `sub` inside a new host folder, leaving out the files `omit`
// matches; returns the host folder.
function hostCopy(sub, omit = () => false) {
  const host = fs.mkdtempSync(path.join(os.tmpdir(), 'knockblock-host-'));
  folders.push(host);
  const into = path.join(host, sub);
  fs.mkdirSync(into, { recursive: true });
  for (const f of fs.readdirSync(h.site)) if (!omit(f)) fs.copyFileSync(path.join(h.site, f), path.join(into, f));
  return host;
}

async function statusText(page, timeout = 30000) {
  await page.waitForFunction(() => document.getElementById('status')?.className === 'error', { timeout });
  return page.evaluate(() => document.getElementById('status').textContent);
}

test('the page holds no inline script, style or handler, and plays under the strict policy', async () => {
  const html = fs.readFileSync(path.join(h.site, 'index.html'), 'utf8');
  assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/, 'an inline script');
  assert.doesNotMatch(html, /<style|\sstyle=|\son[a-z]+=/i, 'inline style or an event handler attribute');
  const server = await h.serveSite();
  try {
    const { page, errors } = await h.openGame(chrome.browser, server.url);
    const policy = await page.evaluate(async () => (await fetch('index.html')).headers.get('content-security-policy'));
    assert.equal(policy, "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'");
    await h.waitForState(page, x => x.frames > 30, 'frames under the policy');
    assert.deepEqual(errors, [], 'no policy violation or other error');
    await page.close();
  } finally {
    server.stop();
  }
});

test('the game plays from a sub-path, its worker scoped to it', async () => {
  const server = await h.serveSite(hostCopy('games/knockblock'));
  try {
    const { page } = await h.openGame(chrome.browser, server.url + 'games/knockblock/');
    const scope = await page.evaluate(() => navigator.serviceWorker.ready.then(r => r.scope));
    assert.equal(scope, server.url + 'games/knockblock/');
    assert.equal((await h.state(page)).level, 0);
    await page.close();
  } finally {
    server.stop();
  }
});

test('a page that cannot run says why on the page', async () => {
  const page = await chrome.browser.newPage();
  // A missing program file.
  const server = await h.serveSite(hostCopy('.', f => f.startsWith('knockblock.wasm')));
  try {
    await page.goto(server.url, { waitUntil: 'load' });
    assert.match(await statusText(page), /^Knockblock cannot run: /);
  } finally {
    server.stop();
  }
  // Opened as a file.
  await page.goto(pathToFileURL(path.join(h.site, 'index.html')).href, { waitUntil: 'load' });
  assert.match(await statusText(page), /must be opened from a web server/);
  // A browser without WebGL 2 (its canvases give no such context).
  const plain = await h.serveSite();
  try {
    await page.evaluateOnNewDocument(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
      };
    });
    await page.goto(plain.url, { waitUntil: 'load' });
    assert.match(await statusText(page), /no WebGL 2/);
  } finally {
    plain.stop();
  }
  await page.close();
});
