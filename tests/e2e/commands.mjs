// End-to-end tests of the main window's commands: shortcuts run registered commands through
// the window's dispatcher, with their effects on the real window, and the Escape guard.
//   node commands.mjs BUILD_DIR
// E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { IDENTIFIER, frontMatter } from './vault.mjs';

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
const test = (name, body, options = {}) => tests.push({ name, body, ...options });

const VAULT = {
  tasks: {
    'water-plants.md': frontMatter({ title: 'Water the plants', status: 'inbox' }),
    'call-alice.md': frontMatter({ title: 'Call Alice', status: 'inbox' }),
  },
  projects: { 'garden.md': frontMatter({ title: 'Garden', status: 'in-progress' }) },
  areas: { 'home.md': frontMatter({ title: 'Home', status: 'active' }) },
};

const xdotool = (...args) => execFileSync('xdotool', args, { timeout: 10000 }).toString().trim();

// An X window (the whole screen without one) as a PNG: native menus are no part of the page's
// screenshot.
function screenShot(path, id = undefined) {
  mkdirSync(join(path, '..'), { recursive: true });
  const source = id === undefined ? '-root' : `-id ${id}`;
  execFileSync('sh', ['-c', `xwd ${source} -silent | xwdtopnm 2>/dev/null | pnmtopng > "${path}"`], {
    timeout: 20000,
  });
}

const mainWindow = (s) => s.appWindows().find((w) => w.type === 'NORMAL');

// Opens the menu bar's submenu at `index` (0 the application menu) with a click on the bar and
// the arrow keys; answers the open menu's X window.
async function openBarMenu(s, index) {
  const window = mainWindow(s);
  const inner = await s.execute('return innerHeight * devicePixelRatio;');
  const bar = window.height - inner;
  xdotool('mousemove', String(window.x + 20), String(window.y + Math.round(bar / 2)));
  xdotool('click', '1');
  await waitUntil(() => s.openMenus().length > 0, 'the menu to open');
  if (index > 0) xdotool('key', '--delay', '150', ...Array.from({ length: index }, () => 'Right'));
  await sleep(400);
  const [menu] = s.openMenus();
  return menu;
}

async function closeMenus(s) {
  xdotool('key', 'Escape', 'Escape');
  await waitUntil(() => s.openMenus().length === 0, 'the menus to close');
}

// Opens a task as the user does from quick search: Ctrl+P, its title, Enter.
async function openFromQuickSearch(s, title) {
  await s.press('Ctrl+P');
  const input = await s.findByPlaceholder('Search tasks...');
  await s.type(input, title);
  await sleep(300);
  await s.press('Enter');
  await s.waitFor(
    'return document.querySelector("[data-slot=task-detail-panel] textarea")?.value === arguments[0];',
    `the panel showing ${title}`,
    { args: [title] },
  );
}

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

test(
  'for the open task Ctrl+Shift+D opens the due picker and Alt+Shift+D the defer picker',
  async (s) => {
    await ready(s);
    await sleep(300);
    await openFromQuickSearch(s, 'Water the plants');
    // The keys go to the page, not to the title field quick search left the focus in.
    await s.execute('document.activeElement?.blur();');
    for (const [chord, picker, other] of [
      ['Ctrl+Shift+D', 'Due', 'Defer'],
      ['Alt+Shift+D', 'Defer', 'Due'],
    ]) {
      await s.press(chord);
      await s.findByPlaceholder(picker);
      assert.equal((await s.findAll({ placeholder: other })).length, 0, `${chord}: only ${picker}`);
      await s.press('Escape');
      await s.waitForGone({ placeholder: picker });
      await s.execute('document.activeElement?.blur();');
    }
    // The palette shows the two chords apart.
    await s.press('Ctrl+K');
    const input = await s.findByPlaceholder('Type a command or search...');
    await s.type(input, 'date');
    const rows = await s.waitFor(
      `const rows = [...document.querySelectorAll('[cmdk-item]')].map((row) => row.innerText.replace(/\\s+/g, ' '));
       return rows.some((row) => row.includes('Edit Defer Date')) && rows;`,
      'the date commands in the palette',
    );
    assert.ok(rows.some((row) => /Edit Due Date.*Ctrl\+Shift\+D/.test(row)), rows.join(' | '));
    assert.ok(rows.some((row) => /Edit Defer Date.*Alt\+Shift\+D/.test(row)), rows.join(' | '));
  },
  { vault: VAULT },
);

test(
  'a task opened from quick search has its File and Edit items at once; the menus as shown',
  async (s) => {
    await ready(s);
    await waitUntil(async () => {
      const inner = await s.execute('return innerHeight;');
      return mainWindow(s)?.height > inner;
    }, 'the menu bar');
    await sleep(300);
    const heights = {};
    for (const [index, name] of [[1, 'File'], [2, 'Edit']]) {
      heights[name] = (await openBarMenu(s, index)).height;
      await closeMenus(s);
    }
    await openFromQuickSearch(s, 'Water the plants');
    await sleep(500);
    for (const [index, name] of [[0, 'application'], [1, 'File'], [2, 'Edit'], [3, 'View']]) {
      const menu = await openBarMenu(s, index);
      if (shots) {
        await sleep(600);
        screenShot(join(shots, `menu-${name.toLowerCase()}.png`), menu.id);
      }
      if (name in heights) {
        assert.ok(menu.height > heights[name], `${name}: ${menu.height} > ${heights[name]} without a task`);
      }
      await closeMenus(s);
    }
  },
  { vault: VAULT },
);

await runTests(
  tests,
  'command tests',
  (t) => startSession(app, {}, { vault: t.vault }),
  (session) => rmSync(session.home, { recursive: true, force: true }),
);
