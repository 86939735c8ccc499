#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds, each from an empty
# corpus, FUZZ_JOBS of them at a time (default 1). A target's dictionary, fuzz/**/<target>.dict,
# and its own flags, one a line in fuzz/**/<target>.options ("#" starts a comment), are passed
# when there are such files. Prints each target's executions and coverage; a crash, a
# sanitizer report (undefined behaviour included), a leak or a timeout fails the run.
set -euo pipefail
build_dir=$1
seconds=${2:-60}
parallel=${FUZZ_JOBS:-1}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

run_one() {
  local target=$1 name corpus log flags=() status=0 found line
  name=$(basename "$target")
  corpus=$(mktemp -d)
  log="$results/$name.log"
  found=$(find "$source_dir/fuzz" -name "$name.dict" -print -quit)
  [[ -n "$found" ]] && flags+=("-dict=$found")
  found=$(find "$source_dir/fuzz" -name "$name.options" -print -quit)
  if [[ -n "$found" ]]; then
    while IFS= read -r line; do
      [[ -z "$line" || "$line" == \#* ]] || flags+=("$line")
    done <"$found"
  fi
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "${flags[@]}" \
    "$corpus" 2>"$log" || status=$?
  if ((status == 0)); then
    # "#123 DONE cov: 456 ft: 789 corp: 10/2Kb ..." and "Done 123 runs in 60 second(s)".
    local stats runs
    stats=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 |
      sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+)\/([^ ]+).*/cov \1, ft \2, corpus \3 inputs (\4)/' || true)
    runs=$(grep -E '^Done [0-9]+ runs' "$log" | tail -1 | sed -E 's/Done ([0-9]+) runs in ([0-9]+).*/\1 runs in \2 s/' || true)
    echo "fuzz: $name: $runs, $stats"
  else
    echo "fuzz: $name FAILED (exit $status):"
    tail -60 "$log"
    touch "$results/failed"
  fi
  rm -rf "$corpus"
}

echo "fuzz: every target for ${seconds}s, ${parallel} at a time"
for target in "$build_dir"/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  while (($(jobs -rp | wc -l) >= parallel)); do
    wait -n || true
  done
  run_one "$target" &
done
wait
[[ ! -e "$results/failed" ]]
