#!/usr/bin/env bash
# Runs every benchmark program of the release build; each prints its table and, where it compares our
# code with a floor, the ratio and whether the goal is met.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_dir="$root/build/release/bench"
[ -d "$bench_dir" ] || { echo "run-benchmarks: build the release preset first (make release)" >&2; exit 1; }
status=0
while IFS= read -r program; do
  echo "== ${program#$bench_dir/}"
  "$program" "$@" || status=1
done < <(find "$bench_dir" -type f -executable -name '*_bench' | sort)
exit $status
