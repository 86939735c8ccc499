// End-to-end tests of the main window's commands: shortcuts run registered commands through
// the window's dispatcher, with their effects on the real window, and the Escape guard.
//   node commands.mjs BUILD_DIR
// E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { existsSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { IDENTIFIER } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;
const shots = process.env.E2E_SHOTS;

const invoke = (s, cmd, args = {}) =>
  s
    .run(
      `try { return { ok: await window.__QUORLA_IPC__.invoke(args[0], { label: 'main', ...args[1] }) }; }
       catch (error) { return { error }; }`,
      cmd,
      args,
    )
    .then((r) => r.value);

// The layout has mounted, and with it the dispatcher; the start-up effect registered the commands.
const ready = (s) =>
  s.waitFor(
    'return document.readyState === "complete" && document.querySelector("#root main") !== null;',
    'the main layout',
  );

const tests = [];
const test = (name, body) => tests.push({ name, body });

test('F11 toggles full screen through the registry, and Ctrl+F does nothing', async (s) => {
  await ready(s);
  const size = () => s.execute('return [innerWidth, innerHeight, screen.width, screen.height];');
  const [width, , screenWidth, screenHeight] = await size();
  assert.ok(width < screenWidth, `the window starts smaller than the screen (${width})`);
  assert.equal((await invoke(s, 'plugin:window|is_fullscreen')).ok, false);

  await s.press('F11');
  await waitUntil(async () => (await invoke(s, 'plugin:window|is_fullscreen')).ok, 'full screen');
  // The window fills the screen; the page fills it below the menu bar.
  await waitUntil(async () => {
    const [w, h] = await size();
    const window = s.appWindows().find((x) => x.type === 'NORMAL');
    return w === screenWidth && window?.width === screenWidth && window?.height === screenHeight &&
      h > screenHeight - 60;
  }, 'the window to fill the screen');
  if (shots) await s.screenshot(join(shots, 'commands-fullscreen.png'));

  // Ctrl+F is no chord here (it is Ctrl+Cmd+F on macOS only).
  await s.press('Ctrl+F');
  await sleep(300);
  assert.equal((await invoke(s, 'plugin:window|is_fullscreen')).ok, true);
  // toggle-fullscreen asks the window and sets the opposite.
  await s.press('F11');
  await waitUntil(async () => !(await invoke(s, 'plugin:window|is_fullscreen')).ok, 'windowed');
  await waitUntil(async () => (await size())[0] === width, 'the first width back');
});

test('Ctrl+M minimises the window', async (s) => {
  await ready(s);
  assert.equal((await invoke(s, 'plugin:window|is_minimized')).ok, false);
  await s.press('Ctrl+M');
  await waitUntil(async () => (await invoke(s, 'plugin:window|is_minimized')).ok, 'minimised');
});

test('keys of available commands are taken, others keep their default, Escape never does', async (s) => {
  await ready(s);
  // A listener added now on the window runs after the dispatcher and the Escape guard.
  await s.execute(`window.__presses = [];
    window.addEventListener('keydown', (e) => {
      if (e.key !== 'Control') window.__presses.push([e.key, e.defaultPrevented]);
    });`);
  await s.press(
    'Ctrl+1', // toggle-left-sidebar
    'Ctrl+J', // no command
    'Ctrl+[', // go-back, with no history: unavailable
    'Ctrl+C', // copy-task-title, with no task open: unavailable
    'Escape',
  );
  const presses = await s.waitFor(
    'return window.__presses.length === 5 && window.__presses;',
    'the five presses',
  );
  assert.deepEqual(presses, [
    ['1', true],
    ['j', false],
    ['[', false],
    ['c', false],
    ['Escape', true],
  ]);
});

test('Ctrl+W closes the main window, which ends the application', async (s) => {
  await ready(s);
  const socket = join(s.home, 'run', IDENTIFIER, 'instance.sock');
  assert.ok(existsSync(socket), 'the running instance listens');
  // The window goes away with the key press; the driver may report that as an error.
  await s.press('Ctrl+W').catch(() => {});
  await waitUntil(() => !existsSync(socket), 'the process to end', 15000);
});

await runTests(
  tests,
  'command tests',
  () => startSession(app),
  (session) => rmSync(session.home, { recursive: true, force: true }),
);
