// Round trip of an invoke carrying about 5 MB of JSON (10,000 tasks) against a no-op invoke,
// measured in the same run, on the real shell under Xvfb. Run through bench_ipc_roundtrip.
import { resolve } from 'node:path';

import { startSession } from '../../tests/e2e/lib.mjs';

const build = resolve(process.argv[2] ?? 'build');
const session = await startSession(`${build}/tests/e2e/quorla-desktop-fixture`);
try {
  await session.waitFor('return window.__probe;', 'the page module');
  // One request per measurement: together they outlast the driver's request limit.
  const run = async (body) => {
    const result = await session.run(`
      const ipc = window.__QUORLA_IPC__;
      // Mean over many runs: the page's clock is coarse.
      const time = async (runs, call) => {
        const start = performance.now();
        for (let i = 0; i < runs; i++) await call();
        return (performance.now() - start) / runs;
      };
      ${body}`);
    if (result.thrown) throw new Error(JSON.stringify(result.thrown));
    return result.value;
  };
  const { bytes, count } = await run(`
    window.__tasks = await ipc.invoke('tasks', {});
    window.__text = JSON.stringify(window.__tasks);
    return { bytes: window.__text.length, count: window.__tasks.length };`);
  let noop = 0;
  for (let i = 0; i < 10; i++)
    noop += (await run(`return time(100, () => ipc.invoke('echo', {}));`)) / 10;
  const answer = await run(`return time(15, () => ipc.invoke('tasks', {}));`);
  const both = await run(`return time(15, () => ipc.invoke('echo', { tasks: window.__tasks }));`);
  // The page's own cost of the same text, without the native side.
  const parse = await run(`return time(15, async () => JSON.parse(window.__text));`);
  const ms = (v) => `${v.toFixed(2)} ms`;
  console.log(`ipc round trip, mean: no-op ${ms(noop)}`);
  console.log(
    `  ${count} tasks (${(bytes / 1e6).toFixed(2)} MB) answered: ${ms(answer)} = ${(answer / noop).toFixed(1)}x no-op`,
  );
  console.log(
    `  ${count} tasks sent and echoed back: ${ms(both)} = ${(both / noop).toFixed(1)}x no-op`,
  );
  console.log(
    `  JSON.parse of the same text in the page: ${ms(parse)}; answer = ${(answer / parse).toFixed(1)}x parse`,
  );
} finally {
  await session.close();
}
