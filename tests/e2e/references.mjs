// End-to-end tests of references and failed moves in the real window. A reference names the
// project or area whose title is its wikilink's target: an area "Home" does not claim the
// projects of "Homework", a project "Web" lists none of the tasks of "Website", in the sidebar,
// the area view, the project view and the board. A move whose file cannot be written (made
// immutable) puts the card back where it was, with one error toast.
//   node references.mjs BUILD_DIR (tests/e2e/run.sh BUILD_DIR this-script)
// E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { isDeepStrictEqual } from 'node:util';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { frontMatter, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;
const shots = process.env.E2E_SHOTS;

const pad = (n) => String(n).padStart(2, '0');
const now = new Date();
const monthDay = (n) => `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(n)}`;

// Home holds Web and Website; Homework holds Chores. Website has five tasks (one done), Web
// one; each area one loose task.
function fixtureVault() {
  const site = (title, fields = {}) =>
    frontMatter({
      title,
      status: 'ready',
      projects: ['[[Website]]'],
      ...fields,
    });
  return {
    tasks: {
      'copy.md': site('Write the site copy', { scheduled: monthDay(9) }),
      'logo.md': site('Pick the logo'),
      'fonts.md': site('Choose the fonts', {
        projects: ['[[Projects/Website|Site]]'],
      }),
      'hosting.md': site('Compare hosting plans', { status: 'in-progress' }),
      'domain.md': site('Register the domain', { status: 'done' }),
      'menu.md': frontMatter({
        title: 'Draw the menu',
        status: 'ready',
        projects: ['[[Web]]'],
      }),
      'keys.md': frontMatter({
        title: 'Copy the keys',
        status: 'ready',
        area: '[[Home]]',
      }),
      'essay.md': frontMatter({
        title: 'Write the essay',
        status: 'ready',
        area: '[[Homework]]',
      }),
      'dishes.md': frontMatter({
        title: 'Do the dishes',
        status: 'ready',
        projects: ['[[Chores]]'],
      }),
    },
    projects: {
      'web.md': frontMatter({
        title: 'Web',
        status: 'in-progress',
        area: '[[Home]]',
      }),
      'website.md': frontMatter({
        title: 'Website',
        status: 'in-progress',
        area: '[[Home]]',
      }),
      'chores.md': frontMatter({
        title: 'Chores',
        status: 'in-progress',
        area: '[[Homework]]',
      }),
    },
    areas: {
      'home.md': frontMatter({ title: 'Home', status: 'active' }),
      'homework.md': frontMatter({ title: 'Homework', status: 'active' }),
    },
  };
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

const shown = (s) =>
  s.waitFor('return document.querySelector("[data-slot=sidebar]") !== null;', 'the sidebar');

async function maximise(s) {
  await s.execute('window.__QUORLA_IPC__.invoke("plugin:window|maximize", {}); return null;');
  await s.waitFor('return innerWidth === screen.width;', 'the maximised window');
}

async function open(s, css, name) {
  await shown(s);
  const entry = await s.waitFor(
    'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null;',
    `the sidebar entry ${name}`,
    { args: [css, name] },
  );
  await s.click(entry);
  await s.find({ role: 'heading', name });
}

// Polls a page query until its JSON equals the expected value; the last one shown on failure.
async function waitShown(s, script, expected, what, ...args) {
  let last;
  await waitUntil(async () => {
    last = await s.execute(script, ...args);
    return isDeepStrictEqual(last, expected);
  }, what).catch((error) => {
    throw new Error(`${error.message}; shown: ${JSON.stringify(last)}`);
  });
}

const sorted = (list) => [...list].sort();

// Each sidebar area with the titles of the projects listed under it.
const SIDEBAR_GROUPS = `
  return Object.fromEntries([...document.querySelectorAll('[data-slot=sidebar-area]')].map((area) => [
    area.textContent.trim(),
    [...area.closest('li').querySelectorAll('[data-slot=sidebar-project]')]
      .map((p) => p.textContent.trim()).sort(),
  ]));`;

// Each project group of an area's list with its task titles (sorted), and the loose tasks.
const AREA_LIST = `
  const titles = (root) => [...root.querySelectorAll('[data-task-id]')]
    .map((row) => row.querySelector('span.flex-1')?.textContent).sort();
  const groups = Object.fromEntries([...document.querySelectorAll('[data-slot=project-task-group]')]
    .map((g) => [g.querySelector('[aria-expanded] span.truncate')?.textContent, titles(g)]));
  const loose = [...document.querySelectorAll('[data-slot=task-section]')]
    .find((e) => e.querySelector('[aria-expanded] span.truncate')?.textContent === 'Loose Tasks');
  return { groups, loose: loose ? titles(loose) : null };`;

// Each project card's title and its done/all figure.
const CARDS = `
  return Object.fromEntries([...document.querySelectorAll('[data-slot=project-card]')].map((card) => [
    card.querySelector('span.font-semibold').textContent,
    card.textContent.match(/\\d+\\/\\d+/)?.[0] ?? null,
  ]));`;

// Each lane of the swimlane board with the titles of its cards, over every column.
const LANES = `
  const lanes = {};
  for (const lane of document.querySelectorAll('[data-slot=kanban-swimlane-board] [data-slot=board-lane]')) {
    const cards = [...lane.querySelectorAll('[data-slot=board-card]')];
    if (cards.length === 0) continue;
    const name = lane.getAttribute('aria-label');
    lanes[name] = [...(lanes[name] ?? []), ...cards.map((c) => c.getAttribute('data-task-id'))];
  }
  return lanes;`;

// The window maximised, once its sidebar groups the projects as the vault was written.
async function sidebarAsWritten(s) {
  await shown(s);
  await maximise(s);
  await waitShown(
    s,
    SIDEBAR_GROUPS,
    { Home: ['Web', 'Website'], Homework: ['Chores'] },
    'the sidebar groups',
  );
}

test('Home and Homework, Web and Website each keep their own members, everywhere', async (s) => {
  // The sidebar: each area lists the projects that name it, and nothing else.
  await sidebarAsWritten(s);

  // The area view: its cards count each project's own tasks; its lists show each task once.
  await open(s, '[data-slot=sidebar-area]', 'Home');
  await waitShown(s, CARDS, { Web: '0/1', Website: '1/5' }, 'the project cards');
  await waitShown(
    s,
    AREA_LIST,
    {
      groups: {
        Web: ['Draw the menu'],
        Website: sorted([
          'Write the site copy',
          'Pick the logo',
          'Choose the fonts',
          'Compare hosting plans',
          'Register the domain',
        ]),
      },
      loose: ['Copy the keys'],
    },
    'the area list',
  );
  if (shots) await s.screenshot(join(shots, 'references-area.png'));

  await open(s, '[data-slot=sidebar-area]', 'Homework');
  await waitShown(
    s,
    AREA_LIST,
    { groups: { Chores: ['Do the dishes'] }, loose: ['Write the essay'] },
    'the other area list',
  );

  // The project view of Web: its one task.
  await open(s, '[data-slot=sidebar-project]', 'Web');
  await waitShown(
    s,
    `return [...document.querySelectorAll('[data-task-id]')].map((row) => row.querySelector('span.flex-1')?.textContent);`,
    ['Draw the menu'],
    'the tasks of Web',
  );

  // The area's board: every open task of Website in its lane, none in Web's.
  await open(s, '[data-slot=sidebar-area]', 'Home');
  await s.click({ role: 'button', name: 'Kanban view' });
  await s.find({ css: '[data-slot=kanban-swimlane-board]' });
  const ids = await s.execute(
    `return Object.fromEntries(arguments[0].map((title) => [title,
       [...document.querySelectorAll('[data-slot=board-card]')]
         .find((c) => c.textContent.includes(title))?.getAttribute('data-task-id')]));`,
    [
      'Write the site copy',
      'Pick the logo',
      'Choose the fonts',
      'Compare hosting plans',
      'Draw the menu',
      'Copy the keys',
    ],
  );
  const idsOf = (...titles) => titles.map((t) => ids[t]).sort();
  const lanes = await s.execute(LANES);
  assert.deepEqual(
    Object.fromEntries(Object.entries(lanes).map(([lane, list]) => [lane, list.sort()])),
    {
      'Loose Tasks': idsOf('Copy the keys'),
      Web: idsOf('Draw the menu'),
      Website: idsOf(
        'Write the site copy',
        'Pick the logo',
        'Choose the fonts',
        'Compare hosting plans',
      ),
    },
  );
  if (shots) await s.screenshot(join(shots, 'references-board.png'));
});

// Makes a task file immutable for the length of `body` (root ignores file modes, not this).
async function withImmutable(path, body) {
  execFileSync('chattr', ['+i', path]);
  try {
    await body();
  } finally {
    execFileSync('chattr', ['-i', path]);
  }
}

const toastCount = (s, text) =>
  s.execute(
    `return [...document.querySelectorAll('[data-sonner-toast]')].filter((t) => t.textContent.includes(arguments[0])).length;`,
    text,
  );

// Waits for the failure's toast (after the retry) and checks it shows once.
async function oneToast(s) {
  await waitUntil(
    async () => (await toastCount(s, 'Updating task failed')) > 0,
    'the toast',
    15000,
  );
  await sleep(1500);
  assert.equal(await toastCount(s, 'Updating task failed'), 1);
}

test('a calendar drag whose write fails puts the card back on its day', async (s) => {
  await shown(s);
  await maximise(s);
  await s.click({ role: 'button', name: 'Calendar' });
  const day = (n) => ({
    css: `[data-slot=calendar-day][data-day="${monthDay(n)}"]`,
  });
  const titlesOn = (n) =>
    s.execute(
      `return [...document.querySelectorAll('[data-slot=calendar-day][data-day="' + arguments[0] + '"] [data-slot=calendar-card]')].map((c) => c.textContent);`,
      monthDay(n),
    );
  const path = join(s.vault.tasks, 'copy.md');
  const before = readEntityFile(path).text;
  await waitUntil(async () => (await titlesOn(9)).includes('Write the site copy'), 'the card');
  await withImmutable(path, async () => {
    const card = await s.waitFor(
      `return [...document.querySelectorAll('[data-slot=calendar-card]')].find((e) => e.textContent === 'Write the site copy') ?? null;`,
      'the card',
    );
    await s.drag(card, await s.find(day(11)));
    // At once on its new day, back on its old one once the vault refused.
    await oneToast(s);
    await waitUntil(
      async () => (await titlesOn(9)).includes('Write the site copy'),
      'the card back on its day',
    );
    assert.deepEqual(await titlesOn(11), []);
    assert.equal(readEntityFile(path).text, before);
  });
  if (shots) await s.screenshot(join(shots, 'references-calendar-failed.png'));
});

test('a board drag whose write fails puts the card back in its column', async (s) => {
  await shown(s);
  await maximise(s);
  await open(s, '[data-slot=sidebar-project]', 'Website');
  await s.click({ role: 'button', name: 'Kanban view' });
  await s.find({ css: '[data-slot=kanban-board]' });
  const cardsOf = (status) =>
    s.execute(
      `return [...document.querySelectorAll('[data-slot=board-column][data-status="' + arguments[0] + '"] [data-slot=board-card]')].map((c) => c.getAttribute('data-task-id'));`,
      status,
    );
  const path = join(s.vault.tasks, 'logo.md');
  const before = readEntityFile(path).text;
  const card = await s.waitFor(
    `return [...document.querySelectorAll('[data-slot=board-card]')].find((e) => e.textContent.includes('Pick the logo')) ?? null;`,
    'the card',
  );
  const id = await s.execute('return arguments[0].getAttribute("data-task-id");', card);
  const ready = await cardsOf('ready');
  assert.ok(ready.includes(id));
  await withImmutable(path, async () => {
    await s.drag(card, {
      css: '[data-slot=board-column][data-status="blocked"] [data-slot=board-column-body]',
    });
    await oneToast(s);
    await waitShown(
      s,
      `return [...document.querySelectorAll('[data-slot=board-column][data-status="ready"] [data-slot=board-card]')].map((c) => c.getAttribute('data-task-id'));`,
      ready,
      'the card back in Ready, at its place',
    );
    assert.deepEqual(await cardsOf('blocked'), []);
    assert.equal(readEntityFile(path).text, before);
  });
});

// A project dragged in the sidebar onto another area is filed under it: its file names that
// area, and nothing else of it changes.
test('a project dragged onto another area in the sidebar is filed there', async (s) => {
  await sidebarAsWritten(s);
  const path = join(s.vault.projects, 'chores.md');
  const before = readEntityFile(path);
  const row = (css, name) =>
    s.waitFor(
      'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null;',
      name,
      { args: [css, name] },
    );
  await s.drag(
    await row('[data-slot=sidebar-project]', 'Chores'),
    await row('[data-slot=sidebar-area]', 'Home'),
  );
  await waitUntil(() => readEntityFile(path).fields.area === '[[Home]]', 'Chores filed under Home');
  // Besides the area, only the time of the update is new.
  const { 'updated-at': updated, ...after } = readEntityFile(path).fields;
  assert.ok(updated, 'the update is dated');
  assert.deepEqual({ ...after, area: before.fields.area }, before.fields);
  assert.equal(readEntityFile(path).body, before.body);
  await waitShown(
    s,
    SIDEBAR_GROUPS,
    { Home: ['Chores', 'Web', 'Website'], Homework: [] },
    'Chores listed under Home',
  );
  // The dragged row's preview has flown back and gone.
  await s.waitFor(
    'return document.querySelector("[data-slot=sidebar] .shadow-md") === null;',
    'the drag preview gone',
  );
  if (shots) await s.screenshot(join(shots, 'references-sidebar-drag.png'));
});

await runTests(tests, 'reference and failed-move tests', () =>
  startSession(app, {}, { vault: fixtureVault() }),
);
