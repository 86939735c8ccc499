// Start-up: how long after WebDriver asks for a session the page starts its navigation, first
// paints (its first contentful paint) and, for the application on a vault of 10,000 tasks, has
// its first task rows in the document (the page marks "first-task-rows"), against a bare
// WebKitGTK view's first paint (bench_startup_bare_view) under the same WebDriver and Xvfb,
// alternated run by run. Run through bench_startup; STARTUP_RUNS sets the rounds (default 10;
// fewer when they outlast the time budget, see report.mjs),
// STARTUP_APP and STARTUP_BARE other binaries to time, STARTUP_BASELINE an earlier build of the
// application to time in the same rounds. A last line per build says where the page's own time
// goes (its marks "main-script" and "first-render", the first paint and the first rows).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startSession } from '../../tests/e2e/lib.mjs';
import { writePreferences } from '../../tests/e2e/vault.mjs';
import { overBudget, report, stats } from '../common/report.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] ?? 'build');
const rounds = Number(process.env.STARTUP_RUNS ?? 10);

const scratch = mkdtempSync(join(tmpdir(), 'quorla-bench-startup-'));
const vault = join(scratch, 'vault');
execFileSync('python3', [
  join(here, '../vault/gen_vault.py'),
  vault,
  '--tasks',
  '10000',
  '--seed',
  '1',
]);
const vaultDirs = {
  tasks: join(vault, 'tasks'),
  projects: join(vault, 'projects'),
  areas: join(vault, 'areas'),
};

// A fresh home per run, so that no run finds what an earlier one left (window state, storage).
function freshHome(withVault) {
  const home = mkdtempSync(join(scratch, 'home-'));
  if (withVault) writePreferences(home, vaultDirs);
  return home;
}

// Milliseconds from the session request to the page's navigation start, its first paint (the
// first contentful paint) and, where the page marks it, its first task rows in the document.
async function once(binary, withVault) {
  const home = freshHome(withVault);
  const session = await startSession(binary, {}, { home });
  try {
    await session.waitFor(
      `return performance.getEntriesByName('first-contentful-paint').length > 0 &&
        (!arguments[0] || performance.getEntriesByName('first-task-rows').length > 0);`,
      'the first paint and rows',
      { args: [withVault], timeoutMs: 60000 },
    );
    const t = await session.execute(`const mark = (name) =>
        performance.getEntriesByName(name)[0]?.startTime ?? null;
      return {
        origin: performance.timeOrigin,
        paint: mark('first-contentful-paint'),
        rows: mark('first-task-rows'),
        script: mark('main-script'),
        render: mark('first-render') };`);
    const at = (value) => t.origin + value - session.requestedAt;
    return {
      start: at(0),
      paint: at(t.paint),
      rows: t.rows === null ? null : at(t.rows),
      // The page's own phases, in ms from its navigation start (null where a build has no mark).
      phases: { script: t.script, render: t.render, paint: t.paint, rows: t.rows },
    };
  } finally {
    await session.close();
    rmSync(home, { recursive: true, force: true });
  }
}

const bareBinary = process.env.STARTUP_BARE ?? `${build}/bench/startup/bench_startup_bare_view`;
const appBinary = process.env.STARTUP_APP ?? `${build}/quorla-desktop`;
const kinds = [
  { name: 'bare view', binary: bareBinary, vault: false },
  { name: 'app', binary: appBinary, vault: true },
];
if (process.env.STARTUP_BASELINE) {
  kinds.push({ name: 'baseline', binary: process.env.STARTUP_BASELINE, vault: true });
}
const samples = new Map(kinds.map((kind) => [kind.name, []]));
try {
  // One warm-up of each, not counted: the first start of a binary reads it from disk.
  for (const kind of kinds) await once(kind.binary, kind.vault);
  for (let round = 0; round < rounds && !overBudget(round); round++) {
    for (const kind of kinds) samples.get(kind.name).push(await once(kind.binary, kind.vault));
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

const bare = samples.get('bare view');
const floorName = "a bare WebKitGTK view's first paint";
for (const kind of kinds.slice(1)) {
  const runs = samples.get(kind.name);
  // Paired by round: the application against the bare view started just before it.
  const later = (key) => {
    const diffs = runs.map((run, i) => (run[key] - bare[i].paint) / 1000);
    const s = stats(diffs);
    return `${s.median >= 0 ? '+' : ''}${s.median.toFixed(2)} s after the bare view's first paint (median of pairs; min ${s.min.toFixed(2)}, p95 ${s.p95.toFixed(2)})`;
  };
  const label = kind.name === 'app' ? '' : ` (${kind.name})`;
  report(
    `start-up${label}: first paint, 10,000 tasks`,
    runs.map((run) => run.paint),
    bare.map((run) => run.paint),
    {
      floorName,
      note: later('paint'),
    },
  );
  report(
    `start-up${label}: first task rows of 10,000 tasks`,
    runs.map((run) => run.rows),
    bare.map((run) => run.paint),
    {
      floorName,
      note: later('rows'),
    },
  );
  report(
    `start-up${label}: navigation start`,
    runs.map((run) => run.start),
    bare.map((run) => run.start),
    {
      floorName: "the bare view's",
      note: 'ms from the session request',
    },
  );
}

// Where the page's own time goes, from its navigation start: its script run up to the entry's
// body, the first render done, the first paint, the first task rows (medians of the runs).
for (const kind of kinds.slice(1)) {
  const runs = samples.get(kind.name);
  const phase = (key) => {
    const values = runs.map((run) => run.phases[key]).filter((value) => value !== null);
    return values.length ? `${Math.round(stats(values).median)} ms` : 'not marked';
  };
  console.log(
    `start-up phases (${kind.name}, from navigation start): script ${phase('script')}, ` +
      `first render ${phase('render')}, first paint ${phase('paint')}, ` +
      `first task rows ${phase('rows')}`,
  );
}
