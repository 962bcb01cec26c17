#!/usr/bin/env bash
# Takes the screenshots in docs/screens/ from the built game under a virtual display:
# the first level with its hint, a drag, the success and failure panels, the count-up, the boss
# offer, a 20:9 phone and a landscape window. Needs xvfb-run and a default build.
#   bash scripts/screenshots.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
game=./build/default/app/knockblock
out=${1:-docs/screens}
[ -x "$game" ] || { echo "build the game first: cmake --preset default && cmake --build --preset default" >&2; exit 1; }
command -v xvfb-run > /dev/null || { echo "xvfb-run is missing: bash scripts/setup.sh installs it" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tutorials_done='"TutorialPlayShownKey": 1, "TutorialPlayShownPhaseTwoKey": 1, "TutorialBossLevelShownKey": 1'
# Level 1 at 540x960 is a row of three blocks: these moves (screen pixels, origin bottom left)
# push the middle one against its neighbour, or take all three out.
push='at %s down 270 540\nat %s move 330 562\nat %s move 370 577\nat %s up\n'
clear='at 0.6 down 270 540\nat 0.7 move 270 600\nat 0.8 move 270 640\nat 0.9 up
at 1.6 down 160 420\nat 1.7 move 100 398\nat 1.8 move 60 383\nat 1.9 up
at 2.6 down 365 585\nat 2.7 move 420 605\nat 2.8 move 465 622\nat 2.9 up\n'

# shot NAME WIDTH HEIGHT FRAMES SETTINGS [SCRIPT]
shot() {
    local name=$1 w=$2 h=$3 frames=$4 settings=$5 script=${6:-}
    local data="$work/$name" args=()
    mkdir -p "$data"
    [ -n "$settings" ] && printf '%s\n' "$settings" > "$data/settings.json"
    if [ -n "$script" ]; then
        printf "$script" > "$work/$name.txt"
        args=(--input "$work/$name.txt")
    fi
    xvfb-run -a -s '-screen 0 2000x2000x24' "$game" play --data-dir "$data" --width "$w" --height "$h" \
        --frames "$frames" --screenshot "$out/$name.png" "${args[@]}" > "$work/$name.log" 2>&1 ||
        { cat "$work/$name.log" >&2; exit 1; }
    echo "$out/$name.png"
}

shot first-level 540 960 50 ''
shot drag 540 960 75 "{$tutorials_done}" 'at 0.6 down 270 540\nat 0.7 move 300 551\nat 0.75 move 330 562\nat 0.8 move 370 577\n'
fail=""
for k in 0 1 2 3 4; do
    at() { awk -v k="$k" -v d="$1" 'BEGIN { printf "%.1f", 0.6 + k * 0.8 + d }'; }
    fail+=$(printf "$push" "$(at 0)" "$(at 0.1)" "$(at 0.2)" "$(at 0.3)")'\n'
done
shot failure 540 960 400 "{$tutorials_done}" "$fail"
shot success 540 960 290 "{$tutorials_done, \"MoneyCountKey\": 120}" "$clear"
shot count-up 540 960 304 "{$tutorials_done, \"MoneyCountKey\": 120}" "${clear}at 4.9 press success\n"
shot boss-offer 540 960 60 "{\"LevelKey\": 2, $tutorials_done, \"MoneyCountKey\": 75}"
shot phone-20x9 432 960 90 "{\"LevelKey\": 17, \"BossLevelKey\": 5, \"IsBossLevelKey\": 1, $tutorials_done, \"MoneyCountKey\": 1250}" 'at 0.5 press boss_play\n'
shot landscape 1280 720 60 "{\"LevelKey\": 9, $tutorials_done, \"MoneyCountKey\": 330}"

# The game writes its PNGs unfiltered and barely deflated: pack them for the repository.
if command -v python3 > /dev/null; then python3 scripts/png_pack.py "$out"/*.png; fi
