#!/usr/bin/env bash
# Wall time of ./test.sh in a fresh clone with nothing cached: set-up check, configure, the
# whole build and the whole suite, as CI runs it. The goal is 300 s on two cores.
#   bench/clean_test_time.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((i = 1; i <= runs; i++)); do
  git clone -q "$root" "$work/clone$i"
  start=$(date +%s.%N)
  (cd "$work/clone$i" && CCACHE_DISABLE=1 ./test.sh >"$work/log$i" 2>&1) ||
    { tail -20 "$work/log$i"; echo "run $i failed"; exit 1; }
  end=$(date +%s.%N)
  suite=$(grep -oE 'Total Test time \(real\) = +[0-9.]+' "$work/log$i" | grep -oE '[0-9.]+$')
  printf 'run %d: %.0f s in all, of which the suite %s s (goal: 300 s)\n' "$i" \
    "$(echo "$end - $start" | bc)" "$suite"
  rm -rf "$work/clone$i"
done
