#!/usr/bin/env python3
"""Rewrites 8-bit, non-interlaced PNG files smaller: each row with the filter that suits it
best (none, sub, up or average), deflated at the highest level. Usage: png_pack.py FILE..."""
import struct
import sys
import zlib


def chunks(data):
    at = 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def unfilter(raw, width, bpp, height):
    stride = width * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return rows


def refilter(rows, bpp):
    out, prev = bytearray(), bytearray(len(rows[0]))
    for line in rows:
        shifted = bytes(bpp) + bytes(line[:-bpp])
        up = bytes((x - y) & 255 for x, y in zip(line, prev))
        sub = bytes((x - y) & 255 for x, y in zip(line, shifted))
        avg = bytes((x - ((y + z) >> 1)) & 255 for x, y, z in zip(line, shifted, prev))
        options = [(0, bytes(line)), (1, sub), (2, up), (3, avg)]
        kind, best = min(options, key=lambda o: sum(v if v < 128 else 256 - v for v in o[1]))
        out.append(kind)
        out += best
        prev = line
    return bytes(out)


def pack(path):
    data = open(path, "rb").read()
    header, idat, rest = None, bytearray(), []
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        elif kind != b"IEND":
            rest.append((kind, body))
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    bpp = {2: 3, 6: 4, 0: 1, 4: 2}.get(colour)
    if depth != 8 or interlace or bpp is None:
        return
    rows = unfilter(zlib.decompress(bytes(idat)), width, bpp, height)
    packed = zlib.compress(refilter(rows, bpp), 9)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    out = data[:8] + chunk(b"IHDR", header) + b"".join(chunk(k, b) for k, b in rest) + chunk(b"IDAT", packed) + chunk(b"IEND", b"")
    if len(out) < len(data):
        open(path, "wb").write(out)


for name in sys.argv[1:]:
    pack(name)
