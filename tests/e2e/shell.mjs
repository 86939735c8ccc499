// End-to-end tests of the main window's own frame in the real window under openbox: the title
// bar that moves the window, the window buttons, the panes and their toggles, the command
// palette, quorla:// links (from a second start and from the first), and the menu bar's About
// and update check.
//   node shell.mjs BUILD_DIR
// E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { countColours, decodePng } from './png.mjs';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { frontMatter, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;
const shots = process.env.E2E_SHOTS ?? mkdtempSync(join(tmpdir(), 'quorla-shell-shots-'));

const vault = {
  tasks: {
    'call-alice.md': frontMatter({ title: 'Call Alice', status: 'inbox' }),
    'plant-roses.md': frontMatter({
      title: 'Plant roses',
      status: 'ready',
      projects: ['[[Garden]]'],
      due: '2025-04-02',
    }),
    'write-report.md': frontMatter({ title: 'Write report', status: 'in-progress', area: '[[Work]]' }),
  },
  projects: { 'garden.md': frontMatter({ title: 'Garden', status: 'in-progress' }) },
  areas: { 'work.md': frontMatter({ title: 'Work', status: 'active' }) },
};

const xdotool = (...args) => execFileSync('xdotool', args, { timeout: 10000 }).toString().trim();

const invoke = (s, cmd, args = {}) =>
  s
    .run(
      `try { return { ok: await window.__QUORLA_IPC__.invoke(args[0], args[1]) }; }
       catch (error) { return { error }; }`,
      cmd,
      args,
    )
    .then((r) => r.value);

// The layout is on screen and the start-up chain has installed the menu bar above the page.
async function ready(s) {
  await s.waitFor('return document.querySelector("[data-slot=title-bar]") !== null;', 'the title bar');
  await waitUntil(async () => {
    const [window] = s.appWindows();
    const inner = await s.execute('return innerHeight;');
    return window && window.height > inner;
  }, 'the menu bar');
}

const viewTitle = (s) =>
  s.execute('return document.querySelector("[data-slot=view-pane] h1")?.textContent ?? null;');

const waitForView = (s, title) =>
  s.waitFor(
    'return document.querySelector("[data-slot=view-pane] h1")?.textContent === arguments[0];',
    `the view "${title}"`,
    { args: [title] },
  );

// Each pane's width and whether it is displayed, and the width of the group that holds them.
const panes = (s) =>
  s.execute(`
    const group = document.querySelector('[data-slot=resizable-panel-group]');
    const out = { group: group.getBoundingClientRect().width };
    for (const pane of document.querySelectorAll('[data-pane]')) {
      out[pane.dataset.pane] = getComputedStyle(pane).display === 'none'
        ? null : pane.getBoundingClientRect().width;
    }
    return out;`);

// The displayed panes' shares of the width they take together, in percent.
function shares(widths) {
  const shown = ['left', 'main', 'right'].filter((name) => widths[name] !== null);
  const total = shown.reduce((sum, name) => sum + widths[name], 0);
  return Object.fromEntries(shown.map((name) => [name, (100 * widths[name]) / total]));
}

function assertShares(actual, expected, what) {
  assert.deepEqual(Object.keys(actual), Object.keys(expected), what);
  for (const [name, share] of Object.entries(expected)) {
    assert.ok(Math.abs(actual[name] - share) < 0.5, `${what}: ${name} ${actual[name]}% ~ ${share}%`);
  }
}

async function waitForShares(s, expected, what) {
  let last;
  try {
    await waitUntil(async () => {
      last = shares(await panes(s));
      const names = Object.keys(expected);
      return (
        Object.keys(last).join() === names.join() &&
        names.every((name) => Math.abs(last[name] - expected[name]) < 0.5)
      );
    }, what);
  } catch (error) {
    throw new Error(`${error.message}: ${JSON.stringify(last)}`);
  }
}

// The application's main X window (not a menu).
function mainWindow(s) {
  const [window] = s.appWindows().filter((w) => w.type === 'NORMAL');
  assert.ok(window, 'the main window is mapped');
  return window;
}

// Opens the menu bar's application menu with a real click and picks the item `downs` steps
// down (separators are skipped).
async function chooseFromAppMenu(s, downs) {
  const window = mainWindow(s);
  const inner = await s.execute('return innerHeight * devicePixelRatio;');
  const barHeight = window.height - inner;
  xdotool('mousemove', String(window.x + 20), String(window.y + Math.round(barHeight / 2)));
  xdotool('click', '1');
  await waitUntil(() => s.openMenus().length > 0, 'the application menu to open');
  xdotool('key', '--delay', '60', ...Array.from({ length: downs }, () => 'Down'), 'Return');
  await waitUntil(() => s.openMenus().length === 0, 'the application menu to close');
}

// The text of the page's open alert, once there is one.
const alertText = (s) =>
  waitUntil(() => s.command('GET', '/alert/text').catch(() => null), 'an alert');

const tests = [];
const test = (name, body, options = {}) => tests.push({ name, body, ...options });

test('the frame: a 32-pixel title bar with its buttons over three panes at 20/60/20', async (s) => {
  await ready(s);
  const frame = await s.execute(`
    const box = (el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
    const q = (css) => document.querySelector(css);
    const label = (name) => q('[aria-label="' + name + '"]');
    return {
      width: innerWidth,
      bar: box(q('[data-slot=title-bar]')),
      title: [q('[data-slot=title-bar-title]').textContent, box(q('[data-slot=title-bar-title]'))],
      left: box(label('Hide Left Sidebar')),
      right: box(label('Hide Right Sidebar')),
      buttons: ['Minimize window', 'Maximize window', 'Close window'].map((name) => box(label(name))),
    };`);
  assert.deepEqual(frame.bar, [0, 0, frame.width, 32], 'the bar spans the top, 32 pixels high');
  const [text, [titleLeft, , titleRight]] = frame.title;
  assert.equal(text, 'Tasks');
  assert.ok(Math.abs((titleLeft + titleRight) / 2 - frame.width / 2) <= 1, 'the title is centred');
  assert.ok(frame.left[0] < 16, 'the left toggle sits at the left end');
  const [minimize, maximize, close] = frame.buttons;
  assert.equal(close[2], frame.width, 'Close ends the bar');
  assert.ok(minimize[2] <= maximize[0] && maximize[2] <= close[0], 'minimise, maximise, close');
  assert.ok(frame.right[2] <= minimize[0], 'the right toggle comes before the window buttons');
  assert.deepEqual(
    frame.buttons.map(([l, t, r, b]) => [r - l, b - t]),
    [
      [48, 32],
      [48, 32],
      [48, 32],
    ],
  );
  assertShares(shares(await panes(s)), { left: 20, main: 60, right: 20 }, 'at start');
  assert.equal(await viewTitle(s), 'Today');

  const file = join(shots, 'shell-window.png');
  const image = decodePng(await s.screenshot(file));
  console.log(`     screenshot: ${file}`);
  assert.ok(countColours(image) > 3, 'more than a blank page');
});

test('a sidebar toggle hides its pane and the others share its width', async (s) => {
  await ready(s);
  await s.click({ label: 'Hide Left Sidebar' });
  await waitForShares(s, { main: 75, right: 25 }, 'the left pane hidden');
  await s.find({ label: 'Show Left Sidebar' });
  const { group, main, right } = await panes(s);
  assert.ok(group - main - right <= 1, `main and right fill the group (${group}, ${main + right})`);

  await s.click({ label: 'Hide Right Sidebar' });
  await waitForShares(s, { main: 100 }, 'both sidebars hidden');
  assert.ok(Math.abs((await panes(s)).main - group) <= 1, 'the main pane alone at full width');

  await s.click({ label: 'Show Left Sidebar' });
  await waitForShares(s, { left: 25, main: 75 }, 'the left pane back');
  // The shortcut runs the same toggle.
  await s.press('Ctrl+2');
  await waitForShares(s, { left: 20, main: 60, right: 20 }, 'both back');
  if (process.env.E2E_SHOTS) await s.screenshot(join(shots, 'shell-sidebars.png'));
});

// A sidebar taller than its pane: forty projects of no area.
const longSidebar = {
  ...vault,
  projects: Object.fromEntries(
    Array.from({ length: 40 }, (_, i) => [
      `p${i}.md`,
      frontMatter({ title: `Project ${String(i).padStart(2, '0')}`, status: 'in-progress' }),
    ]),
  ),
};

const pointerTo = (x, y) => ({ type: 'pointerMove', origin: 'viewport', x, y, duration: 0 });
const mouse = (actions) => ({
  type: 'pointer',
  id: 'mouse',
  parameters: { pointerType: 'mouse' },
  actions,
});

test(
  'a long sidebar scrolls under the wheel and keeps its place once the pointer leaves',
  async (s) => {
    await ready(s);
    const nav = await s.find({ css: '[data-slot=sidebar]' });
    const last = await s.waitFor(
      `return [...document.querySelectorAll('[data-slot=sidebar-project]')]
         .find((row) => row.textContent.includes('Project 39')) ?? null;`,
      'the last project',
    );
    const scrollTop = () => s.execute('return arguments[0].scrollTop;', nav);
    const inPane = () =>
      s.execute(
        `const box = arguments[0].getBoundingClientRect();
         const pane = arguments[1].getBoundingClientRect();
         return box.top >= pane.top && box.bottom <= pane.bottom;`,
        last,
        nav,
      );
    assert.equal(await inPane(), false, 'the last project starts below the pane');
    const over = await s.pointAt(nav, { hit: false });
    const view = await s.pointAt(await s.find({ css: '[data-slot=view-body]' }), { hit: false });
    const wheel = { type: 'scroll', x: over.x, y: over.y, deltaX: 0, deltaY: 5000, duration: 0 };
    await s.command('POST', '/actions', {
      actions: [
        mouse([pointerTo(over.x, over.y), pointerTo(over.x + 4, over.y + 4)]),
        { type: 'wheel', id: 'wheel', actions: [{ type: 'pause', duration: 0 }, wheel] },
      ],
    });
    await s.command('DELETE', '/actions');
    await waitUntil(inPane, 'the last project scrolled into the pane');
    const scrolled = await scrollTop();
    assert.ok(scrolled > 0, `the sidebar scrolled (${scrolled})`);

    await s.command('POST', '/actions', { actions: [mouse([pointerTo(view.x, view.y)])] });
    await s.command('DELETE', '/actions');
    await sleep(300);
    assert.equal(await scrollTop(), scrolled, 'the place kept with the pointer over the view');
    assert.equal(await inPane(), true, 'the last project still in the pane');
  },
  { vault: longSidebar },
);

// Drags the pane handle at `index` (0 the left one) by `dx` pixels with the real pointer.
async function dragHandle(s, index, dx) {
  const handles = await s.findAll({ css: '[data-slot=resizable-handle]' });
  const point = await s.pointAt(handles[index], { hit: false });
  const from = await s.screenPoint(point);
  xdotool('mousemove', String(from.x), String(from.y));
  await sleep(100);
  xdotool('mousedown', '1');
  await sleep(100);
  for (let step = 1; step <= 10; step += 1) {
    xdotool('mousemove', String(from.x + Math.round((dx * step) / 10)), String(from.y));
    await sleep(30);
  }
  await sleep(100);
  xdotool('mouseup', '1');
  await sleep(200);
}

test('a pane handle moves only the border between its two neighbours', async (s) => {
  await ready(s);
  const widths = async () => {
    const { left, main, right } = await panes(s);
    return [left, main, right].map(Math.round);
  };
  const [left, main, right] = await widths();
  const total = left + main + right;
  // The left sidebar at its widest (40 %), then the right border pushed past the view's
  // narrowest (30 %): the view stops there, and the left sidebar keeps its width.
  await dragHandle(s, 0, Math.round(total * 0.25));
  const wide = await widths();
  assert.ok(Math.abs(wide[0] - total * 0.4) <= 2, `the left sidebar at 40 %: ${wide}`);
  assert.equal(wide[2], right, `the right sidebar untouched: ${wide}`);
  await dragHandle(s, 1, -Math.round(total * 0.3));
  const after = await widths();
  assert.equal(after[0], wide[0], `the left sidebar keeps its width: ${after}`);
  assert.ok(Math.abs(after[1] - total * 0.3) <= 2, `the view at its narrowest: ${after}`);
  assert.ok(after[2] > right, `the right sidebar took the rest: ${after}`);
  assert.ok(main > 0);
});

test('dragging the title bar moves the window', async (s) => {
  await ready(s);
  const before = mainWindow(s);
  const point = await s.execute(`
    const bar = document.querySelector('[data-slot=title-bar]').getBoundingClientRect();
    return { x: Math.round(bar.width * 0.3), y: 16, viewHeight: innerHeight, ratio: devicePixelRatio };`);
  const from = await s.screenPoint(point);
  xdotool('mousemove', String(from.x), String(from.y));
  await sleep(100);
  xdotool('mousedown', '1');
  await sleep(300);
  for (let step = 1; step <= 12; step += 1) {
    xdotool('mousemove', String(from.x + step * 10), String(from.y + step * 5));
    await sleep(30);
  }
  await sleep(200);
  xdotool('mouseup', '1');
  await waitUntil(() => {
    const after = mainWindow(s);
    return after.x === before.x + 120 && after.y === before.y + 60;
  }, `the window to move by 120, 60 from ${before.x}, ${before.y}`);
});

test('Maximize and Restore: the restore goes through the toggle', async (s) => {
  await ready(s);
  const refused = await invoke(s, 'plugin:window|unmaximize');
  assert.match(String(refused.error), /plugin:window\|unmaximize not allowed/);
  const size = () => s.execute('return [innerWidth, screen.width, screen.height];');
  const [width, screenWidth] = await size();

  await s.click({ label: 'Maximize window' });
  await waitUntil(async () => (await invoke(s, 'plugin:window|is_maximized')).ok, 'maximised');
  await waitUntil(async () => (await size())[0] === screenWidth, 'the page as wide as the screen');
  await s.find({ label: 'Restore window' });
  const { width: w, height: h } = mainWindow(s);
  assert.deepEqual([w, h], [screenWidth, (await size())[2]], 'the window fills the screen');

  await s.click({ label: 'Restore window' });
  await waitUntil(async () => !(await invoke(s, 'plugin:window|is_maximized')).ok, 'restored');
  await waitUntil(async () => (await size())[0] === width, 'the first width back');
  await s.find({ label: 'Maximize window' });
  assert.deepEqual([mainWindow(s).width, mainWindow(s).height], [1000, 700]);
});

test('Ctrl+K, "inbox" and Enter show the Inbox', async (s) => {
  await ready(s);
  await s.press('Ctrl+K');
  const input = await s.findByPlaceholder('Type a command or search...');
  await s.type(input, 'inbox');
  await s.waitFor(
    `const row = document.querySelector('[cmdk-item][data-selected=true]');
     return row?.getAttribute('data-value') === 'navigate-inbox';`,
    'the Inbox row highlighted',
  );
  await s.press('Enter');
  await s.waitForGone({ placeholder: 'Type a command or search...' });
  await waitForView(s, 'Inbox');
  const selection = await s.execute(
    'return document.querySelector("[data-slot=view-pane] h1").textContent;',
  );
  assert.equal(selection, 'Inbox');
});

// Starts the application again with `args`; it hands them to the running one and ends.
async function secondStart(s, args) {
  const second = spawn(app, args, { env: s.env, stdio: 'ignore' });
  const code = await Promise.race([
    new Promise((done) => second.once('exit', (c) => done(c))),
    sleep(15000).then(() => 'still running'),
  ]);
  if (code === 'still running') second.kill('SIGKILL');
  assert.equal(code, 0, 'the second start ends after handing over');
}

test('links from a second start show their view, create a task and bring the window forward', async (s) => {
  await ready(s);
  await invoke(s, 'plugin:window|minimize');
  await waitUntil(async () => (await invoke(s, 'plugin:window|is_minimized')).ok, 'minimised');
  await secondStart(s, ['quorla://open?view=this-week']);
  await waitForView(s, 'This Week');
  await waitUntil(async () => !(await invoke(s, 'plugin:window|is_minimized')).ok, 'un-minimised');

  await secondStart(s, ['quorla://new?title=Call+Bob&status=ready&project=garden&due=2025-13-01']);
  await waitForView(s, 'Garden');
  const file = await waitUntil(
    () => readdirSync(s.vault.tasks).find((name) => name.startsWith('call-bob')),
    'the new task file',
  );
  const { fields } = readEntityFile(join(s.vault.tasks, file));
  assert.deepEqual(
    [fields.title, fields.status, fields.projects, fields.due],
    ['Call Bob', 'ready', ['[[Garden]]'], undefined],
  );

  // A path that names the task opens it in its project's view.
  await secondStart(s, [`quorla://open?path=${encodeURIComponent(join(s.vault.tasks, 'write-report.md'))}`]);
  await waitForView(s, 'Work');
});

test(
  'a link that starts the application shows its view',
  async (s) => {
    await ready(s);
    await waitForView(s, 'Calendar');
  },
  { args: ['quorla://open?view=calendar'] },
);

test('About in the menu bar shows the name, the version and the toolkits', async (s) => {
  await ready(s);
  await chooseFromAppMenu(s, 1);
  assert.equal(
    await alertText(s),
    'Quorla\n\nVersion: 0.1.2\n\nBuilt with GTK, WebKitGTK, React and TypeScript.',
  );
  await s.command('POST', '/alert/accept', {});
});

test(
  'with the release service unreachable, only the menu check reports, with the error toast',
  async (s) => {
    await ready(s);
    // The automatic check runs 5 s after start and stays silent when it fails.
    await sleep(6500);
    assert.equal((await s.findAll({ css: '[data-sonner-toast]' })).length, 0, 'no toast yet');
    await chooseFromAppMenu(s, 2);
    await s.findByText('Update Check Failed: Could not check for updates');
    assert.equal(await viewTitle(s), 'Today');
    await assert.rejects(s.command('GET', '/alert/text'), /no such alert/);
  },
  // Every connection goes to a closed port, whatever the network offers.
  { env: { https_proxy: 'http://127.0.0.1:9', HTTPS_PROXY: 'http://127.0.0.1:9' } },
);

await runTests(tests, 'window shell tests', (t) =>
  startSession(app, t.env ?? {}, { vault: t.vault ?? vault, args: t.args }),
);
