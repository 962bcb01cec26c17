#!/usr/bin/env bash
# Serves the browser build (build/web/site) over HTTP, with the packed copies the build wrote.
#
#   scripts/serve-web.sh [PORT] [ADDRESS]
#
# PORT defaults to 8080. ADDRESS defaults to 0.0.0.0 (every network interface) so a phone on
# the same network can open the printed address; pass 127.0.0.1 to keep it on this machine.
# KNOCKBLOCK_SITE names another built site folder to serve.
# Build the site first: cmake --preset web && cmake --build --preset web
set -euo pipefail
cd "$(dirname "$0")/.."

port="${1:-8080}"
address="${2:-0.0.0.0}"
site="${KNOCKBLOCK_SITE:-build/web/site}"
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "serve-web: the port must be a number from 1 to 65535, not '$port'" >&2
  exit 2
fi
if [ ! -f "$site/index.html" ] || [ ! -f "$site/knockblock.wasm" ]; then
  echo "serve-web: $site is not built yet; run: cmake --preset web && cmake --build --preset web" >&2
  exit 2
fi
if [ "$address" = "0.0.0.0" ]; then
  for ip in $(hostname -I 2>/dev/null); do
    case "$ip" in *:*) ;; *) echo "serve-web: open http://$ip:$port/ on a phone on the same network" >&2 ;; esac
  done
fi
# Packed copies (.br, .gz) are sent where the browser takes them; every answer is revalidated
# (scripts/serve_web.py; docs/web.md's hosting section says the same for other servers).
exec python3 "$(dirname "$0")/serve_web.py" "$port" "$address" "$site"
