#!/usr/bin/env python3
"""Copies the game's assets for the browser build, smaller: every level file packed (its fields
by place instead of by name, app/scene_files.cpp reads both forms), every other JSON file without
its white space, everything else as it is. Numbers keep their exact text, so a packed level
loads to the same values as its source.

Usage: pack_assets.py SRC_ASSETS DST_ASSETS

The files in SRC stay the editable source; DST is rewritten whole. A level with a field the
packed form does not hold, or a duplicate key, stops the build with its name."""
import json
import os
import shutil
import sys


class Number(str):
    """A number's text as it stands in the source."""


class PackError(Exception):
    pass


def load(path):
    def pairs(items):
        out = {}
        for key, value in items:
            if key in out:
                raise PackError("%s: the key %r appears twice" % (path, key))
            out[key] = value
        return out
    with open(path, encoding="utf-8") as f:
        return json.load(f, object_pairs_hook=pairs, parse_float=Number, parse_int=Number)


def emit(value):
    """Compact JSON text; numbers are written exactly as they were read."""
    if isinstance(value, Number):
        return str(value)
    if isinstance(value, dict):
        return "{" + ",".join(json.dumps(k, ensure_ascii=False) + ":" + emit(v) for k, v in value.items()) + "}"
    if isinstance(value, list):
        return "[" + ",".join(emit(v) for v in value) + "]"
    return json.dumps(value, ensure_ascii=False)


def fields(obj, path, allowed):
    if not isinstance(obj, dict):
        raise PackError("%s: expected an object" % path)
    extra = sorted(set(obj) - set(allowed))
    if extra:
        raise PackError("%s: the field %r has no place in a packed level (app/web/pack_assets.py)" % (path, extra[0]))
    return obj


def pack_level(level, path):
    fields(level, path, ("totalMoveCount", "levelIncome", "fewest", "hint", "blocks", "obstacles"))
    blocks = []
    for i, b in enumerate(level.get("blocks", [])):
        where = "%s: blocks[%d]" % (path, i)
        fields(b, where, ("position", "rotation", "pieces", "color", "variant", "arrows"))
        flat = []
        for p in b.get("pieces", []):
            fields(p, where + ".pieces", ("offset", "size"))
            flat += list(p["offset"]) + list(p["size"])
        blocks.append(list(b["position"]) + list(b["rotation"]) +
                      [b["color"], b.get("variant", Number("0")), b.get("arrows", True), flat])
    obstacles = []
    for i, o in enumerate(level.get("obstacles", [])):
        fields(o, "%s: obstacles[%d]" % (path, i), ("position", "size", "rotation"))
        obstacles.append(list(o["position"]) + list(o["size"]) + list(o.get("rotation", [Number("0")] * 3)))
    packed = ["packed", Number("1"), level["totalMoveCount"], level.get("levelIncome"), level.get("fewest"),
              blocks, obstacles]
    # The hint trails, and only where the level has one: packs of levels without it stay as they were.
    if "hint" in level:
        packed.append(level["hint"])
    return packed


def main():
    src, dst = sys.argv[1], sys.argv[2]
    if os.path.isdir(dst):
        shutil.rmtree(dst)
    for folder, _, names in os.walk(src):
        rel = os.path.relpath(folder, src)
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        for name in sorted(names):
            source, target = os.path.join(folder, name), os.path.join(dst, rel, name)
            if not name.endswith(".json"):
                shutil.copyfile(source, target)
                continue
            value = load(source)
            if rel.split(os.sep)[0] == "levels":
                try:
                    value = pack_level(value, os.path.join(rel, name))
                except KeyError as e:
                    raise PackError("%s: the field %s is missing" % (os.path.join(rel, name), e))
            with open(target, "w", encoding="utf-8") as f:
                f.write(emit(value))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (PackError, OSError, ValueError) as e:
        sys.stderr.write("pack_assets: %s\n" % e)
        sys.exit(1)
