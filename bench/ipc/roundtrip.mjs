// Round trip of an invoke carrying about 5 MB of JSON (10,000 tasks) against a no-op invoke,
// measured in the same run, on the real shell under Xvfb. Run through bench_ipc_roundtrip.
import { resolve } from 'node:path';

import { startSession } from '../../tests/e2e/lib.mjs';

const build = resolve(process.argv[2] ?? 'build');
const session = await startSession(`${build}/tests/e2e/quorla-desktop-fixture`);
try {
  await session.waitFor('return window.__probe;', 'the page module');
  const result = await session.run(`
    const ipc = window.__QUORLA_IPC__;
    // Mean over many runs: the page's clock is coarse.
    const time = async (runs, call) => {
      const start = performance.now();
      for (let i = 0; i < runs; i++) await call();
      return (performance.now() - start) / runs;
    };
    const tasks = await ipc.invoke('tasks', {});
    const bytes = JSON.stringify(tasks).length;
    const noop = await time(1000, () => ipc.invoke('echo', {}));
    const answer = await time(15, () => ipc.invoke('tasks', {}));
    const both = await time(15, () => ipc.invoke('echo', { tasks }));
    // The page's own cost of the same text, without the native side.
    const text = JSON.stringify(tasks);
    const parse = await time(15, async () => JSON.parse(text));
    return { bytes, count: tasks.length, noop, answer, both, parse };`);
  if (result.thrown) throw new Error(JSON.stringify(result.thrown));
  const { bytes, count, noop, answer, both, parse } = result.value;
  const ms = (v) => `${v.toFixed(2)} ms`;
  console.log(`ipc round trip, mean: no-op ${ms(noop)}`);
  console.log(`  ${count} tasks (${(bytes / 1e6).toFixed(2)} MB) answered: ${ms(answer)} = ${(answer / noop).toFixed(1)}x no-op`);
  console.log(`  ${count} tasks sent and echoed back: ${ms(both)} = ${(both / noop).toFixed(1)}x no-op`);
  console.log(`  JSON.parse of the same text in the page: ${ms(parse)}; answer = ${(answer / parse).toFixed(1)}x parse`);
} finally {
  await session.close();
}
