#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds, each from an empty corpus.
set -euo pipefail
build_dir=$1
seconds=${2:-60}
status=0
for target in "$build_dir"/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  corpus=$(mktemp -d)
  echo "fuzz: $(basename "$target") for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -timeout=10 "$corpus" 2>"$corpus.log"; then
    tail -50 "$corpus.log"
    status=1
  else
    tail -2 "$corpus.log"
  fi
  rm -rf "$corpus" "$corpus.log"
done
exit $status
