#!/usr/bin/env python3
"""Draws the home-screen icons: three rounded blocks on the sky colour, as 192 and 512 px PNGs.

Usage: make_icons.py OUT_DIR  (writes icon-192.png and icon-512.png there)."""
import struct
import sys
import zlib


def png(path, size, pixel):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows.extend(pixel(x / size, y / size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


BLOCKS = [  # x0, y0, x1, y1 in icon units, colour
    (0.22, 0.42, 0.52, 0.78, (232, 93, 79)),
    (0.48, 0.22, 0.78, 0.52, (79, 160, 232)),
    (0.50, 0.56, 0.80, 0.80, (246, 196, 68)),
]


def pixel(u, v):
    top, bottom = (217, 227, 240), (163, 184, 209)
    col = tuple(int(t + (b - t) * v) for t, b in zip(top, bottom))
    for x0, y0, x1, y1, c in BLOCKS:
        r = 0.05
        dx = max(x0 + r - u, 0, u - (x1 - r))
        dy = max(y0 + r - v, 0, v - (y1 - r))
        if dx * dx + dy * dy <= r * r:
            shade = 1.0 - 0.25 * (v - y0) / (y1 - y0)
            col = tuple(int(k * shade) for k in c)
    return col


if __name__ == "__main__":
    out = sys.argv[1]
    for size in (192, 512):
        png(f"{out}/icon-{size}.png", size, pixel)
