#!/usr/bin/env bash
# Runs every benchmark executable of a benchmark build, then the whole-process benchmark scripts.
set -euo pipefail
build_dir=$1
for bench in "$build_dir"/bench/bench_*; do
  [[ -x "$bench" ]] || continue
  echo "bench: $(basename "$bench")"
  "$bench"
done
echo "bench: scan_pairs.sh"
"$(dirname "$0")/../bench/vault/scan_pairs.sh" "$build_dir"
