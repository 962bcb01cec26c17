#!/usr/bin/env bash
# Regenerates the generated levels with `knockblock levels new` and writes the scene's level
# lists. Levels 01-03 are made by hand. The rest follow a curve of decisions, with one new idea
# at a time (docs/levels.md, "The ideas"):
#   04-05   everything free: any block leaves, a generous budget;
#   06      teaches `order` (a block comes free only after another left); 07-10 play it;
#   11      teaches `lid` (stones shut every way out of a block: slide it out first); 12-15;
#   16      teaches `trap` (a first slide that shuts another block's way out loses); from here
#           on every level has a first move that loses;
#   21      teaches `aside`, 26 `window`, 31 `twice`; each teaching level has at most 8 blocks,
#           asks for no idea not yet taught, and carries its idea's hint; the levels between
#           play what was taught so far;
#   32-60   everything taught, one idea asked for by name in turn, open clusters and rooms;
#   61-200  rooms: every third level keeps at most 40% of its first moves winning (with no
#           spare move), the next at most 60% (with one where a room allows it, else none;
#           both with at most five slides), the third has a spare move and may need more
#           slides; from 121 that third one has a chain of five or more rounds of taking out
#           what can leave; the rooms grow with the numbers;
#   boss    1-66: boss k comes before ordinary level 3k (the scene's bossLevelFrequency): its fewest
#           lies above the largest fewest of the ordinary levels before it and at most half as
#           much again, and it asks only for ideas taught before it.
# Each level's options come with fallbacks (another seed, a spare move less); the first that
# meets its targets is written. Levels are made four at a time; each is the same for its seed.
# Every level's fewest moves are proved over playable moves when it is made (its `fewest`
# field), and `levels check` runs over all of them in the tests.
# Colours: `levels new` colours each level it makes with the block colours so that no two
# blocks touching face to face or edge to edge share one (a seeded search over the colours; a
# cluster that no choice can colour is dropped like one that misses its targets). Then
# `levels colour --seed 1` goes over every level file, the hand-made ones included: it leaves a
# file that passes as it is and recolours one that does not in place, changing as few blocks as
# it can and nothing in the file but the colour values.
# Usage: scripts/make-levels.sh [path/to/knockblock]
set -euo pipefail
cd "$(dirname "$0")/.."
KB=${1:-./build/default/app/knockblock}
OUT=${OUT:-assets/levels}
SCENE=${SCENE:-assets/scenes/game.json}
JOBS=${JOBS:-4}
export KB OUT

# Generated files of earlier runs go first; the hand-made ones stay.
find "$OUT" -maxdepth 1 -name 'level*.json' ! -name 'level0[123].json' -delete
find "$OUT" -maxdepth 1 -name 'boss*.json' -delete

name_of() { if [ "$1" -lt 100 ]; then printf "level%02d.json" "$1"; else printf "level%d.json" "$1"; fi; }

# One level: "file<TAB>options<TAB>options...": the first options that make a level are kept.
one() {
    local -a f
    IFS=$'\t' read -r -a f <<<"$1"
    local file=${f[0]} err
    err=$(mktemp)
    for opts in "${f[@]:1}"; do
        # shellcheck disable=SC2086
        if "$KB" levels new --out "$OUT/$file" $opts >/dev/null 2>"$err"; then
            rm -f "$err"
            return 0
        fi
    done
    echo "$file: $(cat "$err")" >&2
    rm -f "$err"
    return 1
}
export -f one

# The ideas in teaching order, and the level that teaches each.
IDEAS=(order lid trap aside window twice)
TEACH=(6 11 16 21 26 31)
taught_before() {  # the ideas taught by levels before $1, comma separated (none: "none")
    local list="" i
    for i in "${!IDEAS[@]}"; do [ "${TEACH[$i]}" -lt "$1" ] && list="$list${list:+,}${IDEAS[$i]}"; done
    echo "${list:-none}"
}

# A level's line: its file, then the options to try in turn: each given set with two seeds,
# then each without the idea it asks for by name (--motif), then, for a set with one spare move
# and at most five slides, with none (with the idea, then without it).
job() {  # n options...
    local n=$1 o
    shift
    local -a alts=()
    for o in "$@"; do alts+=("$o --seed $((100 + n))" "$o --seed $((5100 + n))"); done
    for o in "$@"; do
        if [[ $o =~ (.*)--motif\ [a-z]+(.*) ]]; then alts+=("${BASH_REMATCH[1]}${BASH_REMATCH[2]} --seed $((100 + n))"); fi
    done
    for o in "$@"; do
        if [[ $o =~ --slides\ [0-9]+\ ([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -le 5 ] && [[ $o == *"--slack 1"* ]]; then
            alts+=("${o/--slack 1/--slack 0} --seed $((100 + n))")
            if [[ $o =~ (.*)--motif\ [a-z]+(.*) ]]; then alts+=("${BASH_REMATCH[1]/--slack 1/--slack 0}${BASH_REMATCH[2]} --seed $((100 + n))"); fi
        fi
    done
    local line
    line=$(name_of "$n")
    for o in "${alts[@]}"; do line+=$'\t'"$o"; done
    printf '%s\n' "${line// --seed/ --tries 4000 --seed}"
}

ordinary() {
    local n
    for n in 4 5; do
        job "$n" "--size 3 2 3 --blocks $((3 + n / 2)) --variants unit,long --slides 0 0 --chain 1 1 --slack 4 --ideas none"
    done
    job 6 "--size 3 3 3 --blocks 8 --variants unit,long,ell --slides 0 0 --chain 2 100 --slack 3 --teach order --ideas none"
    for n in 7 8 9 10; do
        job "$n" "--size 3 3 3 --blocks $((n + 2)) --variants unit,long,ell --slides 0 0 --chain 2 100 --slack 3 --ideas order"
    done
    job 11 "--size 3 1 3 --room 3 0 --blocks 6 --variants unit,long --slides 1 3 --slack 2 --teach lid --ideas order"
    for n in 12 13 14 15; do
        job "$n" "--size 4 1 3 --room 4 0 --blocks $((n - 4)) --variants unit,long --slides 1 3 --slack 2 --ideas order,lid"
    done
    job 16 "--size 4 1 3 --room 4 0 --blocks 8 --variants unit,long --slides 1 4 --slack 1 --teach trap --ideas order,lid --first-moves 0 99" \
        "--size 4 1 4 --room 6 1 --blocks 8 --variants unit,long --slides 1 4 --slack 1 --teach trap --ideas order,lid --first-moves 0 99"
    job 21 "--size 4 1 3 --room 3 1 --blocks 8 --variants unit,long,ell --slides 1 5 --slack 1 --teach aside --ideas $(taught_before 21) --first-moves 0 99" \
        "--size 4 1 4 --room 6 1 --blocks 8 --variants unit,long --slides 1 5 --slack 1 --teach aside --ideas $(taught_before 21) --first-moves 0 99"
    job 26 "--size 4 1 3 --room 4 2 --blocks 8 --variants unit,long --slides 1 4 --slack 1 --teach window --ideas $(taught_before 26) --first-moves 0 99" \
        "--size 4 1 4 --room 6 2 --blocks 8 --variants unit,long --slides 1 4 --slack 1 --teach window --ideas $(taught_before 26) --first-moves 0 99"
    job 31 "--size 4 1 3 --room 4 2 --blocks 8 --variants unit,long --slides 2 5 --slack 1 --teach twice --ideas $(taught_before 31) --first-moves 0 99" \
        "--size 4 1 4 --room 6 2 --blocks 8 --variants unit,long --slides 2 5 --slack 1 --teach twice --ideas $(taught_before 31) --first-moves 0 99"
    for n in $(seq 17 30); do
        case $n in 21 | 26) continue ;; esac
        job "$n" "--size 4 1 4 --room 5 $((n < 26 ? 1 : 2)) --blocks $((8 + n % 3)) --variants unit,long,ell --slides 1 5 --slack 1 --ideas $(taught_before $n) --first-moves 0 99"
    done
    for n in $(seq 32 60); do
        local motif=${IDEAS[$((n % 6))]}
        if [ $((n % 2)) -eq 1 ]; then
            job "$n" "--size 4 3 3 --blocks $((8 + n / 5)) --variants unit,long,ell --obstacles $((1 + n / 20)) --slides 0 5 --chain 2 100 --slack 1 --first-moves 0 99"
        else
            job "$n" "--size 4 1 4 --room 6 2 --blocks $((9 + n % 4)) --variants unit,long,ell --slides 1 5 --slack 1 --motif $motif --first-moves 0 99"
        fi
    done
    for n in $(seq 61 200); do
        local motif=${IDEAS[$((n % 6))]} low=$((n < 150 ? 1 : 2)) aims=() rooms=()
        if [ "$n" -le 120 ]; then
            rooms=("--size 4 1 4 --room 6 2 --blocks $((9 + n % 3)) --variants unit,long" "--size 5 1 4 --room 6 2 --blocks $((11 + n % 2)) --variants unit,long"
                "--size 4 1 4 --room 8 2 --blocks 11 --variants unit,long" "--size 4 1 4 --room 4 2 --blocks 10 --variants unit,long,ell")
        else
            rooms=("--size 5 1 5 --room 6 2 --blocks $((13 + n % 3)) --variants unit,long" "--size 4 2 3 --room 4 2 --blocks $((12 + n % 2)) --variants unit,long"
                "--size 5 1 4 --room 6 2 --blocks 12 --variants unit,long" "--size 4 2 4 --room 6 3 --blocks $((15 + n % 3)) --variants unit,long")
        fi
        # Odd levels take the rooms in another order, so neighbours differ.
        [ $((n % 2)) -eq 1 ] && rooms=("${rooms[1]}" "${rooms[0]}" "${rooms[3]}" "${rooms[2]}")
        local r
        case $((n % 3)) in
            0) for r in "${rooms[@]}"; do aims+=("$r --slides $low 5 --slack 0 --first-moves 0 40 --motif $motif"); done ;;
            1) for r in "${rooms[@]}"; do aims+=("$r --slides $low 5 --slack 1 --first-moves 0 60 --motif $motif"); done ;;
            2) if [ "$n" -gt 120 ]; then
                for r in "--size 5 1 5 --room 8 3 --blocks $((15 + n % 2)) --variants unit,long,ell" "--size 6 1 5 --room 10 3 --blocks 18 --variants unit,long" \
                    "--size 6 1 4 --room 8 2 --blocks 16 --variants unit,long" "--size 5 1 5 --room 12 2 --blocks 18 --variants unit,long" \
                    "--size 6 1 6 --room 12 4 --blocks 22 --variants unit,long"; do
                    aims+=("$r --slides 1 10 --slack 1 --chain 5 100 --first-moves 0 99")
                done
            else
                for r in "${rooms[@]}"; do aims+=("$r --slides $((low + 1)) 10 --slack 1 --first-moves 0 99 --motif $motif"); done
            fi ;;
        esac
        job "$n" "${aims[@]}"
    done
}
ordinary | xargs -P "$JOBS" -d '\n' -I{} bash -c 'one "$1"' _ {}

# Bosses: boss k comes before ordinary level 3k; its fewest lies above the largest fewest of
# the levels before it, at most half as much again. There is one for every third level of the
# 200, so a player who takes every boss meets them along the whole curve.
EVERY=$(sed -n 's/^  "bossLevelFrequency": \([0-9]*\),$/\1/p' "$SCENE")
fewest_of() { sed -n 's/^  "fewest": \([0-9]*\),$/\1/p' "$OUT/$(name_of "$1")"; }
bosses() {
    local k n most f cap ideas
    for k in $(seq 1 $((200 / EVERY))); do
        most=0
        for n in $(seq 1 $((EVERY * k - 1))); do
            f=$(fewest_of "$n")
            [ "$f" -gt "$most" ] && most=$f
        done
        cap=$((most * 3 / 2))
        ideas=$(taught_before $((EVERY * k)))
        local file
        file=$(printf "boss%02d.json" "$k")
        if [ "$ideas" = none ]; then
            printf '%s\t%s\t%s\n' "$file" "--size 3 2 3 --blocks $((most + 1)) --variants unit,long --slides 0 0 --chain 1 1 --slack 3 --ideas none --fewest $((most + 1)) $cap --tries 4000 --seed $((900 + k))" \
                "--size 4 2 3 --blocks $((most + 1)) --variants unit,long --slides 0 0 --chain 1 1 --slack 3 --ideas none --fewest $((most + 1)) $cap --tries 4000 --seed $((900 + k))"
        elif [ "$ideas" = order ]; then
            printf '%s\t%s\t%s\n' "$file" "--size 4 3 3 --blocks $((most + 1)) --variants unit,long,ell --slides 0 0 --chain 2 100 --slack 3 --ideas order --fewest $((most + 1)) $cap --tries 4000 --seed $((900 + k))" \
                "--size 4 3 3 --blocks $((most + 2)) --variants unit,long,ell --slides 0 0 --chain 2 100 --slack 3 --ideas order --fewest $((most + 1)) $cap --tries 4000 --seed $((900 + k))"
        else
            local b=$((most - 2)) size="5 1 5" lids=9
            [ "$b" -gt 16 ] && size="5 2 5" lids=10
            printf '%s\t%s\t%s\t%s\n' "$file" "--size $size --room $lids 3 --blocks $b --variants unit,long,ell --slack 2 --ideas $ideas --fewest $((most + 1)) $cap --tries 4000 --seed $((900 + k))" \
                "--size $size --room $lids 3 --blocks $((b + 2)) --variants unit,long,ell --slack 2 --ideas $ideas --fewest $((most + 1)) $cap --tries 4000 --seed $((900 + k))" \
                "--size $size --room $lids 3 --blocks $((b - 2)) --variants unit,long,ell --slack 2 --ideas $ideas --fewest $((most + 1)) $cap --tries 4000 --seed $((1900 + k))"
        fi
    done
}
bosses | xargs -P "$JOBS" -d '\n' -I{} bash -c 'one "$1"' _ {}
# The first boss pays a fixed reward, as it always did.
sed -i 's/^  "levelIncome": -1,$/  "levelIncome": 25,/' "$OUT/boss01.json"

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
    m = re.match(r"(\S+)\.json: (\d+) blocks, budget (\S+), fewest (\d+) \(proved\)(?:; [^;]*touchable moves[^;]*)?; slides (\d+), chain (\d+), winning first moves (\d+%), random wins (\d+%)", line)
    if m: rows.append("| " + " | ".join(m.groups()) + " |")
doc = open("docs/levels.md").read()
start = "<!-- level table: written by scripts/make-levels.sh from `knockblock levels check` -->\n"
end = "<!-- end of level table -->"
a, b = doc.index(start) + len(start), doc.index(end)
open("docs/levels.md", "w").write(doc[:a] + "\n".join(rows) + "\n" + doc[b:])
'
