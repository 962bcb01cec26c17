#!/usr/bin/env bash
# Regenerates the shipped levels with `knockblock levels new`: 40 ordinary levels that grow in
# size and difficulty, and 6 boss levels. Usage: scripts/make-levels.sh [path/to/knockblock]
set -euo pipefail
cd "$(dirname "$0")/.."
KB=${1:-./build/default/app/knockblock}
OUT=assets/levels

gen() {  # name sx sy sz blocks variants obstacles slack seed
  "$KB" levels new --out "$OUT/$1" --size "$2" "$3" "$4" --blocks "$5" --variants "$6" --obstacles "$7" --slack "$8" --seed "$9"
}

n=0
next() { n=$((n + 1)); printf -v name "level_%02d.json" "$n"; }
# 1-5: a handful of unit blocks.
for i in 1 2 3 4 5; do next; gen "$name" 2 2 2 $((2 + i)) unit 0 3 $((100 + i)); done
# 6-12: a full 3x3x3 cluster of unit and long blocks.
for i in 1 2 3 4 5 6 7; do next; gen "$name" 3 3 3 $((10 + i)) unit,long 0 3 $((200 + i)); done
# 13-20: mixed orientations, the first multi-piece blocks and stones.
for i in 1 2 3 4 5 6 7 8; do next; gen "$name" 4 3 3 $((16 + i)) unit,long,ell $(((i + 1) / 3)) 2 $((300 + i)); done
# 21-30: bigger clusters, less slack.
for i in 1 2 3 4 5 6 7 8 9 10; do next; gen "$name" 4 4 3 $((24 + i)) unit,long,ell $((1 + i / 4)) 2 $((400 + i)); done
# 31-40: dense 4x4x4 cubes with one move of slack.
for i in 1 2 3 4 5 6 7 8 9 10; do next; gen "$name" 4 4 4 $((34 + i)) unit,long,ell $((2 + i / 4)) 1 $((500 + i)); done
# Boss levels: the largest clusters.
for i in 1 2 3 4 5 6; do gen "boss_$(printf %02d $i).json" 5 4 4 $((40 + 3 * i)) unit,long,ell $((2 + i / 2)) 2 $((900 + i)); done
