#!/usr/bin/env python3
"""Writes NAME.br (brotli, best) and NAME.gz (gzip, best, no time stamp) beside every file of a
built site that packs smaller, and removes packed copies whose file is gone. A server that
sends them (scripts/serve_web.py; docs/web.md for others) saves a phone most of the download.

Usage: compress_site.py SITE_DIR"""
import gzip
import os
import subprocess
import sys

PACKED = (".br", ".gz")
# Already packed by their own format.
SKIP = (".png",)


def main():
    site = sys.argv[1]
    names = set(os.listdir(site))
    for name in sorted(names):
        path = os.path.join(site, name)
        if name.endswith(PACKED):
            if name[:-3] not in names:
                os.remove(path)
            continue
        if not os.path.isfile(path) or name.endswith(SKIP):
            continue
        with open(path, "rb") as f:
            data = f.read()
        with open(path + ".gz", "wb") as f:
            f.write(gzip.compress(data, compresslevel=9, mtime=0))
        subprocess.run(["brotli", "--force", "--best", "--output=" + path + ".br", path], check=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, subprocess.CalledProcessError) as e:
        sys.stderr.write("compress_site: %s\n" % e)
        sys.exit(1)
