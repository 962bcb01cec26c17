#!/usr/bin/env python3
"""The peak resident memory of a headless run that plays one level, against its goal.

Runs `knockblock play --headless --bot --levels 1` with a fresh data folder and reads the run's
peak resident set (the kernel's high-water mark, VmHWM, as wait4 reports it for the finished
child). Prints one line; exits 1 when the goal (at most 25 MB) is missed.

Usage: python3 bench/memory/startup_rss.py [path/to/knockblock]   (default: build/default/app/knockblock)
"""
import os
import subprocess
import sys
import tempfile

GOAL_BYTES = 25_000_000


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'build', 'default', 'app', 'knockblock')
    with tempfile.TemporaryDirectory() as data:
        child = subprocess.Popen([program, 'play', '--headless', '--bot', '--levels', '1', '--data-dir', data],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        errors = child.stderr.read().decode(errors='replace')
    if child.returncode != 0:
        print(f'the run failed (exit {child.returncode}): {errors.strip()}')
        return 1
    peak = usage.ru_maxrss * 1024  # kilobytes on Linux
    met = peak <= GOAL_BYTES
    print(f'peak resident memory of a headless one-level run: {peak / 1e6:.1f} MB'
          f'{"" if met else " MISSED"} (goal: at most {GOAL_BYTES / 1e6:.0f} MB)')
    return 0 if met else 1


if __name__ == '__main__':
    sys.exit(main())
