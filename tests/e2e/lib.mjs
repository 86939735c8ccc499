// A small W3C WebDriver client over plain HTTP, and the start of one isolated app session:
// its own WebKitWebDriver with HOME and every XDG directory in a fresh temporary folder.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const REQUEST_TIMEOUT_MS = 30000;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
  });
  const json = await response.json();
  if (json.value && json.value.error) {
    throw new Error(`${method} ${path}: ${json.value.error}: ${json.value.message}`);
  }
  return json.value;
}

export class Session {
  constructor(base, id, driver, home, env, keepHome) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    this.home = home;
    this.env = env;
    this.keepHome = keepHome;
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  // Runs `body` (a function body) in the current page with `args`.
  execute(body, ...args) {
    return this.command('POST', '/execute/sync', { script: body, args });
  }

  // Runs an async function body whose result the page resolves; its error comes back as
  // {thrown: value}.
  run(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ value }), (error) => done({
          thrown: error instanceof Error ? { errorName: error.name, message: error.message } : error,
        }));`;
    return this.command('POST', '/execute/async', { script, args });
  }

  url() {
    return this.command('GET', '/url');
  }

  handles() {
    return this.command('GET', '/window/handles');
  }

  switchTo(handle) {
    return this.command('POST', '/window', { handle });
  }

  // Polls `body` (sync) until it returns a truthy value; returns it. Errors while polling (a page
  // being replaced) count as not yet.
  async waitFor(body, what, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    let lastError;
    for (;;) {
      try {
        const value = await this.execute(body);
        if (value) return value;
      } catch (error) {
        lastError = error;
      }
      if (Date.now() > deadline) {
        throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
      }
      await sleep(100);
    }
  }

  async close() {
    try {
      await request(this.base, 'DELETE', `/session/${this.id}`);
    } catch {
      // The app may already be gone; the driver's process group goes below.
    }
    await stopGroup(this.driver);
    if (!this.keepHome) rmSync(this.home, { recursive: true, force: true });
  }
}

async function stopGroup(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {
    return;
  }
  const timer = setTimeout(() => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // Already gone.
    }
  }, 3000);
  await exited;
  clearTimeout(timer);
}

// Starts WebKitWebDriver and the app binary under it (with --automation). `options.home` reuses
// the home folder of an earlier session (kept when this one closes).
export async function startSession(binary, extraEnv = {}, options = {}) {
  const keepHome = options.home !== undefined;
  const home = options.home ?? mkdtempSync(join(tmpdir(), 'quorla-e2e-'));
  const env = { ...process.env, ...extraEnv, HOME: home };
  for (const [name, dir] of [
    ['XDG_CONFIG_HOME', '.config'],
    ['XDG_DATA_HOME', '.local/share'],
    ['XDG_CACHE_HOME', '.cache'],
    ['XDG_STATE_HOME', '.local/state'],
    ['XDG_RUNTIME_DIR', 'run'],
  ]) {
    env[name] = join(home, dir);
    mkdirSync(env[name], { recursive: true, mode: 0o700 });
  }
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env,
    detached: true,
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 10000;
  for (;;) {
    try {
      await request(base, 'GET', '/status');
      break;
    } catch (error) {
      if (Date.now() > deadline) {
        await stopGroup(driver);
        throw new Error(`WebKitWebDriver did not start: ${error.message}`);
      }
      await sleep(100);
    }
  }
  try {
    const created = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: 'quorla-desktop',
          'webkitgtk:browserOptions': { binary, args: ['--automation'] },
        },
      },
    });
    return new Session(base, created.sessionId, driver, home, env, keepHome);
  } catch (error) {
    await stopGroup(driver);
    if (!keepHome) rmSync(home, { recursive: true, force: true });
    throw error;
  }
}

// Polls `check` (async) until it returns a truthy value; returns it.
export async function waitUntil(check, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Runs each test of a suite with the session `start(test)` gives (it may give none), within a
// time limit; prints a line per test and the closing count, then ends the process with its
// status. `after(session)` runs once a test's session is closed.
export async function runTests(tests, suite, start, after = undefined) {
  const TEST_TIMEOUT_MS = 60000;
  let failed = 0;
  for (const test of tests) {
    const started = Date.now();
    let session;
    try {
      session = await start(test);
      await Promise.race([
        test.body(session),
        sleep(TEST_TIMEOUT_MS).then(() => {
          throw new Error(`timed out after ${TEST_TIMEOUT_MS} ms`);
        }),
      ]);
      console.log(`ok   ${test.name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${test.name}\n     ${error.stack ?? error}`);
    } finally {
      if (session) {
        await session.close();
        if (after) after(session);
      }
    }
  }
  console.log(
    failed ? `${failed} of ${tests.length} ${suite} failed` : `${tests.length} ${suite} passed`,
  );
  process.exit(failed ? 1 : 0);
}
