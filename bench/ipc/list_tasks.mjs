// list_tasks on the real application with a generated vault of 10,000 tasks: the time from
// invoke to the parsed array in the page, against the floor measured in the same run, call by
// call: an answer of the same byte count that travels in parts as list_tasks does (the
// benchmark build's bench_answer_bytes with items). While each call is on its way an animation
// frame loop runs; the longest gap between its frames is the longest task on the page's main
// thread (this WebKit reports no longtask entries). The same size sent as one string is shown for
// information only: the page parses it slower than list_tasks's parts. The page decodes long
// notes when they are first read, so a second row times list_tasks with every task's body read
// right after it. BENCH_BASELINE names an earlier build's quorla-desktop, whose list_tasks is
// timed in turn with this one's (in a session of its own). Run through bench_ipc_list_tasks;
// LIST_TASKS_ROUNDS sets the rounds (default 20).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startSession } from '../../tests/e2e/lib.mjs';
import { writePreferences } from '../../tests/e2e/vault.mjs';
import { report, stats } from '../common/report.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] ?? 'build');
const home = mkdtempSync(join(tmpdir(), 'quorla-bench-'));
const vault = join(home, 'vault');
execFileSync('python3', [
  join(here, '../vault/gen_vault.py'),
  vault,
  '--tasks',
  '10000',
  '--seed',
  '1',
]);
writePreferences(home, {
  tasks: join(vault, 'tasks'),
  projects: join(vault, 'projects'),
  areas: join(vault, 'areas'),
});

const rounds = Number(process.env.LIST_TASKS_ROUNDS ?? 20);
const session = await startSession(`${build}/quorla-desktop`, {}, { home });
const baselineHome = process.env.BENCH_BASELINE ? mkdtempSync(join(tmpdir(), 'quorla-bench-')) : null;
let baseline = null;
try {
  await session.waitFor('return document.readyState === "complete";', 'the main page');
  if (baselineHome) {
    writePreferences(baselineHome, {
      tasks: join(vault, 'tasks'),
      projects: join(vault, 'projects'),
      areas: join(vault, 'areas'),
    });
    baseline = await startSession(process.env.BENCH_BASELINE, {}, { home: baselineHome });
    await baseline.waitFor('return document.readyState === "complete";', 'the baseline page');
  }
  const check = (result) => {
    if (result.thrown) throw new Error(JSON.stringify(result.thrown));
    return result.value;
  };
  const { count, bytes, utf8 } = check(
    await session.run(`
      const ipc = window.__QUORLA_IPC__;
      const tasks = await ipc.invoke('list_tasks', {});
      window.__text = JSON.stringify(tasks);
      // The answer's byte count as sent: the native text escapes what JSON.stringify escapes and,
      // being ASCII only, writes each UTF-16 unit from U+007F on as a six-byte \\u escape.
      let bytes = 0;
      for (let i = 0; i < window.__text.length; i++) bytes += window.__text.charCodeAt(i) < 0x7f ? 1 : 6;
      for (const items of [false, true]) {
        const floor = await ipc.invoke('bench_answer_bytes', { bytes, items });
        if (JSON.stringify(floor).length !== bytes) throw new Error('the floor answer differs in size');
      }
      return { count: tasks.length, bytes, utf8: new TextEncoder().encode(window.__text).length };`),
  );
  // One request per call: ms from invoke to the parsed answer, and the longest frame gap meanwhile.
  const measure = async (call, on = session) =>
    check(
      await on.run(`
        const ipc = window.__QUORLA_IPC__;
        let last = performance.now();
        let longest = 0;
        let running = true;
        const tick = (now) => {
          longest = Math.max(longest, now - last);
          last = now;
          if (running) requestAnimationFrame(tick);
        };
        await new Promise((resolve) => requestAnimationFrame((now) => { last = now; resolve(); }));
        requestAnimationFrame(tick);
        const start = performance.now();
        await ${call};
        const time = performance.now() - start;
        running = false;
        await new Promise((resolve) => requestAnimationFrame(() => resolve()));
        longest = Math.max(longest, performance.now() - last);
        return { time, longest };`),
    );
  const list = `ipc.invoke('list_tasks', {})`;
  const calls = {
    list: [list],
    parted: [`ipc.invoke('bench_answer_bytes', { bytes: ${bytes}, items: true })`],
    string: [`ipc.invoke('bench_answer_bytes', { bytes: ${bytes} })`],
    read: [`${list}.then((tasks) => { let n = 0; for (const task of tasks) n += task.body.length; return n; })`],
  };
  if (baseline) calls.baseline = [list, baseline];
  const runs = Object.fromEntries(Object.keys(calls).map((key) => [key, []]));
  for (let round = 0; round <= rounds; round++) {
    for (const [key, [call, on]] of Object.entries(calls)) {
      const result = await measure(call, on);
      if (round > 0) runs[key].push(result); // the first round warms up
    }
  }
  const times = (key) => runs[key].map((run) => run.time);
  const gaps = (key) => stats(runs[key].map((run) => run.longest));
  const gap = (s) =>
    `${s.median.toFixed(0)} ms median, ${s.p95.toFixed(0)} ms p95, ${s.max.toFixed(0)} ms at most`;
  report(
    `list_tasks of ${count} tasks into the page (${(bytes / 1e6).toFixed(2)} MB as sent)`,
    times('list'),
    times('parted'),
    {
      floorName: 'as many bytes sent in parts as list_tasks is',
      note:
        `longest main-thread task (frame gap) during list_tasks ${gap(gaps('list'))}, floor ${gap(gaps('parted'))}; ` +
        `the same bytes as one string ${stats(times('string')).median.toFixed(0)} ms median (${(utf8 / 1e6).toFixed(2)} MB as UTF-8)`,
    },
  );
  report(
    `list_tasks of ${count} tasks, every body read after it`,
    times('read'),
    times('parted'),
    {
      floorName: 'as many bytes sent in parts as list_tasks is',
      note: `longest main-thread task ${gap(gaps('read'))}`,
    },
  );
  if (baseline) {
    report(`list_tasks of ${count} tasks (baseline build)`, times('baseline'), times('parted'), {
      floorName: 'as many bytes sent in parts as list_tasks is',
      note: `longest main-thread task ${gap(gaps('baseline'))}`,
    });
  }
} finally {
  await session.close();
  if (baseline) await baseline.close();
  rmSync(home, { recursive: true, force: true });
  if (baselineHome) rmSync(baselineHome, { recursive: true, force: true });
}
