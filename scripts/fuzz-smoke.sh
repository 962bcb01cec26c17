#!/usr/bin/env bash
# Builds the libFuzzer targets with the "fuzz" preset (clang, address + undefined sanitizers)
# and runs each one briefly over its saved corpus in fuzz/corpus/<target>/. Exits non-zero
# when a target crashes, leaks, times out or reports a finding; the input that did it is kept
# in build/fuzz/artifacts/. The saved corpora are only read: new inputs go to a scratch folder.
#
#   scripts/fuzz-smoke.sh            # about 20 s per target
#   FUZZ_SECONDS=600 scripts/fuzz-smoke.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-20}"
targets=(binary_record json_load loader settings)

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j8 --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/artifacts"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

for t in "${targets[@]}"; do
  echo "fuzz-smoke: fuzz_$t for ${seconds}s over fuzz/corpus/$t"
  mkdir -p "$scratch/$t"
  # -entropic=0: the entropic schedule's bookkeeping costs more than it gains on these targets.
  "$build/fuzz/fuzz_$t" \
    -max_total_time="$seconds" -entropic=0 -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -dict="$root/fuzz/$t.dict" -artifact_prefix="$build/artifacts/$t-" -print_final_stats=1 \
    "$scratch/$t" "$root/fuzz/corpus/$t" 2>"$scratch/$t.log" || {
      tail -n 60 "$scratch/$t.log" >&2
      echo "fuzz-smoke: fuzz_$t FAILED (see $build/artifacts/)" >&2
      exit 1
    }
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$scratch/$t.log" | sed "s/^/fuzz-smoke: $t /"
done
echo "fuzz-smoke: all targets passed"
