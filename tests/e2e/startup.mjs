// End-to-end tests of the start-up extensions on the fixture app: single instance with deep
// links, window state and the page log target.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { sleep, startSession, waitUntil } from './lib.mjs';

const IDENTIFIER = 'app.quorla.desktop';

const invoke = (session, cmd, args) =>
  session.run('return await window.__QUORLA_IPC__.invoke(args[0], args[1]);', cmd, args);

// Runs the binary as a second launch; resolves with its exit code (or 'timeout').
function secondLaunch(binary, args, env, timeoutMs = 10000) {
  return new Promise((resolve) => {
    const child = spawn(binary, args, { env, stdio: 'ignore' });
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      resolve('timeout');
    }, timeoutMs);
    child.on('exit', (code) => {
      clearTimeout(timer);
      resolve(code);
    });
  });
}

const stateFile = (home) => join(home, '.config', IDENTIFIER, '.window-state.json');
const readStates = (home) => {
  try {
    return JSON.parse(readFileSync(stateFile(home), 'utf8'));
  } catch {
    return null;
  }
};

// Closes "main" from its page once the script has answered; the app then ends.
const closeMain = (s) =>
  s.execute('setTimeout(() => window.__QUORLA_IPC__.invoke("plugin:window|close", {}), 100); return true;');

export function startupTests(test, fixtureApp) {
  test('a second launch hands over its links and brings main back', fixtureApp, async (s) => {
    await s.waitFor('return window.__probe;', 'the page module');
    assert.deepEqual(await invoke(s, 'plugin:deep-link|get_current', {}), { value: null });
    await s.run(`
      window.__links = [];
      const ipc = window.__QUORLA_IPC__;
      const handler = ipc.transformCallback((event) => window.__links.push(event.payload));
      await ipc.invoke('plugin:event|listen',
                       { event: 'deep-link://new-url', target: { kind: 'Any' }, handler });`);
    await invoke(s, 'plugin:window|minimize', {});
    await s.waitFor(
      'window.__QUORLA_IPC__.invoke("plugin:window|is_minimized", {}).then((v) => (window.__min = v)); return window.__min === true;',
      'main to be minimised',
    );

    const started = Date.now();
    const code = await secondLaunch(fixtureApp, ['quorla://task/1?from=e2e', 'https://example.com/x'], s.env);
    assert.equal(code, 0, 'the second launch exits at once');
    assert.ok(Date.now() - started < 5000, `the second launch took ${Date.now() - started} ms`);
    await s.waitFor('return window.__links.length > 0;', 'the deep-link event');
    assert.deepEqual(await s.execute('return window.__links;'), [['quorla://task/1?from=e2e']]);
    assert.deepEqual(await invoke(s, 'plugin:deep-link|get_current', {}), {
      value: ['quorla://task/1?from=e2e'],
    });
    await s.waitFor(
      'window.__QUORLA_IPC__.invoke("plugin:window|is_minimized", {}).then((v) => (window.__min = v)); return window.__min === false;',
      'main to be un-minimised',
    );

    // A launch without links of the scheme emits nothing and keeps the current list.
    assert.equal(await secondLaunch(fixtureApp, ['other://x', '--flag'], s.env), 0);
    await sleep(300);
    assert.deepEqual(await s.execute('return window.__links;'), [['quorla://task/1?from=e2e']]);
  });

  test('window state: restored before the first show, saved on close, never the quick pane',
    fixtureApp, async (s) => {
      const home = s.home;
      await s.waitFor('return window.__probe;', 'the page module');
      assert.equal(readStates(home), null);
      assert.deepEqual(await invoke(s, 'plugin:window-state|filename', {}), {
        value: '.window-state.json',
      });
      await invoke(s, 'plugin:window|maximize', {});
      await s.waitFor(
        'window.__QUORLA_IPC__.invoke("plugin:window|is_maximized", {}).then((v) => (window.__max = v)); return window.__max === true;',
        'main to be maximised',
      );
      await closeMain(s);
      const first = await waitUntil(() => readStates(home), 'the state file');
      assert.deepEqual(Object.keys(first), ['main']);
      assert.equal(first.main.maximized, true);
      assert.deepEqual([first.main.width, first.main.height], [1000, 700],
        'a maximised window keeps the size it had before');

      // A second run starts maximised.
      let again = await startSession(fixtureApp, {}, { home });
      try {
        await again.waitFor('return window.__probe;', 'the page module');
        assert.deepEqual(await invoke(again, 'plugin:window|is_maximized', {}), { value: true });
      } finally {
        await again.close();
      }

      // A saved place and size (and an old entry of the quick pane).
      writeFileSync(stateFile(home), JSON.stringify({
        main: { width: 1100, height: 760, x: 150, y: 90, maximized: false, visible: true,
                decorated: false, fullscreen: false },
        'quick-pane': { width: 500, height: 300, x: 0, y: 0, maximized: false, visible: false,
                        decorated: false, fullscreen: false },
      }));
      again = await startSession(fixtureApp, {}, { home });
      try {
        await again.waitFor('return window.__probe;', 'the page module');
        assert.deepEqual(await invoke(again, 'plugin:window|inner_size', {}), {
          value: { width: 1100, height: 760 },
        });
        assert.deepEqual(await invoke(again, 'plugin:window|outer_position', {}), {
          value: { x: 150, y: 90 },
        });
        assert.deepEqual(await invoke(again, 'plugin:window|is_maximized', {}), { value: false });
        await closeMain(again);
        const saved = await waitUntil(() => {
          const states = readStates(home);
          return states && !('quick-pane' in states) && states;
        }, 'the state file without the quick pane');
        assert.deepEqual(saved, {
          main: { width: 1100, height: 760, x: 150, y: 90, maximized: false, visible: true,
                  decorated: false, fullscreen: false },
        });
      } finally {
        await again.close();
      }
    });

  test('log records reach the page consoles as data and the log file', fixtureApp, async (s) => {
    await s.waitFor('return window.__probe;', 'the page module');
    await s.execute(`
      window.__console = [];
      for (const level of ['error', 'warn', 'info', 'debug', 'log']) {
        const original = console[level];
        console[level] = (...args) => { window.__console.push([level, ...args]); original.apply(console, args); };
      }
      return true;`);
    const text = `quote ' " \` \${window.x} </script> \\ '); window.__hit = 1; ('`;
    await invoke(s, 'native_log', { level: 'warn', text });
    await invoke(s, 'native_log', { level: 'info', text: 'second line' });
    const seen = await s.waitFor(
      'return window.__console.length >= 2 && window.__console;', 'two console records');
    assert.equal(seen[0][0], 'warn');
    assert.ok(seen[0][1].endsWith(`[e2e] ${text}`), JSON.stringify(seen[0]));
    assert.equal(seen[1][0], 'info');
    assert.ok(seen[1][1].endsWith('[e2e] second line'), JSON.stringify(seen[1]));
    assert.equal(await s.execute('return window.__hit;'), null);
    const file = join(s.home, '.local/share', IDENTIFIER, 'logs', 'quorla-desktop.log');
    await waitUntil(() => existsSync(file) && readFileSync(file, 'utf8').includes(text), 'the log file');
  });
}
