// End-to-end tests of the main window's commands: shortcuts run registered commands through
// the window's dispatcher, with effects on the real window, and the Escape guard.
//   node commands.mjs BUILD_DIR
// QUORLA_E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, startSession, waitUntil } from './lib.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;
const identifier = 'app.quorla.desktop';
const shots = process.env.QUORLA_E2E_SHOTS;
// WebDriver's screenshots of the page hang without the compositing mode that run.sh turns off.
if (shots) delete process.env.WEBKIT_DISABLE_COMPOSITING_MODE;

// WebDriver's codes of the keys these tests press.
const KEYS = { Control: '\uE009', Shift: '\uE008', Alt: '\uE00A', F11: '\uE03B', Escape: '\uE00C' };

// Presses the keys together (modifiers first) and releases them in reverse order.
async function chord(s, ...keys) {
  const codes = keys.map((key) => KEYS[key] ?? key);
  const actions = [
    ...codes.map((value) => ({ type: 'keyDown', value })),
    ...[...codes].reverse().map((value) => ({ type: 'keyUp', value })),
  ];
  await s.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await s.command('DELETE', '/actions');
}

const invoke = (s, cmd, args = {}) =>
  s
    .run(
      `try { return { ok: await window.__QUORLA_IPC__.invoke(args[0], { label: 'main', ...args[1] }) }; }
       catch (error) { return { error }; }`,
      cmd,
      args,
    )
    .then((r) => r.value);

async function screenshot(s, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  // Two frames, so that what was just changed is painted.
  await s.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
  const png = await s.command('GET', '/screenshot');
  writeFileSync(join(shots, `${name}.png`), Buffer.from(png, 'base64'));
}

// The layout has mounted, and with it the dispatcher; the start-up effect registered the commands.
const ready = (s) =>
  s.waitFor(
    'return document.readyState === "complete" && document.querySelector("#root main") !== null;',
    'the main layout',
  );

const tests = [];
const test = (name, body) => tests.push({ name, body });

test('F11 enters full screen and Ctrl+F leaves it, through the registry', async (s) => {
  await ready(s);
  const size = () => s.execute('return [innerWidth, innerHeight, screen.width, screen.height];');
  const [width, , screenWidth, screenHeight] = await size();
  assert.ok(width < screenWidth, `the window starts smaller than the screen (${width})`);
  assert.equal((await invoke(s, 'plugin:window|is_fullscreen')).ok, false);

  await chord(s, 'F11');
  await waitUntil(async () => (await invoke(s, 'plugin:window|is_fullscreen')).ok, 'full screen');
  await waitUntil(async () => {
    const [w, h] = await size();
    return w === screenWidth && h === screenHeight;
  }, 'the page to fill the screen');
  await screenshot(s, 'fullscreen');

  // toggle-fullscreen asks the window and sets the opposite.
  await chord(s, 'Control', 'f');
  await waitUntil(async () => !(await invoke(s, 'plugin:window|is_fullscreen')).ok, 'windowed');
  await waitUntil(async () => (await size())[0] === width, 'the first width back');
});

test('Ctrl+M minimises the window', async (s) => {
  await ready(s);
  assert.equal((await invoke(s, 'plugin:window|is_minimized')).ok, false);
  await chord(s, 'Control', 'm');
  await waitUntil(async () => (await invoke(s, 'plugin:window|is_minimized')).ok, 'minimised');
});

test('keys of available commands are taken, others keep their default, Escape never does', async (s) => {
  await ready(s);
  // A listener added now on the window runs after the dispatcher and the Escape guard.
  await s.execute(`window.__presses = [];
    window.addEventListener('keydown', (e) => window.__presses.push([e.key, e.defaultPrevented]));`);
  await chord(s, 'Control', '1'); // toggle-left-sidebar
  await chord(s, 'Control', 'j'); // no command
  await chord(s, 'Control', '['); // go-back, with no history: unavailable
  await chord(s, 'Control', 'c'); // copy-task-title, with no task open: unavailable
  await chord(s, 'Escape');
  const presses = await s.waitFor(
    'return window.__presses.filter(([key]) => key !== "Control").length === 5 && window.__presses;',
    'the five presses',
  );
  assert.deepEqual(
    presses.filter(([key]) => key !== 'Control'),
    [
      ['1', true],
      ['j', false],
      ['[', false],
      ['c', false],
      ['Escape', true],
    ],
  );
});

test('Ctrl+W closes the main window, which ends the application', async (s) => {
  await ready(s);
  const socket = join(s.home, 'run', identifier, 'instance.sock');
  assert.ok(existsSync(socket), 'the running instance listens');
  // The window goes away with the key press; the driver may report that as an error.
  await chord(s, 'Control', 'w').catch(() => {});
  await waitUntil(() => !existsSync(socket), 'the process to end', 15000);
});

await runTests(
  tests,
  'command tests',
  () => startSession(app),
  (session) => rmSync(session.home, { recursive: true, force: true }),
);
