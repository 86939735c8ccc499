// list_tasks on the real application with a generated vault of 10,000 tasks: the time from
// invoke to the parsed array in the page, against the floor of a no-op invoke plus JSON.parse
// of the same text, measured in the same run. Run through bench_ipc_list_tasks.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startSession } from '../../tests/e2e/lib.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] ?? 'build');
const home = mkdtempSync(join(tmpdir(), 'quorla-bench-'));
const vault = join(home, 'vault');
execFileSync('python3', [join(here, '../vault/gen_vault.py'), vault, '--tasks', '10000', '--seed', '1']);
const dataDir = join(home, '.local/share/app.quorla.desktop');
mkdirSync(dataDir, { recursive: true });
writeFileSync(
  join(dataDir, 'preferences.json'),
  JSON.stringify({
    theme: 'system',
    quickPaneShortcut: null,
    language: 'en',
    tasksDir: join(vault, 'tasks'),
    areasDir: join(vault, 'areas'),
    projectsDir: join(vault, 'projects'),
    ignore: null,
    showObsidianFeatures: null,
    permanentDeleteTasks: null,
  }),
);

const session = await startSession(`${build}/quorla-desktop`, {}, { home });
try {
  await session.waitFor('return document.readyState === "complete";', 'the main page');
  const result = await session.run(`
    const ipc = window.__QUORLA_IPC__;
    const time = async (runs, call) => {
      const start = performance.now();
      for (let i = 0; i < runs; i++) await call();
      return (performance.now() - start) / runs;
    };
    const tasks = await ipc.invoke('list_tasks', {});
    const text = JSON.stringify(tasks);
    const noop = await time(500, () => ipc.invoke('is_dev_mode', {}));
    const list = await time(15, () => ipc.invoke('list_tasks', {}));
    const parse = await time(15, async () => JSON.parse(text));
    return { count: tasks.length, bytes: text.length, noop, list, parse };`);
  if (result.thrown) throw new Error(JSON.stringify(result.thrown));
  const { count, bytes, noop, list, parse } = result.value;
  const floor = noop + parse;
  const ms = (v) => `${v.toFixed(2)} ms`;
  console.log(`list_tasks, ${count} tasks (${(bytes / 1e6).toFixed(2)} MB), mean: ${ms(list)}`);
  console.log(`  floor: no-op invoke ${ms(noop)} + JSON.parse ${ms(parse)} = ${ms(floor)}`);
  console.log(`  ratio: ${(list / floor).toFixed(2)}x the floor`);
} finally {
  await session.close();
  rmSync(home, { recursive: true, force: true });
}
