#!/usr/bin/env bash
# Runs every benchmark executable of a benchmark build.
set -euo pipefail
build_dir=$1
for bench in "$build_dir"/bench/bench_*; do
  [[ -x "$bench" ]] || continue
  echo "bench: $(basename "$bench")"
  "$bench"
done
