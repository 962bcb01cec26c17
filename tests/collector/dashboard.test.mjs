// The dashboard in headless chromium: the collector's page, reached with the report token,
// shows its two charts (drawn as SVG by the collector, no script) and the table of levels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { launchBrowser } from '../web/harness.mjs';

const knockblock = process.env.KB_KNOCKBLOCK;
const token = 'dashboard-test-token';

async function startCollector(db) {
  const proc = spawn(knockblock, ['collect', '--listen', '127.0.0.1:0', '--db', `sqlite:${db}`],
                     { stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, KNOCKBLOCK_REPORT_TOKEN: token } });
  const line = await new Promise((resolve, reject) => {
    readline.createInterface({ input: proc.stdout }).once('line', resolve);
    proc.once('exit', () => reject(new Error('the collector did not start')));
  });
  const port = Number(/127\.0\.0\.1:(\d+)/.exec(line)[1]);
  return { url: `http://127.0.0.1:${port}`, stop: () => proc.kill('SIGTERM') };
}

function line(session, n, call, level, extra = '') {
  return JSON.stringify({ build: 'dev', call, id: `${session}-${n}`, install: session.repeat(2), level, session,
                          t: 1, time: '2027-01-03T10:00:00.000Z', ...extra });
}

test('the dashboard shows the funnel, the pass rate and the table', async () => {
  assert.ok(knockblock, 'KB_KNOCKBLOCK names the program');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kb-dashboard-'));
  const collector = await startCollector(path.join(dir, 'events.db'));
  const { browser, close } = await launchBrowser();
  try {
    // Three players start level 1, two pass it, one of those fails level 2.
    const lines = [];
    ['aaaaaaaaaaaaaaaa', 'bbbbbbbbbbbbbbbb', 'cccccccccccccccc'].forEach((s, i) => {
      lines.push(line(s, 1, 'level_started', 1));
      if (i < 2) lines.push(line(s, 2, 'level_completed', 1, { moves: 4 + i, fewest: 4 }), line(s, 3, 'level_started', 2));
      else lines.push(line(s, 2, 'level_failed', 1, { moves: 6, fewest: 4 }));
    });
    lines.push(line('aaaaaaaaaaaaaaaa', 4, 'level_failed', 2, { moves: 9, fewest: 7 }));
    const posted = await fetch(`${collector.url}/events`, { method: 'POST', body: lines.join('\n') + '\n' });
    assert.equal(posted.status, 200, await posted.text());

    // The refused load logs its 401 on its own page, which is closed before the report is
    // watched: that message can arrive late and must not count against the report.
    const probe = await browser.newPage();
    const refused = await probe.goto(`${collector.url}/report`);
    assert.equal(refused.status(), 401, 'no token, no report');
    await probe.close();

    const page = await browser.newPage();
    const errors = [];
    page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', e => errors.push(String(e)));
    await page.setExtraHTTPHeaders({ Authorization: `Bearer ${token}` });
    const shown = await page.goto(`${collector.url}/report`, { waitUntil: 'load' });
    assert.equal(shown.status(), 200);
    const seen = await page.evaluate(() => {
      const chart = id => {
        const svg = document.getElementById(id);
        if (!svg) return null;
        const box = svg.getBoundingClientRect();
        const bars = [...svg.querySelectorAll('rect.b')].map(r => r.getBoundingClientRect().height);
        return { width: box.width, height: box.height, bars };
      };
      return { funnel: chart('funnel'), passRate: chart('pass-rate'), rows: document.querySelectorAll('tbody tr').length,
               scripts: document.scripts.length,
               cells: [...document.querySelectorAll('tbody tr:first-child td')].map(td => td.textContent) };
    });
    assert.deepEqual(errors, []);
    assert.equal(seen.scripts, 0, 'the page needs no script');
    assert.equal(seen.rows, 2);
    assert.deepEqual(seen.cells.slice(0, 5), ['1', '3', '2', '1', '66.7%']);
    for (const chart of [seen.funnel, seen.passRate]) {
      assert.ok(chart && chart.width > 300 && chart.height > 100, `a chart is drawn: ${JSON.stringify(chart)}`);
      assert.equal(chart.bars.length, 2);
    }
    // Three players reached level 1 and two level 2; level 1 is passed twice as often as level 2.
    assert.ok(Math.abs(seen.funnel.bars[1] / seen.funnel.bars[0] - 2 / 3) < 0.02, JSON.stringify(seen.funnel.bars));
    assert.equal(seen.passRate.bars[1], 0);
  } finally {
    await close();
    collector.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
