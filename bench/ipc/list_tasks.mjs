// list_tasks on the real application with a generated vault of 10,000 tasks: the time from
// invoke to the parsed array in the page, against floors measured in the same run, round by
// round: the page channel's own cost of an answer of the same byte count (the benchmark build's
// bench_answer_bytes: one string, and a list of strings that travels in parts as list_tasks
// does), and a no-op invoke plus JSON.parse of the same text. Run through
// bench_ipc_list_tasks; LIST_TASKS_ROUNDS sets the rounds (default 6).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startSession } from '../../tests/e2e/lib.mjs';
import { writePreferences } from '../../tests/e2e/vault.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] ?? 'build');
const home = mkdtempSync(join(tmpdir(), 'quorla-bench-'));
const vault = join(home, 'vault');
execFileSync('python3', [join(here, '../vault/gen_vault.py'), vault, '--tasks', '10000', '--seed', '1']);
writePreferences(home, { tasks: join(vault, 'tasks'), projects: join(vault, 'projects'), areas: join(vault, 'areas') });

const rounds = Number(process.env.LIST_TASKS_ROUNDS ?? 6);
const session = await startSession(`${build}/quorla-desktop`, {}, { home });
try {
  await session.waitFor('return document.readyState === "complete";', 'the main page');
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
  // One request per measurement: a whole round would outlast the driver's request timeout.
  const measure = async (runs, call) =>
    check(
      await session.run(`
        const ipc = window.__QUORLA_IPC__;
        const start = performance.now();
        for (let i = 0; i < ${runs}; i++) await ${call};
        return (performance.now() - start) / ${runs};`),
    );
  const runs = [];
  for (let round = 0; round < rounds; round++) {
    runs.push({
      list: await measure(4, `ipc.invoke('list_tasks', {})`),
      floor: await measure(4, `ipc.invoke('bench_answer_bytes', { bytes: ${bytes} })`),
      parted: await measure(4, `ipc.invoke('bench_answer_bytes', { bytes: ${bytes}, items: true })`),
      noop: await measure(200, `ipc.invoke('is_dev_mode', {})`),
      parse: await measure(4, `JSON.parse(window.__text)`),
    });
  }
  const span = (values, digits = 2, unit = '') =>
    `${Math.min(...values).toFixed(digits)}-${Math.max(...values).toFixed(digits)}${unit}`;
  const pick = (key) => runs.map((run) => run[key]);
  console.log(`list_tasks, ${count} tasks (${(bytes / 1e6).toFixed(2)} MB as sent, ASCII only; ` +
    `${(utf8 / 1e6).toFixed(2)} MB as UTF-8), ${runs.length} rounds, means per round:`);
  console.log(`  list_tasks ${span(pick('list'), 1, ' ms')}`);
  console.log(`  transport floor, a ${bytes}-byte string answer: ${span(pick('floor'), 1, ' ms')}; ` +
    `a list of strings as many bytes, in parts as list_tasks is: ${span(pick('parted'), 1, ' ms')}`);
  console.log(`  no-op invoke ${span(pick('noop'), 3, ' ms')}, JSON.parse of the same text ${span(pick('parse'), 1, ' ms')}`);
  const ratio = (over) => runs.map((run) => run.list / over(run));
  console.log(`  ratio to the transport floor: ${span(ratio((run) => run.floor))}x ` +
    `(to the floor in parts: ${span(ratio((run) => run.parted))}x)`);
  console.log(`  ratio to no-op + JSON.parse: ${span(ratio((run) => run.noop + run.parse))}x`);
} finally {
  await session.close();
  rmSync(home, { recursive: true, force: true });
}
