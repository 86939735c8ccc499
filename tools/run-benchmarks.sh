#!/usr/bin/env bash
# Runs every benchmark of a benchmark build (BUILD_DIR/bench/bench_*), then the whole-process scan
# pairs. Each runs even when an earlier one failed. The rows of the script benchmarks (min /
# median / p95, floor, ratio) are printed again as one table at the end, with the machine's load;
# the exit status is non-zero when any benchmark failed, and those are named.
set -uo pipefail
build_dir=$1
root=$(cd "$(dirname "$0")/.." && pwd)
report=$(mktemp)
trap 'rm -f "$report"' EXIT
export BENCH_REPORT=$report
failed=()

run() {
  local name=$1
  shift
  echo "bench: $name"
  "$@"
  local code=$?
  if ((code != 0)); then
    echo "bench: $name failed (exit $code)"
    failed+=("$name")
  fi
}

echo "bench: load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
started=$(date +%s)
for bench in "$build_dir"/bench/bench_*; do
  [[ -f "$bench" && -x "$bench" ]] || continue
  run "$(basename "$bench")" "$bench"
done
run scan_pairs.sh "$root/bench/vault/scan_pairs.sh" "$build_dir"

echo
echo "bench: the window, list_tasks and start-up figures (ms; floors measured in the same run):"
node "$root/bench/common/print-table.mjs" "$report"
echo "bench: load at end: $(cut -d' ' -f1-3 /proc/loadavg); $(($(date +%s) - started)) s in all"
if ((${#failed[@]})); then
  echo "bench: failed: ${failed[*]}"
  exit 1
fi
