// The site server (scripts/serve-web.sh) and what the build wrote for it: packed copies sent with
// their encoding, answers revalidated, the types a browser needs, a taken port said plainly.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import * as h from './harness.mjs';

let server;
before(async () => { server = await h.serveSite(); });
after(() => server?.stop());

test('each file is sent packed where the browser takes it, and unpacks to the file as built', async () => {
  const cases = [
    ['knockblock.wasm', 'application/wasm'],
    ['knockblock.js', 'text/javascript; charset=utf-8'],
    ['knockblock.data', 'application/octet-stream'],
    ['manifest.webmanifest', 'application/manifest+json'],
    ['index.html', 'text/html; charset=utf-8'],
  ];
  for (const [file, type] of cases) {
    const built = fs.readFileSync(path.join(h.site, file));
    for (const [accept, encoding, unpack] of [['br, gzip', 'br', zlib.brotliDecompressSync],
                                              ['gzip', 'gzip', zlib.gunzipSync],
                                              ['identity', null, b => b]]) {
      // node's fetch unpacks by itself; ask with the low-level client to see the bytes sent.
      const r = await rawGet(server.url + file, { 'Accept-Encoding': accept });
      assert.equal(r.status, 200, file);
      assert.equal(r.headers['content-type'], type, file);
      assert.equal(r.headers['cache-control'], 'no-cache', file);
      assert.equal(r.headers['content-encoding'], encoding ?? undefined, `${file} for ${accept}`);
      assert.ok(unpack(r.body).equals(built), `${file} sent for ${accept} is the file as built`);
    }
  }
});

test('an unchanged file costs a 304, and nothing outside the site is served', async () => {
  const first = await rawGet(server.url + 'knockblock.js', { 'Accept-Encoding': 'br' });
  const again = await rawGet(server.url + 'knockblock.js', { 'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  assert.equal((await rawGet(server.url + '..%2f..%2fCMakeLists.txt', {})).status, 404);
  assert.equal((await rawGet(server.url + 'missing.js', {})).status, 404);
});

test('a taken port is said plainly', () => {
  const port = new URL(server.url).port;
  const r = spawnSync('bash', [path.join(h.root, 'scripts', 'serve-web.sh'), port, '127.0.0.1'],
                      { encoding: 'utf8', env: { ...process.env, KNOCKBLOCK_SITE: h.site }, timeout: 20000 });
  assert.notEqual(r.status, 0);
  assert.match(r.stderr, new RegExp(`port ${port} on 127\\.0\\.0\\.1 is already in use`));
});

test('the site is small: at most 2 MB as built and 800 KB with brotli', () => {
  const files = fs.readdirSync(h.site).filter(f => !/\.(br|gz)$/.test(f));
  const size = f => fs.statSync(path.join(h.site, f)).size;
  const raw = files.map(size).reduce((a, b) => a + b, 0);
  const br = files.map(f => fs.existsSync(path.join(h.site, f + '.br')) ? size(f + '.br') : size(f)).reduce((a, b) => a + b, 0);
  assert.ok(raw <= 2e6, `${raw} bytes as built`);
  assert.ok(br <= 800e3, `${br} bytes with brotli`);
});

// A GET with the given headers, without unpacking: { status, headers, body }.
function rawGet(url, headers) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, res => {
      const chunks = [];
      res.on('data', c => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}
