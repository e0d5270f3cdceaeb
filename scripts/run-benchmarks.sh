#!/usr/bin/env bash
# Runs every benchmark program of the release build; each prints its details and, where it compares our
# code with a floor (or with real time), one line per ratio beginning with "[ratio] " (see
# bench/common/interleaved_ratio.h). Those lines are collected into a summary at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_dir="$root/build/release/bench"
[ -d "$bench_dir" ] || { echo "run-benchmarks: build the release preset first (make release)" >&2; exit 1; }
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
summary=()
while IFS= read -r program; do
  name=${program#$bench_dir/}
  echo "== $name"
  if "$program" "$@" | tee "$output"; then
    while IFS= read -r line; do summary+=("${line#\[ratio\] }"); done < <(grep '^\[ratio\] ' "$output" || true)
  else
    summary+=("$name: failed, see its output above")
    status=1
  fi
done < <(find "$bench_dir" -type f -executable -name '*_bench' | sort)
echo
echo "== summary: medians over interleaved batches (per-pair ratios, or real-time factors), 25th-75th percentile spread"
printf '%s\n' "${summary[@]}"
exit $status
