// What the page-render benchmarks share: the application started on a fixture vault in a scratch
// home and waited for until its page answers, and one long script run in the page (the driver's
// usual limit of 30 s is too short for every run together).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { startSession } from '../../tests/e2e/lib.mjs';

const LIMIT_MS = 600000;

export async function withApp(build, vault, work) {
  const home = mkdtempSync(join(tmpdir(), 'quorla-bench-'));
  const session = await startSession(`${build}/quorla-desktop`, {}, { home, vault });
  try {
    await session.waitFor(
      'return document.querySelector("[data-slot=sidebar]") !== null;',
      'the main window',
      30000,
    );
    await session.waitFor(
      `return window.__QUORLA_IPC__ !== undefined && document.readyState === 'complete';`,
      'the page',
    );
    await session.command('POST', '/timeouts', { script: LIMIT_MS });
    return await work(session);
  } finally {
    await session.close();
    rmSync(home, { recursive: true, force: true });
  }
}

// Runs `body` (the inside of an async function) in the page and answers what it returns.
export async function runInPage(session, body) {
  const result = await session.command(
    'POST',
    '/execute/async',
    {
      script: `const done = arguments[arguments.length - 1];
        (async () => { ${body} })().then((value) => done({ value }), (error) => done({ thrown: String(error) }));`,
      args: [],
    },
    LIMIT_MS,
  );
  if (result.thrown) throw new Error(JSON.stringify(result.thrown));
  return result.value;
}
