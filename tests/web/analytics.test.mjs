// The browser build sends its analytics lines to the collector named in config.json, and keeps
// the id of the last line the collector confirmed in /data/analytics.sent. Needs the native
// program for the collector ($KB_KNOCKBLOCK, else build/default/app/knockblock); skips without it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import * as h from './harness.mjs';

const knockblock = process.env.KB_KNOCKBLOCK || path.join(h.root, 'build', 'default', 'app', 'knockblock');
const token = 'web-analytics-test';
let server, chrome, collector, dir;

before(async () => {
  if (!fs.existsSync(knockblock)) return;
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kb-web-analytics-'));
  const proc = spawn(knockblock, ['collect', '--listen', '127.0.0.1:0', '--db', `sqlite:${path.join(dir, 'events.db')}`],
                     { stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, KNOCKBLOCK_REPORT_TOKEN: token } });
  const line = await new Promise(resolve => readline.createInterface({ input: proc.stdout }).once('line', resolve));
  collector = { url: `http://127.0.0.1:${/127\.0\.0\.1:(\d+)/.exec(line)[1]}`, proc };
  // The page's policy lets it post to the collector, as a host that sends analytics sets it.
  process.env.KNOCKBLOCK_CSP = `default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self' ${collector.url}`;
  server = await h.serveSite();
  chrome = await h.launchBrowser();
});
after(async () => {
  await chrome?.close();
  server?.stop();
  collector?.proc.kill('SIGTERM');
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

async function storedEvents() {
  const r = await fetch(`${collector.url}/report.json`, { headers: { Authorization: `Bearer ${token}` } });
  return (await r.json()).events;
}

test('the lines go to the collector of config.json and the cursor keeps the last one', { skip: !fs.existsSync(knockblock) && 'no native knockblock to run the collector' }, async () => {
  const page = await chrome.browser.newPage();
  const errors = [];
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  await page.setRequestInterception(true);
  page.on('request', r => {
    if (new URL(r.url()).pathname.endsWith('/config.json'))
      r.respond({ status: 200, contentType: 'application/json', body: JSON.stringify({ analyticsUrl: collector.url }) });
    else r.continue();
  });
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.goto(server.url, { waitUntil: 'load' });
  await h.waitForGame(page);

  // The first level's start is written at once, and sent.
  const start = Date.now();
  while (await storedEvents() < 1 && Date.now() - start < 20000) await new Promise(r => setTimeout(r, 200));
  assert.equal(await storedEvents(), 1);
  await page.waitForFunction(() => kbAnalytics.state().cursor && kbAnalytics.state().cursor.id !== '', { timeout: 10000 });
  const kept = await page.evaluate(() => ({
    cursor: JSON.parse(FS.readFile('/data/analytics.sent', { encoding: 'utf8' })),
    first: JSON.parse(FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' }).split('\n')[0]),
  }));
  assert.equal(kept.cursor.id, kept.first.id);
  assert.match(kept.first.install, /^[0-9a-f]{32}$/);
  assert.deepEqual(errors, []);
  await page.close();
});
