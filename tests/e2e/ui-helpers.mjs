// End-to-end tests of the helpers that drive the window as a user does, on the application's
// own main page with a small bench of controls laid over it.
//   node ui-helpers.mjs BUILD_DIR
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { countColours, decodePng, pixelAt } from './png.mjs';
import { runTests, startSession, waitUntil } from './lib.mjs';
import { frontMatter, parseFrontMatter, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;

const tests = [];
const test = (name, body) => tests.push({ name, body });

const RED = [208, 48, 48];
const BLUE = [48, 80, 208];
const box = (left, colour) =>
  `position:absolute;left:${left}px;top:340px;width:160px;height:120px;background:rgb(${colour})`;

// Lays the bench over the page and records the events that reach it in window.__events. The
// page's own root is hidden meanwhile, so that its controls do not answer the finders.
const BENCH = `
  document.getElementById('root')?.style.setProperty('display', 'none');
  const bench = document.createElement('div');
  bench.id = 'bench';
  bench.style.cssText =
    'position:fixed;inset:0;z-index:2147483647;background:#fff;font:16px sans-serif';
  bench.innerHTML = \`
    <h2 id="heading">Helper bench</h2>
    <button id="save" type="button">Save</button>
    <button id="close" type="button" aria-label="Close"><span>x</span></button>
    <div id="archive" role="button" tabindex="0">Archive <b>all</b></div>
    <span id="hidden-save" style="display:none">Save</span>
    <p id="para">Two tasks <em id="waiting">waiting</em></p>
    <label for="title">Title</label> <input id="title">
    <label>Notes <textarea id="notes"></textarea></label>
    <input id="search" placeholder="Search tasks">
    <div id="box-a" style="${box(100, RED)}">A</div>
    <div id="box-b" style="${box(560, BLUE)}">B</div>\`;
  document.body.appendChild(bench);

  window.__events = [];
  const record = (type, e) => window.__events.push({
    type, trusted: e.isTrusted, key: e.key ?? null, ctrl: e.ctrlKey, shift: e.shiftKey,
    button: e.button ?? null, buttons: e.buttons ?? null, x: e.clientX ?? null,
    y: e.clientY ?? null, target: e.target.id || e.target.localName,
  });
  for (const type of ['pointerdown', 'pointermove', 'pointerup', 'contextmenu', 'click']) {
    document.addEventListener(type, (e) => record(type, e), true);
  }
  // Keys stop here, first of all listeners: the app under the bench would otherwise act on the
  // chords (Ctrl+K opens its palette, whose code may arrive after the Escape meant to close it,
  // and a dialog left open makes the bench's fields unfocusable). Typing is not prevented.
  window.addEventListener('keydown', (e) => {
    record('keydown', e);
    e.stopPropagation();
  }, true);

  // Save shows a notice a moment later; Close takes it away a moment later.
  document.getElementById('save').addEventListener('click', () => setTimeout(() => {
    const notice = document.createElement('p');
    notice.id = 'notice';
    notice.textContent = 'Saved';
    bench.appendChild(notice);
  }, 150));
  document.getElementById('close').addEventListener('click', () =>
    setTimeout(() => document.getElementById('notice')?.remove(), 150));

  // A right click on box A opens a native menu: Red, a separator, Green, Blue.
  window.__chosen = [];
  document.getElementById('box-a').addEventListener('contextmenu', async (event) => {
    event.preventDefault();
    const ipc = window.__QUORLA_IPC__;
    const handler = '__CHANNEL__:' + ipc.transformCallback((raw) => {
      if ('message' in raw) window.__chosen.push(raw.message);
    });
    const make = async (kind, options) =>
      [(await ipc.invoke('plugin:menu|new', { kind, handler, options }))[0], kind];
    const item = (id) => make('MenuItem', { id, text: id });
    const items = [await item('Red'), await make('Predefined', { item: 'Separator' }),
                   await item('Green'), await item('Blue')];
    const [menu] = await ipc.invoke('plugin:menu|new', { kind: 'Menu', options: { items } });
    await ipc.invoke('plugin:menu|popup', { rid: menu });
  });
  return true;`;

// The bench goes in once the start-up chain has installed the menu bar: the bar arriving later
// moves the page down under a pointer or a screenshot already measured.
async function openBench(s) {
  await s.waitFor('return document.readyState === "complete";', 'the main page');
  await waitUntil(async () => {
    const [window] = s.appWindows();
    const inner = await s.execute('return innerHeight;');
    return window && window.height > inner;
  }, 'the menu bar');
  await s.execute(BENCH);
}

const idOf = (s, element) => s.execute('return arguments[0].id;', element);
const events = (s, type) =>
  s.execute('return window.__events.filter((e) => e.type === arguments[0]);', type);
const clearEvents = (s) => s.execute('window.__events = [];');

test('each finder answers the one element it names', async (s) => {
  await openBench(s);
  const table = [
    [{ text: 'Save' }, 'save'],
    [{ text: 'waiting' }, 'waiting'],
    [{ text: 'Two tasks waiting' }, 'para'],
    [{ text: /^two tasks/i }, 'para'],
    [{ role: 'button', name: 'Save' }, 'save'],
    [{ role: 'button', name: 'Close' }, 'close'],
    [{ role: 'button', name: 'Archive all' }, 'archive'],
    [{ role: 'heading' }, 'heading'],
    [{ role: 'textbox', name: 'Title' }, 'title'],
    [{ role: 'textbox', name: /^notes/i }, 'notes'],
    [{ label: 'Title' }, 'title'],
    [{ label: 'Notes' }, 'notes'],
    [{ label: 'Close' }, 'close'],
    [{ placeholder: 'Search tasks' }, 'search'],
    [{ css: '#box-a' }, 'box-a'],
  ];
  for (const [locator, id] of table) {
    assert.equal(await idOf(s, await s.find(locator)), id, JSON.stringify(locator));
  }
  assert.equal(await idOf(s, await s.findByText('Save')), 'save');
  assert.equal(await idOf(s, await s.findByRole('button', { name: 'Close' })), 'close');
  assert.equal(await idOf(s, await s.findByLabel('Title')), 'title');
  assert.equal(await idOf(s, await s.findByPlaceholder('Search tasks')), 'search');
  // Within an element; several or none is an error that says what was looked for.
  const para = await s.find({ css: '#para' });
  assert.equal(await idOf(s, await s.findByText(/wait/, { within: para })), 'waiting');
  assert.deepEqual(
    await Promise.all((await s.findAll({ role: 'button' })).map((e) => idOf(s, e))),
    ['save', 'close', 'archive'],
  );
  await assert.rejects(s.findByRole('button', { timeoutMs: 200 }), {
    message: 'no single element by role "button" (3 match)',
  });
  await assert.rejects(s.findByText('Nowhere', { timeoutMs: 200 }), {
    message: 'no single element by text "Nowhere"',
  });
});

test('click, type and text act as a user does', async (s) => {
  await openBench(s);
  await s.click({ role: 'button', name: 'Save' });
  const [click] = await events(s, 'click');
  assert.deepEqual([click.target, click.trusted], ['save', true]);
  // find waits for what appears; waitForGone for what goes.
  assert.equal(await s.text(await s.findByText('Saved')), 'Saved');
  await s.click({ label: 'Close' });
  await s.waitForGone({ text: 'Saved' });

  await s.type({ label: 'Title' }, 'Buy milk');
  assert.equal(await s.property({ label: 'Title' }, 'value'), 'Buy milk');
  const keys = await events(s, 'keydown');
  assert.equal(keys.map((e) => e.key).join(''), 'Buy milk');
  assert.ok(keys.every((e) => e.trusted && e.target === 'title'));
  await s.type({ label: 'Title' }, ' and eggs');
  assert.equal(await s.property({ label: 'Title' }, 'value'), 'Buy milk and eggs');
  await s.type({ label: 'Title' }, 'Bread', { clear: true });
  assert.equal(await s.property({ label: 'Title' }, 'value'), 'Bread');

  assert.equal(await s.text({ css: '#para' }), 'Two tasks waiting');
  assert.equal(await s.text({ css: '#hidden-save' }), '', 'hidden text is not read');
});

test('key chords reach the page as trusted events with their modifiers', async (s) => {
  await openBench(s);
  await s.press('Ctrl+K');
  await s.press('Ctrl+Shift+P', 'Escape', 'ArrowDown', 'Enter');
  const keys = (await events(s, 'keydown')).filter((e) => !['Control', 'Shift'].includes(e.key));
  assert.deepEqual(
    keys.map(({ key, ctrl, shift, trusted }) => ({ key, ctrl, shift, trusted })),
    [
      { key: 'k', ctrl: true, shift: false, trusted: true },
      { key: 'P', ctrl: true, shift: true, trusted: true },
      { key: 'Escape', ctrl: false, shift: false, trusted: true },
      { key: 'ArrowDown', ctrl: false, shift: false, trusted: true },
      { key: 'Enter', ctrl: false, shift: false, trusted: true },
    ],
  );
  // Nothing stays held: typed text arrives as plain letters.
  await clearEvents(s);
  await s.type({ placeholder: 'Search tasks' }, 'ka');
  assert.equal(await s.property({ placeholder: 'Search tasks' }, 'value'), 'ka');
  assert.ok((await events(s, 'keydown')).every((e) => !e.ctrl && !e.shift));
});

test('a right click through X opens a native menu; a drag holds the button', async (s) => {
  await openBench(s);
  const a = await s.find({ css: '#box-a' });
  const b = await s.find({ css: '#box-b' });
  const centreA = await s.pointAt(a);
  const centreB = await s.pointAt(b);

  await s.rightClick(a);
  await s.chooseMenuItem(2);
  assert.deepEqual(
    await s.waitFor('return window.__chosen.length && window.__chosen;', 'a choice'),
    ['Green'],
  );
  const [menuEvent] = await events(s, 'contextmenu');
  assert.deepEqual(menuEvent, {
    type: 'contextmenu',
    trusted: true,
    key: null,
    ctrl: false,
    shift: false,
    button: 2,
    buttons: 2,
    x: centreA.x,
    y: centreA.y,
    target: 'box-a',
  });
  await s.rightClick(a);
  await s.dismissMenu();
  assert.deepEqual(await s.execute('return window.__chosen;'), ['Green']);

  // After the right click, a press with WebDriver still begins with pointerdown.
  await clearEvents(s);
  await s.drag(a, b);
  const pointer = (await s.execute('return window.__events;')).filter((e) =>
    e.type.startsWith('pointer'),
  );
  const down = pointer.findIndex((e) => e.type === 'pointerdown');
  assert.ok(down >= 0, 'a pointerdown');
  assert.deepEqual(pointer[down], {
    ...pointer[down],
    target: 'box-a',
    buttons: 1,
    button: 0,
    x: centreA.x,
    y: centreA.y,
    trusted: true,
  });
  const moves = pointer.slice(down + 1, -1);
  assert.ok(moves.length >= 10, `${moves.length} moves`);
  assert.ok(moves.every((e) => e.type === 'pointermove' && e.buttons === 1 && e.trusted));
  assert.ok(
    moves.every((e, i) => i === 0 || e.x >= moves[i - 1].x),
    'moving right',
  );
  assert.deepEqual(
    [moves.at(-1).target, moves.at(-1).x, moves.at(-1).y],
    ['box-b', centreB.x, centreB.y],
  );
  assert.deepEqual(pointer.at(-1), {
    ...pointer.at(-1),
    type: 'pointerup',
    target: 'box-b',
    buttons: 0,
    button: 0,
  });
});

test('a screenshot is a PNG of what the window shows', async (s) => {
  await openBench(s);
  const dir = mkdtempSync(join(tmpdir(), 'quorla-shot-'));
  try {
    const file = join(dir, 'bench.png');
    await s.screenshot(file);
    assert.ok(existsSync(file));
    const image = decodePng(readFileSync(file));
    const view = await s.execute('return [innerWidth, innerHeight, devicePixelRatio];');
    assert.deepEqual([image.width, image.height], [view[0] * view[2], view[1] * view[2]]);
    assert.ok(countColours(image) > 2, 'more than a blank page');
    const at = async (css) => {
      const { x, y } = await s.pointAt(await s.find({ css }));
      return pixelAt(image, Math.round(x * view[2]), Math.round(y * view[2]));
    };
    assert.deepEqual(await at('#box-a'), RED);
    assert.deepEqual(await at('#box-b'), BLUE);
    assert.deepEqual(pixelAt(image, image.width - 5, image.height - 5), [255, 255, 255]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// Values YAML would read as something else unless quoted, a list, and a body.
const FIXTURE_FIELDS = {
  title: 'Fix: the "door" # now',
  status: 'in-progress',
  area: '[[Work]]',
  projects: ['[[Home]]', '[[Garden]]'],
  due: '2025-03-01',
};

test('the app opens the fixture vault; files read back with their front matter', async (s) => {
  await s.waitFor('return document.readyState === "complete";', 'the main page');
  const listed = await s.run('return await window.__QUORLA_IPC__.invoke("list_tasks", {});');
  const byTitle = Object.fromEntries(listed.value.map((task) => [task.title, task]));
  assert.deepEqual(Object.keys(byTitle).sort(), ['007', 'Fix: the "door" # now', 'yes']);
  const fixture = byTitle[FIXTURE_FIELDS.title];
  assert.deepEqual(
    [fixture.status, fixture.area, fixture.project, fixture.due, fixture.body],
    ['in-progress', '[[Work]]', '[[Home]]', '2025-03-01', 'Body line'],
  );
  const read = readEntityFile(join(s.vault.tasks, 'fix.md'));
  assert.deepEqual(read.fields, FIXTURE_FIELDS);
  assert.equal(read.body, 'Body line\n');
  assert.equal(read.text, frontMatter(FIXTURE_FIELDS, 'Body line\n'));

  // A file the app writes reads back too.
  const created = await s.run(
    'return await window.__QUORLA_IPC__.invoke("create_task", { options: args[0] });',
    { title: 'Gamma', status: 'ready', due: '2025-04-02', areaId: null },
  );
  const written = readEntityFile(created.value.path);
  assert.deepEqual(
    [written.fields.title, written.fields.status, written.fields.due],
    ['Gamma', 'ready', '2025-04-02'],
  );
  assert.deepEqual(parseFrontMatter('no front matter\n'), {
    fields: {},
    body: 'no front matter\n',
  });
  assert.deepEqual(parseFrontMatter("---\na: 'it''s'\nb:\nc: [x, y]\n---\n"), {
    fields: { a: "it's", b: '', c: '[x, y]' },
    body: '',
  });
});

await runTests(tests, 'interface helper tests', () =>
  startSession(
    app,
    {},
    {
      vault: {
        tasks: {
          'fix.md': frontMatter(FIXTURE_FIELDS, 'Body line\n'),
          'number.md': frontMatter({ title: '007', status: 'inbox' }),
          'word.md': frontMatter({ title: 'yes', status: 'inbox' }),
        },
        areas: { 'work.md': frontMatter({ title: 'Work', status: 'active' }) },
      },
    },
  ),
);
