#!/bin/bash
# Checks that every C++ file of the repository is formatted as .clang-format says (clang-format
# 14); prints each difference and exits 1 when a file differs. Usage: scripts/check-format.sh
# [FILES...] (default: every tracked .cpp and .h file). Fix a file with `clang-format -i FILE`.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 2; }
if [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  files=("$@")
fi
status=0
for f in "${files[@]}"; do
  if ! out=$(clang-format --style=file --dry-run -Werror "$f" 2>&1); then
    printf '%s\n' "$out" | head -20
    status=1
  fi
done
if [ $status -ne 0 ]; then echo "check-format: some files differ from .clang-format (clang-format -i FILE fixes one)" >&2; fi
exit $status
