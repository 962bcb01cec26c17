#!/usr/bin/env python3
"""Fails when a source file includes a header of a folder above its own.

Each folder may include its own headers and those of the folders its row names (see
docs/folders.md). A file belongs to the row of the longest folder prefix that matches its path;
an include belongs to the row of the longest prefix that matches the included path. Only quoted
includes are checked (system headers use angle brackets). Prints one line per upward include
and exits 1 when there is any.

Usage: scripts/check-layers.py [source root]
"""
import pathlib
import re
import sys

# folder -> folders whose headers it may include (its own is always allowed)
ALLOWED = {
    "engine": [],
    "toolkit": ["engine"],
    "puzzle": ["engine", "toolkit"],
    "presentation": ["engine", "toolkit", "puzzle"],
    "game": ["engine", "toolkit", "puzzle", "presentation"],
    "play": ["engine", "toolkit", "puzzle", "presentation", "game"],
    "devtools": ["engine", "toolkit"],
    "collector": ["engine", "toolkit", "puzzle"],
    "app": ["engine", "toolkit", "puzzle", "presentation", "game", "play", "devtools", "collector"],
    # programs on the engine and the toolkit alone, as a project outside the tree would write them
    "examples": ["engine", "toolkit"],
    # tests/support serves the app's tests (the whole-game fixture builds the app's game scene);
    # its plain parts serve every test program
    "tests/support": ["app", "engine", "toolkit", "puzzle", "presentation", "game", "play", "devtools", "collector"],
    "tests/support/full_disk": [],
    "tests/support/read_text": [],
    "tests/support/drawn_level": ["puzzle", "engine"],
    "tests/support/main": ["engine"],
}
PLAIN_SUPPORT = ["tests/support/full_disk", "tests/support/drawn_level", "tests/support/read_text"]
# each folder's tests: what the folder may include, plus the plain test support
for folder in ["engine", "toolkit", "puzzle", "presentation", "game", "play", "devtools", "collector", "app"]:
    ALLOWED["tests/" + folder] = [folder] + ALLOWED[folder] + PLAIN_SUPPORT
ALLOWED["tests/app"].append("tests/support")
ALLOWED["tests/window"] = []
# the audio shutdown test runs the command line's play run in-process in the SDL window
ALLOWED["tests/window/audio_shutdown_test"] = ["app", "engine", "presentation"]
# the display test opens the SDL window itself
ALLOWED["tests/window/display_test"] = ["engine"]
ALLOWED["tests/gl"] = ["engine"]
ALLOWED["tests/install/outside"] = ["engine", "toolkit"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def row_of(path):
    """The longest row of the table that `path` lies in, or None."""
    best = None
    for row in ALLOWED:
        if path == row or path.startswith(row + "/") or path.startswith(row + "."):
            if best is None or len(row) > len(best):
                best = row
    return best


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    bad = []
    for top in ["engine", "toolkit", "presentation", "game", "play", "devtools", "app", "examples", "tests"]:
        for f in sorted((root / top).rglob("*")):
            if f.suffix not in SOURCES or not f.is_file():
                continue
            rel = f.relative_to(root).as_posix()
            row = row_of(rel)
            if row is None:
                continue
            for n, line in enumerate(f.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                to = row_of(target)
                if to is None or to == row or to in ALLOWED[row]:
                    continue
                bad.append(f"{rel}:{n}: includes {target}: {row}/ may include only "
                           f"{', '.join([row] + ALLOWED[row])}")
    for b in bad:
        print(b)
    if bad:
        print(f"{len(bad)} upward include(s); see docs/folders.md for the order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
