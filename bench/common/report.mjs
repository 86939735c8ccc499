// The one way the script benchmarks report a figure: min / median / p95 of the measured runs, the
// same of the floor measured in the same run, and the ratio of the medians. Each row is printed
// as it is measured and, when BENCH_REPORT names a file, appended to it as a JSON line, so that
// tools/run-benchmarks.sh can print every row again as one table at the end.
import { appendFileSync, existsSync, readFileSync } from 'node:fs';

// A script benchmark runs under tests/e2e/run.sh, which ends it after 600 s: on a busy machine
// its rounds stop once BENCH_BUDGET_S seconds (default 420) have passed since the script
// started, after at least `least` rounds; each row says how many runs it holds.
const started = Date.now();
export function overBudget(done, least = 3) {
  return done >= least && Date.now() - started > Number(process.env.BENCH_BUDGET_S ?? 420) * 1000;
}

// The value below which `share` of the sorted values lie (nearest rank).
function rank(sorted, share) {
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(sorted.length * share) - 1))];
}

export function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  return { min: sorted[0], median, p95: rank(sorted, 0.95), max: sorted.at(-1), n: sorted.length };
}

const digitsFor = (unit) => (unit === 's' ? 3 : unit === 'x' ? 2 : 1);
const fmt = (value, unit) => (value === undefined ? '-' : value.toFixed(digitsFor(unit)));
export const triple = (s, unit) =>
  s ? `${fmt(s.min, unit)} / ${fmt(s.median, unit)} / ${fmt(s.p95, unit)} ${unit}` : '-';

// Records one row. `runs` are the measured values, `floor` the floor's (or null when the row has
// none); `note` says anything else worth knowing (counts, longest tasks, which floor).
export function report(name, runs, floor, { unit = 'ms', note = '', floorName = '' } = {}) {
  const measured = stats(runs);
  const base = floor && floor.length ? stats(floor) : null;
  const ratio = base && base.median > 0 ? measured.median / base.median : null;
  const row = { name, unit, measured, floor: base, ratio, floorName, note };
  console.log(
    `${name}: ${triple(measured, unit)} (min / median / p95 of ${measured.n})` +
      (base
        ? `; floor${floorName ? ` (${floorName})` : ''} ${triple(base, unit)}; ratio ${ratio.toFixed(2)}x`
        : '; no floor') +
      (note ? `; ${note}` : ''),
  );
  if (process.env.BENCH_REPORT)
    appendFileSync(process.env.BENCH_REPORT, `${JSON.stringify(row)}\n`);
  return row;
}

// The rows of a report file as one table.
export function table(path) {
  if (!existsSync(path)) return 'no rows were reported';
  const rows = readFileSync(path, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line));
  const cells = rows.map((row) => [
    row.name,
    triple(row.measured, row.unit),
    row.floor ? triple(row.floor, row.unit) : '-',
    row.ratio === null ? '-' : `${row.ratio.toFixed(2)}x`,
    [row.floorName && `floor: ${row.floorName}`, row.note].filter(Boolean).join('; '),
  ]);
  const head = ['measure', 'min / median / p95', 'floor min / median / p95', 'ratio', 'notes'];
  const widths = head.map((h, i) => Math.max(h.length, ...cells.map((c) => c[i].length)));
  const line = (c) => c.map((cell, i) => (i === 4 ? cell : cell.padEnd(widths[i]))).join(' | ');
  return [
    line(head),
    widths.map((w, i) => '-'.repeat(i === 4 ? 5 : w)).join('-|-'),
    ...cells.map(line),
  ].join('\n');
}
