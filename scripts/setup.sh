#!/usr/bin/env bash
# Installs every Debian package the project needs, only the ones that are missing.
# Safe to run again: it does nothing when everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev                       # the clang build and the libFuzzer targets
  clang-format                                   # the format check (scripts/check-format.sh)
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  libtweeny-dev libbullet-dev                    # benchmark comparisons only
  libsdl2-dev libgl-dev fonts-dejavu-core libstb-dev  # the window; stb_truetype draws text in both builds
  xvfb xauth libgl1-mesa-dri                     # the window tests: a virtual display, software OpenGL
  emscripten node-acorn python3                  # the browser build (acorn: its optimiser)
  fonttools brotli                               # the browser build: fonts cut to the game's characters, packed copies
  chromium                                       # the browser tests, headless
  libcpp-httplib-dev libsqlite3-dev libpq-dev postgresql  # the analytics collector and its database tests
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# node and npm (the browser tests' runner and package client) may come from another package
# source than Debian's; only ask for Debian's when there is none on PATH.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
