#!/usr/bin/env bash
# Regenerates the generated levels with `knockblock levels new` and writes the scene's level
# lists: levels 01-03 and boss 01 are made by hand; levels 04-40 grow in size and difficulty
# (elongated blocks, mixed orientations, multi-piece blocks, stones, less slack), and boss
# levels 02-06 are the largest clusters. Usage: scripts/make-levels.sh [path/to/knockblock]
set -euo pipefail
cd "$(dirname "$0")/.."
KB=${1:-./build/default/app/knockblock}
OUT=${OUT:-assets/levels}
SCENE=${SCENE:-assets/scenes/game.json}

gen() {  # name sx sy sz blocks variants obstacles slack seed
  "$KB" levels new --out "$OUT/$1" --size "$2" "$3" "$4" --blocks "$5" --variants "$6" --obstacles "$7" --slack "$8" --seed "$9"
}

n=3
next() { n=$((n + 1)); printf -v name "level%02d.json" "$n"; }
# 04-08: a handful of unit blocks.
for i in 1 2 3 4 5; do next; gen "$name" 3 2 2 $((4 + i)) unit 0 3 $((100 + i)); done
# 09-15: a full 3x3x3 cluster of unit and long blocks.
for i in 1 2 3 4 5 6 7; do next; gen "$name" 3 3 3 $((10 + i)) unit,long 0 3 $((200 + i)); done
# 16-23: mixed orientations, multi-piece blocks and the first stones.
for i in 1 2 3 4 5 6 7 8; do next; gen "$name" 4 3 3 $((16 + i)) unit,long,ell $(((i + 1) / 3)) 2 $((300 + i)); done
# 24-32: bigger clusters.
for i in 1 2 3 4 5 6 7 8 9; do next; gen "$name" 4 4 3 $((24 + i)) unit,long,ell $((1 + i / 4)) 2 $((400 + i)); done
# 33-40: dense 4x4x4 cubes with one move of slack.
for i in 1 2 3 4 5 6 7 8; do next; gen "$name" 4 4 4 $((34 + i)) unit,long,ell $((2 + i / 3)) 1 $((500 + i)); done
# Boss levels 02-06: the largest clusters.
for i in 2 3 4 5 6; do gen "boss$(printf %02d $i).json" 5 4 4 $((38 + 3 * i)) unit,long,ell $((2 + i / 2)) 2 $((900 + i)); done

# The scene lists every level file in order.
python3 - "$SCENE" "$OUT" <<'PY'
import json, os, re, sys
scene, out = sys.argv[1], sys.argv[2]
names = sorted(os.listdir(out))
levels = [f for f in names if re.fullmatch(r"level\d+\.json", f)]
bosses = [f for f in names if re.fullmatch(r"boss\d+\.json", f)]
text = open(scene).read()
text = re.sub(r'"levels": \[[^\]]*\]', '"levels": ' + json.dumps(levels), text, count=1)
text = re.sub(r'"bossLevels": \[[^\]]*\]', '"bossLevels": ' + json.dumps(bosses), text, count=1)
open(scene, "w").write(text)
PY
