// Start-up: how long after WebDriver asks for a session the main page starts its first
// navigation, for the application and for a bare WebKitGTK view (bench_startup_bare_view),
// under the same WebDriver and Xvfb, alternated run by run. Prints both and the difference.
// The application runs twice per round: with no vault configured and with a vault of 10,000
// tasks. Run through bench_startup; STARTUP_RUNS sets the rounds (default 7), STARTUP_APP and
// STARTUP_BARE other binaries to time, STARTUP_BASELINE an earlier build of the application to
// time in the same rounds.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startSession } from '../../tests/e2e/lib.mjs';
import { writePreferences } from '../../tests/e2e/vault.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] ?? 'build');
const rounds = Number(process.env.STARTUP_RUNS ?? 7);

const scratch = mkdtempSync(join(tmpdir(), 'quorla-bench-startup-'));
const vault = join(scratch, 'vault');
execFileSync('python3', [join(here, '../vault/gen_vault.py'), vault, '--tasks', '10000', '--seed', '1']);
const vaultDirs = { tasks: join(vault, 'tasks'), projects: join(vault, 'projects'), areas: join(vault, 'areas') };

// A fresh home per run, so that no run finds what an earlier one left (window state, storage).
function freshHome(withVault) {
  const home = mkdtempSync(join(scratch, 'home-'));
  if (withVault) writePreferences(home, vaultDirs);
  return home;
}

// Milliseconds from the session request to the page's navigation start, the end of its
// DOMContentLoaded and the end of its load event.
async function once(binary, withVault) {
  const home = freshHome(withVault);
  const session = await startSession(binary, {}, { home });
  try {
    await session.waitFor(
      'return document.readyState === "complete" && performance.timing.loadEventEnd > 0;',
      'the first page',
    );
    const t = await session.execute(`const t = performance.timing;
      return { start: performance.timeOrigin, dom: t.domContentLoadedEventEnd, load: t.loadEventEnd };`);
    const at = (value) => value - session.requestedAt;
    return { start: at(t.start), dom: at(t.dom), load: at(t.load) };
  } finally {
    await session.close();
    rmSync(home, { recursive: true, force: true });
  }
}

const bareBinary = process.env.STARTUP_BARE ?? `${build}/bench/startup/bench_startup_bare_view`;
const appBinary = process.env.STARTUP_APP ?? `${build}/quorla-desktop`;
const kinds = [
  { name: 'bare view', binary: bareBinary, vault: false },
  { name: 'app, no vault', binary: appBinary, vault: false },
  { name: 'app, 10,000 tasks', binary: appBinary, vault: true },
];
if (process.env.STARTUP_BASELINE) {
  kinds.push(
    { name: 'baseline, no vault', binary: process.env.STARTUP_BASELINE, vault: false },
    { name: 'baseline, 10,000 t.', binary: process.env.STARTUP_BASELINE, vault: true },
  );
}
const samples = new Map(kinds.map((kind) => [kind.name, []]));
try {
  // One warm-up of each, not counted: the first start of a binary reads it from disk.
  for (const kind of kinds) await once(kind.binary, kind.vault);
  for (let round = 0; round < rounds; round++) {
    for (const kind of kinds) samples.get(kind.name).push(await once(kind.binary, kind.vault));
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const range = (values) => `${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)}`;
const bare = samples.get('bare view');
console.log(`start-up, ${rounds} alternated rounds, ms from the session request (median, range):`);
for (const kind of kinds) {
  const runs = samples.get(kind.name);
  const line = [
    ['start', 'navigation start'],
    ['dom', 'DOMContentLoaded'],
    ['load', 'load'],
  ]
    .map(([key, label]) => {
      const values = runs.map((run) => run[key]);
      return `${label} ${median(values).toFixed(0)} (${range(values)})`;
    })
    .join(', ');
  console.log(`  ${kind.name.padEnd(19)} ${line}`);
  if (runs !== bare) {
    // Paired by round: the app against the bare view started just before it.
    const diffs = runs.map((run, i) => (run.start - bare[i].start) / 1000);
    console.log(
      `  ${''.padEnd(19)} navigation starts ${median(diffs).toFixed(3)} s after the bare view ` +
        `(rounds ${Math.min(...diffs).toFixed(3)} to ${Math.max(...diffs).toFixed(3)} s)`,
    );
  }
}
