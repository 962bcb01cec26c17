// A new build reaches a returning player on the next load, and the offline copy of the old one
// goes, while the caches of other apps on the same host stay.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as h from './harness.mjs';

let deployed, server, chrome;
before(async () => {
  // A copy of the built site stands for the host's folder, so the test can deploy over it.
  deployed = fs.mkdtempSync(path.join(os.tmpdir(), 'knockblock-deploy-'));
  for (const f of fs.readdirSync(h.site)) fs.copyFileSync(path.join(h.site, f), path.join(deployed, f));
  server = await h.serveSite(deployed);
  chrome = await h.launchBrowser();
});
after(async () => {
  await chrome?.close();
  server?.stop();
  if (deployed) fs.rmSync(deployed, { recursive: true, force: true });
});

// Writes `file` of the deployed site anew (and drops its packed copies, as a fresh build would
// have written them again).
function deploy(file, edit) {
  const full = path.join(deployed, file);
  fs.writeFileSync(full, edit(fs.readFileSync(full, 'utf8')));
  for (const packed of ['.br', '.gz']) fs.rmSync(full + packed, { force: true });
}

test('a deployed build is played on the next load; only this site\'s older cache is deleted', async () => {
  const { page } = await h.openGame(chrome.browser, server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null || location.reload(), { timeout: 20000 });
  await h.waitForGame(page);
  await page.evaluate(() => caches.open('another-app').then(c => c.put('/another-app/data', new Response('kept'))));
  const before = await page.evaluate(() => caches.keys());
  const old = before.filter(k => k.startsWith('knockblock:'));
  assert.equal(old.length, 1, `one cache of this site: ${before}`);

  const build = old[0].slice(old[0].lastIndexOf(':') + 1);
  deploy('sw.js', t => t.replace(`'${build}'`, `'${build}-next'`));
  deploy('index.html', t => t.replace('<title>', '<meta name="deployed" content="next">\n<title>'));
  await page.reload({ waitUntil: 'load' });
  const marker = await page.evaluate(() => document.querySelector('meta[name=deployed]')?.content ?? null);
  assert.equal(marker, 'next', 'the new page on the first load after the deploy');
  await h.waitForGame(page);

  await page.waitForFunction(b => caches.keys().then(k => k.some(n => n.endsWith(':' + b + '-next')) &&
                                                    !k.some(n => n.endsWith(':' + b))), { timeout: 30000 }, build);
  const after = await page.evaluate(() => caches.keys());
  assert.ok(after.includes('another-app'), `another app's cache stays: ${after}`);
  await page.close();
});
