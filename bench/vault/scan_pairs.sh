#!/usr/bin/env bash
# The vault scan as whole processes: scan_driver (one init_vault, then exit) alternated pair by
# pair with scan_floor (the same files listed and read in parallel, kept until exit), on every
# processor and on one thread, for vaults of 1,000, 10,000 and 30,000 files in each of the three
# directories. Prints each pair's ratio as min / median / max, the times, and peak resident memory
# against the vault's bytes, with the machine's load at the start and the end.
# Usage: scan_pairs.sh BUILD_DIR [PAIRS]. QUORLA_BENCH_VAULT may name a 3 x 10,000 vault made
# earlier; the others are generated once under BUILD_DIR/bench-vaults.
set -euo pipefail
build_dir=$1
pairs=${2:-7}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
driver="$build_dir/bench/scan_driver"
floor="$build_dir/bench/scan_floor"

vault_for() {
  local per_dir=$1 dir="$build_dir/bench-vaults/3x$1"
  if [[ $per_dir == 10000 && -n "${QUORLA_BENCH_VAULT:-}" ]]; then
    echo "$QUORLA_BENCH_VAULT"
    return
  fi
  if [[ ! -d "$dir/tasks" ]]; then
    rm -rf "$dir.partial"
    mkdir -p "$dir.partial"
    python3 "$source_dir/bench/vault/gen_vault.py" "$dir.partial" --tasks "$per_dir" \
      --projects "$per_dir" --areas "$per_dir" --seed 1 >/dev/null
    mv -T "$dir.partial" "$dir"
  fi
  echo "$dir"
}

now_ns() { date +%s%N; }

# One run: "SECONDS PEAK_KIB FILES BYTES" (bytes read: the floor's count, 0 for the driver).
run_one() {
  local program=$1 threads=$2 vault=$3 start end out
  start=$(now_ns)
  out=$("$program" "$threads" "$vault/tasks" "$vault/projects" "$vault/areas")
  end=$(now_ns)
  awk -v s="$start" -v e="$end" -v out="$out" 'BEGIN {
    n = split(out, fields, /[ =]/)
    for (i = 1; i < n; i += 2) value[fields[i]] = fields[i + 1]
    printf "%.6f %d %d %d\n", (e - s) / 1e9, value["peak_rss_kib"], value["files"], value["bytes"] }'
}

# min / median / max of the numbers on standard input.
spread() {
  sort -g | awk -v fmt="$1" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf fmt " / " fmt " / " fmt, v[1], m, v[NR] }'
}

measure() {
  local per_dir=$1 threads=$2 vault=$3 label=$4 target=$5
  local results
  results=$(mktemp)
  # A warm-up pair: the files into the page cache, the executables into memory.
  run_one "$driver" "$threads" "$vault" >/dev/null
  run_one "$floor" "$threads" "$vault" >/dev/null
  for ((i = 0; i < pairs; ++i)); do
    read -r dt dk df _ < <(run_one "$driver" "$threads" "$vault")
    read -r ft fk _ fb < <(run_one "$floor" "$threads" "$vault")
    echo "$dt $dk $ft $fk $df $fb" >>"$results"
  done
  local bytes files
  files=$(awk 'NR == 1 { print $5 }' "$results")
  bytes=$(awk 'NR == 1 { print $6 }' "$results")
  printf '%s, %s: %d entities of %d per directory, %.1f MB of files read\n' "$label" \
    "$([[ $threads == 0 ]] && echo "all processors" || echo "$threads thread(s)")" "$files" \
    "$per_dir" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
  printf '  init_vault / floor, pair by pair: %sx (min / median / max of %d pairs)%s\n' \
    "$(awk '{ print $1 / $3 }' "$results" | spread %.2f)" "$pairs" "$target"
  printf '  init_vault: %s s, %s us per entity\n' "$(awk '{ print $1 }' "$results" | spread %.3f)" \
    "$(awk -v n="$files" '{ print $1 * 1e6 / n }' "$results" | spread %.1f)"
  printf '  floor:      %s s\n' "$(awk '{ print $3 }' "$results" | spread %.3f)"
  printf '  peak memory: init_vault %s MiB (%s x the bytes read), floor %s MiB\n' \
    "$(awk '{ print $2 / 1024 }' "$results" | spread %.1f)" \
    "$(awk -v b="$bytes" '{ print $2 * 1024 / b }' "$results" | spread %.2f)" \
    "$(awk '{ print $4 / 1024 }' "$results" | spread %.1f)"
  rm -f "$results"
}

echo "scan as whole processes; load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
vault=$(vault_for 10000)
measure 10000 0 "$vault" "3 x 10,000" " (target at most 1.5x)"
measure 10000 1 "$vault" "3 x 10,000" " (target at most 1.8x)"
echo "growth (each directory is parsed up to its 10,000-file limit; the rest is only listed):"
for per_dir in 1000 10000 30000; do
  measure "$per_dir" 0 "$(vault_for "$per_dir")" "3 x $per_dir" ""
done
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
