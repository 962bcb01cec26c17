#!/usr/bin/env python3
"""The whole system: the bot plays levels against a running collector, which is killed (-9) in
the middle of a run and started again; a game run is killed (-9) too. At the end the database
holds every line of the game's outbox exactly once, and nothing else.

With $KB_TEST_POSTGRES_URL set it runs once more against that PostgreSQL server.

Usage: whole_system_test.py path/to/knockblock
"""
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

KNOCKBLOCK = sys.argv[1]


def start_collector(db, port=0):
    proc = subprocess.Popen([KNOCKBLOCK, "collect", "--listen", f"127.0.0.1:{port}", "--db", db],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline()
    m = re.search(r"listening on http://127\.0\.0\.1:(\d+)", line)
    if not m:
        proc.kill()
        raise SystemExit(f"the collector did not start: {line!r}")
    return proc, int(m.group(1))


def play(data, port, levels, seed):
    """A headless bot run; `levels` 0: until interrupted."""
    count = ["--levels", str(levels)] if levels else []
    return subprocess.Popen([KNOCKBLOCK, "play", "--headless", "--bot", *count, "--seed", str(seed),
                             "--data-dir", data, "--analytics-url", f"http://127.0.0.1:{port}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def outbox_ids(data):
    ids = []
    with open(os.path.join(data, "analytics.jsonl"), encoding="utf-8") as f:
        for line in f:
            if line.endswith("\n"):
                try:
                    ids.append(json.loads(line)["id"])
                except (ValueError, KeyError):
                    pass
    return ids


def stored_ids(db):
    if db.startswith("sqlite:"):
        with sqlite3.connect(db[len("sqlite:"):]) as c:
            return [r[0] for r in c.execute("SELECT id FROM events")]
    out = subprocess.run(["psql", db, "-At", "-c", "SELECT id FROM events"], check=True, capture_output=True, text=True)
    return out.stdout.split()


def wait_until(test, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return True
        time.sleep(0.1)
    return test()


def run(db, work):
    data = os.path.join(work, "data")
    lines = lambda: len(outbox_ids(data)) if os.path.exists(os.path.join(data, "analytics.jsonl")) else 0

    def grows(by):
        # Each step waits for the game to write `by` more lines, so it holds in slow builds too.
        target = lines() + by
        assert wait_until(lambda: lines() >= target, 90), f"the game stopped writing at {lines()} lines"

    collector, port = start_collector(db)
    try:
        # The bot plays until told to stop; the collector dies in the middle of the run and
        # comes back on the same port.
        game = play(data, port, 0, 1)
        grows(6)
        collector.send_signal(signal.SIGKILL)
        collector.wait()
        grows(6)
        collector, _ = start_collector(db, port)
        grows(6)
        game.send_signal(signal.SIGTERM)
        game.wait(timeout=60)
        assert game.returncode == 0, game.stderr.read()

        # A game killed in its middle: its cursor may lag what the collector stored.
        game = play(data, port, 0, 2)
        grows(6)
        game.send_signal(signal.SIGKILL)
        game.wait()

        # A last short run sends whatever is left, and ends cleanly.
        game = play(data, port, 1, 3)
        game.wait(timeout=90)
        assert game.returncode == 0, game.stderr.read()

        expected = outbox_ids(data)
        assert len(set(expected)) == len(expected), "an id was written twice"
        ok = wait_until(lambda: len(stored_ids(db)) >= len(expected), 20)
        stored = stored_ids(db)
        missing = set(expected) - set(stored)
        extra = set(stored) - set(expected)
        assert ok and not missing and not extra and len(stored) == len(expected), \
            f"{len(expected)} events played, {len(stored)} stored; missing {sorted(missing)[:5]}, extra {sorted(extra)[:5]}"
        print(f"{db.split(':')[0]}: {len(expected)} events, each stored once")
    finally:
        collector.send_signal(signal.SIGTERM)
        assert collector.wait(timeout=10) == 0, "the collector did not stop cleanly on SIGTERM"


def main():
    work = tempfile.mkdtemp(prefix="kb_whole_system_")
    try:
        run("sqlite:" + os.path.join(work, "events.db"), os.path.join(work, "sqlite"))
        pg = os.environ.get("KB_TEST_POSTGRES_URL")
        if pg:
            schema = f"kb_whole_{os.getpid()}"
            subprocess.run(["psql", pg, "-q", "-c", f"CREATE SCHEMA {schema}"], check=True, capture_output=True)
            sep = "&" if "?" in pg else "?"
            run(f"{pg}{sep}options=-csearch_path%3D{schema}", os.path.join(work, "postgresql"))
        else:
            print("no $KB_TEST_POSTGRES_URL: PostgreSQL not tried (scripts/with-postgres.sh)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
