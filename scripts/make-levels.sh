#!/usr/bin/env bash
# Regenerates the generated levels with `knockblock levels new` and writes the scene's level
# lists. Levels 01-03 and boss 01 are made by hand. The rest follow a curve:
#   04-15   teaching: every block free from the start, a generous budget;
#   16-60   the order matters: blocks come free only after others left; the slack falls from
#           four moves to two (never a level that needs a perfect play before level 50);
#   61-100  rooms on a stone floor, walled and partly lidded: one or two blocks must slide to
#           an open column or a window first; two moves of slack;
#   101-200 larger rooms needing more slides (three or more from 130 on), slack two, then one
#           from 150, and none for every fifth level from 170;
#   boss 02-21 the largest rooms, with three moves of slack.
# Every level's fewest moves are proved over playable moves when it is made (its `fewest`
# field), and `levels check` runs over all of them in the tests.
# Colours: `levels new` colours each level it makes with the five block colours so that no two
# blocks touching face to face or edge to edge share one (a seeded search over the colours; a
# cluster that no choice can colour is dropped like one that misses its targets). Then
# `levels colour --seed 1` goes over every level file, the hand-made ones included: it leaves a
# file that passes as it is and recolours one that does not in place, changing as few blocks as
# it can and nothing in the file but the colour values; a level that six colours cannot colour
# it leaves, naming it and the blocks that make it so (this script goes on). The shipped files
# were recoloured that way, with that seed; a new run of `levels new` makes its own colours.
# Usage: scripts/make-levels.sh [path/to/knockblock]
set -euo pipefail
cd "$(dirname "$0")/.."
KB=${1:-./build/default/app/knockblock}
OUT=${OUT:-assets/levels}
SCENE=${SCENE:-assets/scenes/game.json}

# Generated files of earlier runs go first; the hand-made ones stay.
find "$OUT" -maxdepth 1 -name 'level*.json' ! -name 'level0[123].json' -delete
find "$OUT" -maxdepth 1 -name 'boss*.json' ! -name 'boss01.json' -delete

name_of() { if [ "$1" -lt 100 ]; then printf "level%02d.json" "$1"; else printf "level%d.json" "$1"; fi; }
gen() {  # file, then options for `levels new`
  local file=$1
  shift
  "$KB" levels new --out "$OUT/$file" --tries 400 "$@" >/dev/null
}
# A room level: when no room with LIDS lids meets the targets, fewer or more lids are tried.
room() {  # file lids windows, then options for `levels new`
  local file=$1 lids=$2 windows=$3
  shift 3
  for l in "$lids" $((lids - 2)) $((lids + 2)) $((lids - 4)) $((lids + 4)); do
    [ "$l" -ge 1 ] || continue
    if "$KB" levels new --out "$OUT/$file" --tries 150 --room "$l" "$windows" "$@" >/dev/null 2>&1; then return 0; fi
  done
  gen "$file" --room "$lids" "$windows" "$@"  # says why it failed
}

for n in $(seq 4 15); do
  gen "$(name_of "$n")" --size 3 2 3 --blocks $((3 + n / 2)) --variants unit,long --slides 0 0 --chain 1 1 \
    --slack $((n < 10 ? 4 : 3)) --seed $((100 + n))
done
for n in $(seq 16 60); do
  slack=$((n < 30 ? 4 : n < 45 ? 3 : 2))
  gen "$(name_of "$n")" --size 4 3 3 --blocks $((8 + n / 5)) --variants unit,long,ell --obstacles $((n / 20)) \
    --slides 0 0 --chain 2 100 --slack "$slack" --seed $((200 + n))
done
for n in $(seq 61 100); do
  room "$(name_of "$n")" $((5 + n % 4)) 2 --size 4 1 4 --blocks $((9 + n % 4)) --variants unit,long \
    --slides 1 2 --slack 2 --seed $((300 + n))
done
for n in $(seq 101 200); do
  if [ "$n" -lt 130 ]; then slides="1 3" lids=4; else slides="3 8" lids=8; fi
  if [ "$n" -lt 150 ]; then slack=2; elif [ "$n" -ge 170 ] && [ $((n % 5)) -eq 0 ]; then slack=0; else slack=1; fi
  if [ $((n % 2)) -eq 0 ]; then size="4 2 4"; blocks=$((18 + n % 6)); else size="5 1 5"; blocks=$((14 + n % 5)); fi
  # shellcheck disable=SC2086
  room "$(name_of "$n")" $((lids + n % 3)) 3 --size $size --blocks "$blocks" --variants unit,long,ell \
    --slides $slides --slack "$slack" --seed $((400 + n))
done
for n in $(seq 2 21); do
  room "$(printf "boss%02d.json" "$n")" $((10 + n % 4)) 4 --size 5 2 5 --blocks $((26 + n / 2)) \
    --variants unit,long,bar,ell --slides 3 12 --slack 3 --seed $((900 + n))
done

# Colours of the hand-made levels and of any file the generator did not write this run; only
# what is not "left as it is" is shown. Exit code 1 (some level cannot be coloured) goes on.
"$KB" levels colour --seed 1 "$OUT"/*.json | awk '!/: no touching blocks share a colour; left as it is$/' || [ $? -eq 1 ]

# The scene lists every level file in order (numbers in numeric order); only its two level
# lists change.
python3 - "$SCENE" "$OUT" <<'PY'
import json, os, re, sys
scene, out = sys.argv[1], sys.argv[2]
def number(f):
    return int(re.search(r"\d+", f).group())
names = os.listdir(out)
levels = sorted((f for f in names if re.fullmatch(r"level\d+\.json", f)), key=number)
bosses = sorted((f for f in names if re.fullmatch(r"boss\d+\.json", f)), key=number)
text = open(scene).read()
text = re.sub(r'"levels": \[[^\]]*\]', lambda m: '"levels": ' + json.dumps(levels), text, count=1)
text = re.sub(r'"bossLevels": \[[^\]]*\]', lambda m: '"bossLevels": ' + json.dumps(bosses), text, count=1)
open(scene, "w").write(text)
PY

# The level table of docs/levels.md, from the check.
"$KB" levels check --scene "$SCENE" | python3 -c '
import re, sys
rows = ["| Level | Blocks | Budget | Fewest | Slides | Chain | Winning first moves | Random wins |", "|---|---|---|---|---|---|---|---|"]
for line in sys.stdin:
    m = re.match(r"(\S+)\.json: (\d+) blocks, budget (\S+), fewest (\d+) \(proved\); slides (\d+), chain (\d+), winning first moves (\d+%), random wins (\d+%)", line)
    if m: rows.append("| " + " | ".join(m.groups()) + " |")
doc = open("docs/levels.md").read()
start = "<!-- level table: written by scripts/make-levels.sh from `knockblock levels check` -->\n"
end = "<!-- end of level table -->"
a, b = doc.index(start) + len(start), doc.index(end)
open("docs/levels.md", "w").write(doc[:a] + "\n".join(rows) + "\n" + doc[b:])
'
