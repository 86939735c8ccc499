// End-to-end tests of the views in the real window: Today, the Inbox, an area, No Area, a project
// and This Week, opened from the sidebar over a fixture vault, and the files that adding a task,
// dragging one or a board's "Add task" writes.
//   node views.mjs BUILD_DIR
// E2E_SHOTS=DIR keeps the screenshots of the views.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, startSession, waitUntil } from './lib.mjs';
import { frontMatter, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;
const shots = process.env.E2E_SHOTS;

const pad = (n) => String(n).padStart(2, '0');
const iso = (date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
const day = (offset) => {
  const date = new Date();
  date.setDate(date.getDate() + offset);
  return iso(date);
};
// This week's Monday, plus `offset` days.
const weekDay = (offset) => {
  const date = new Date();
  date.setDate(date.getDate() - ((date.getDay() + 6) % 7) + offset);
  return iso(date);
};

// The fixture's tasks: file name -> front matter.
const TASKS = {
  'plan-day.md': { title: 'Plan the day', status: 'ready', scheduled: day(0) },
  'standup.md': {
    title: 'Prepare the standup',
    status: 'in-progress',
    scheduled: day(0),
    projects: ['[[Website]]'],
  },
  'invoice.md': { title: 'Pay the invoice', status: 'ready', due: day(-2) },
  'tax.md': { title: 'Send the tax form', status: 'blocked', due: day(0) },
  'seeds.md': {
    title: 'Sow the tomatoes',
    status: 'ready',
    'defer-until': day(0),
    due: day(20),
    projects: ['[[Garden]]'],
  },
  'finished.md': { title: 'Old chore', status: 'done', scheduled: day(0) },
  'tomorrow.md': { title: 'Water the plants', status: 'ready', scheduled: day(1) },
  'site-copy.md': {
    title: 'Write the site copy',
    status: 'ready',
    projects: ['[[Website]]'],
  },
  'site-logo.md': { title: 'Pick the logo', status: 'done', projects: ['[[Website]]'] },
  'desk.md': { title: 'Clear the desk', status: 'ready', area: '[[Work]]' },
  'offer.md': { title: 'Sign the offer', status: 'done', projects: ['[[Hiring]]'] },
  'stray.md': { title: 'Sort the loose cables', status: 'ready' },
  'side-idea.md': {
    title: 'Sketch the idea',
    status: 'icebox',
    projects: ['[[Side project]]'],
  },
  'week-monday.md': { title: 'Monday review', status: 'done', scheduled: weekDay(0) },
  'week-sunday.md': { title: 'Sunday run', status: 'ready', due: weekDay(6) },
  'last-week.md': { title: 'Last week retro', status: 'ready', scheduled: weekDay(-1) },
  'next-week.md': { title: 'Next week trip', status: 'ready', due: weekDay(7) },
  'dentist.md': { title: 'Call the dentist', status: 'inbox', area: '[[Home]]' },
  'jot.md': { title: 'Jot down the idea', status: 'inbox' },
};

function fixtureVault() {
  const t = (fields, body) => frontMatter(fields, body);
  return {
    areas: {
      'work.md': t(
        { title: 'Work', status: 'active', description: 'Everything for the day job.' },
        'Keep **Fridays** free of meetings.\n\nQuarterly goals live in the wiki.\n',
      ),
      'home.md': t({ title: 'Home', status: 'active' }),
    },
    projects: {
      'website.md': t(
        {
          title: 'Website',
          status: 'in-progress',
          area: '[[Work]]',
          description: 'The new company site.',
        },
        '## Goals\n\nLaunch before the trade fair.\n',
      ),
      'hiring.md': t({ title: 'Hiring', status: 'done', area: '[[Work]]' }),
      'garden.md': t({ title: 'Garden', status: 'planning', area: '[[Home]]' }),
      'side.md': t({ title: 'Side project', status: 'paused' }),
    },
    tasks: Object.fromEntries(
      Object.entries(TASKS).map(([name, fields]) => [name, frontMatter(fields)]),
    ),
  };
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

const shown = (s) =>
  s.waitFor('return document.querySelector("[data-slot=sidebar]") !== null;', 'the sidebar');

// Clicks the sidebar entry and waits for the view's title.
async function open(s, css, name, title = name) {
  await shown(s);
  const entry = await s.waitFor(
    'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null;',
    `the sidebar entry ${name}`,
    { args: [css, name] },
  );
  await s.click(entry);
  await s.find({ role: 'heading', name: title });
}

// Finds a place in the page: a CSS selector, or { section } / { group } by the title of a
// task section or of a project group.
const PLACE = `
  const place = arguments[0];
  const byTitle = (slot, title) => [...document.querySelectorAll('[data-slot=' + slot + ']')]
    .find((e) => e.querySelector('[aria-expanded] span.truncate')?.textContent === title) ?? null;
  const root = typeof place === 'string' ? document.querySelector(place)
    : place.section ? byTitle('task-section', place.section)
    : byTitle('project-task-group', place.group);`;

// The titles of the task rows inside a place, in order (null while it is not there).
const titlesIn = (s, place) =>
  s.execute(
    `${PLACE}
     return root ? [...root.querySelectorAll('[data-task-id]')].map(
       (row) => row.querySelector('input')?.value ?? row.querySelector('span.flex-1')?.textContent) : null;`,
    place,
  );
const waitTitles = async (s, place, expected) => {
  let last;
  await waitUntil(
    async () => {
      last = await titlesIn(s, place);
      return JSON.stringify(last) === JSON.stringify(expected);
    },
    `${JSON.stringify(expected)} in ${JSON.stringify(place)}`,
  ).catch((error) => {
    throw new Error(`${error.message}; shown: ${JSON.stringify(last)}`);
  });
};
// The same titles in any order (the cached list's order is the vault scan's).
const waitTitleSet = async (s, place, expected) => {
  let last;
  const sorted = (list) => JSON.stringify([...(list ?? [])].sort());
  await waitUntil(
    async () => {
      last = await titlesIn(s, place);
      return sorted(last) === sorted(expected);
    },
    `${JSON.stringify(expected)} in ${JSON.stringify(place)}`,
  ).catch((error) => {
    throw new Error(`${error.message}; shown: ${JSON.stringify(last)}`);
  });
  return last;
};
const section = (id) => `[data-section-id="${id}"]`;
const LOOSE = { section: 'Loose Tasks' };
const group = (title) => ({ group: title });
// The projects of the cards or the groups shown, by title.
const projectTitles = (s, slot) =>
  s.execute(
    `return [...document.querySelectorAll('[data-slot=' + arguments[0] + ']')].map(
       (e) => e.querySelector('span.truncate, span.font-semibold')?.textContent);`,
    slot,
  );

const taskFiles = (s) => new Set(readdirSync(s.vault.tasks));
const newTaskFile = async (s, before) =>
  waitUntil(() => [...taskFiles(s)].find((name) => !before.has(name)), 'a new task file');
const fieldsOf = (s, name) => readEntityFile(join(s.vault.tasks, name)).fields;
const rowOf = (s, title) =>
  s.waitFor(
    `return [...document.querySelectorAll('[data-task-id]')].find(
       (row) => row.querySelector('span.flex-1')?.textContent === arguments[0]) ?? null;`,
    `the row of ${title}`,
    { args: [title] },
  );

// Ctrl+N with no list selection (the focus on the view's title), a title, Enter: the new file.
async function createThroughView(s, viewTitle, title) {
  await s.click({ role: 'heading', name: viewTitle });
  const before = taskFiles(s);
  await s.press('Ctrl+N');
  await s.waitFor(
    'return document.activeElement?.getAttribute("aria-label") === "Task title";',
    'the title field',
  );
  await s.type(await s.execute('return document.activeElement;'), title);
  await s.press('Enter');
  const name = await newTaskFile(s, before);
  await waitUntil(() => fieldsOf(s, name).title === title, 'the title in the file');
  return name;
}

const asList = (value) => (Array.isArray(value) ? value : value ? [value] : []);

test('Today shows its three sections; a new task is scheduled today', async (s) => {
  await open(s, '[data-slot=sidebar-nav]', 'Today');
  const first = await waitTitleSet(s, section('scheduled-today'), [
    'Plan the day',
    'Prepare the standup',
  ]);
  await waitTitleSet(s, section('overdue-due-today'), ['Pay the invoice', 'Send the tax form']);
  await waitTitles(s, section('became-available-today'), ['Sow the tomatoes']);
  // The standup's project names the row.
  const standup = await rowOf(s, 'Prepare the standup');
  assert.match(await s.execute('return arguments[0].textContent;', standup), /Website/);
  if (shots) await s.screenshot(join(shots, 'today.png'));

  const name = await createThroughView(s, 'Today', 'Book the train');
  assert.equal(fieldsOf(s, name).scheduled, day(0));
  assert.equal(fieldsOf(s, name).status, 'ready');
  await waitTitles(s, section('scheduled-today'), [...first, 'Book the train']);
});

test('Today: dragging an overdue task into the first section schedules it for today', async (s) => {
  await open(s, '[data-slot=sidebar-nav]', 'Today');
  const first = await waitTitleSet(s, section('scheduled-today'), [
    'Plan the day',
    'Prepare the standup',
  ]);
  const invoice = await rowOf(s, 'Pay the invoice');
  const standup = await rowOf(s, 'Prepare the standup');
  await s.drag(invoice, standup);
  await waitUntil(() => fieldsOf(s, 'invoice.md').scheduled === day(0), 'scheduled today');
  // Its due date stays; it shows before the task it was dropped on.
  assert.equal(fieldsOf(s, 'invoice.md').due, day(-2));
  const at = first.indexOf('Prepare the standup');
  await waitTitles(s, section('scheduled-today'), [
    ...first.slice(0, at),
    'Pay the invoice',
    ...first.slice(at),
  ]);
  await waitTitles(s, section('overdue-due-today'), ['Send the tax form']);
});

test('an area shows its notes, active projects, loose tasks and every project', async (s) => {
  await open(s, '[data-slot=sidebar-area]', 'Work');
  await s.find({ role: 'button', name: 'About this area' });
  await s.find({ text: 'Active Projects' });
  assert.deepEqual(await projectTitles(s, 'project-card'), ['Website']);
  // Every project of the area, done ones too, in the cached list's order.
  assert.deepEqual((await projectTitles(s, 'project-task-group')).sort(), ['Hiring', 'Website']);
  await waitTitles(s, LOOSE, ['Clear the desk']);
  await waitTitleSet(s, group('Website'), [
    'Write the site copy',
    'Pick the logo',
    'Prepare the standup',
  ]);
  await waitTitles(s, group('Hiring'), ['Sign the offer']);
  if (shots) await s.screenshot(join(shots, 'area.png'));

  const name = await createThroughView(s, 'Work', 'Order a new chair');
  assert.deepEqual(asList(fieldsOf(s, name).area), ['[[Work]]']);
  assert.equal(fieldsOf(s, name).projects, undefined);
  await waitTitles(s, LOOSE, ['Clear the desk', 'Order a new chair']);
});

test('an area: a task dragged from a project into Loose Tasks loses its project', async (s) => {
  await open(s, '[data-slot=sidebar-area]', 'Work');
  await s.drag(await rowOf(s, 'Write the site copy'), await rowOf(s, 'Clear the desk'));
  await waitUntil(() => fieldsOf(s, 'site-copy.md').projects === undefined, 'no project');
  assert.deepEqual(asList(fieldsOf(s, 'site-copy.md').area), ['[[Work]]']);
  await waitTitles(s, LOOSE, ['Write the site copy', 'Clear the desk']);
});

test('No Area shows the loose tasks and the projects without an area', async (s) => {
  await open(s, '[data-slot=sidebar-no-area]', 'No Area');
  await s.find({ text: 'All Projects & Tasks' });
  await waitTitleSet(s, LOOSE, [
    'Plan the day',
    'Pay the invoice',
    'Send the tax form',
    'Old chore',
    'Water the plants',
    'Sort the loose cables',
    'Monday review',
    'Sunday run',
    'Last week retro',
    'Next week trip',
    'Jot down the idea',
  ]);
  assert.deepEqual(await projectTitles(s, 'project-task-group'), ['Side project']);
  await waitTitles(s, group('Side project'), ['Sketch the idea']);
});

test('a project shows its notes and tasks; a new task gets its project and area', async (s) => {
  await open(s, '[data-slot=sidebar-project]', 'Website');
  await s.waitFor(
    `return [...document.querySelectorAll('[data-slot=view-section] h2')].some((h) => h.textContent === 'Tasks');`,
    'the Tasks heading',
  );
  // The notes start folded, with their first lines as the excerpt.
  assert.equal(
    await s.execute('return document.querySelector("[data-slot=notes-excerpt]")?.textContent;'),
    'The new company site. Launch before the trade fair.',
  );
  const list = '[data-slot=task-list][data-container-id^="project-"]';
  const before = await waitTitleSet(s, list, [
    'Pick the logo',
    'Prepare the standup',
    'Write the site copy',
  ]);
  if (shots) await s.screenshot(join(shots, 'project.png'));

  const name = await createThroughView(s, 'Website', 'Draft the footer');
  assert.deepEqual(asList(fieldsOf(s, name).projects), ['[[Website]]']);
  assert.deepEqual(asList(fieldsOf(s, name).area), ['[[Work]]']);
  await waitTitles(s, list, [...before, 'Draft the footer']);
});

test('the Inbox lists every task still to triage, filed or not', async (s) => {
  await open(s, '[data-slot=sidebar-nav]', 'Inbox');
  await waitTitleSet(s, '[data-slot=task-list][data-container-id=inbox]', [
    'Call the dentist',
    'Jot down the idea',
  ]);
});

// This week's days, Monday to Sunday, and what the fixture has in them.
const WEEK = Array.from({ length: 7 }, (_, i) => weekDay(i));
const inWeek = (date) => date !== undefined && WEEK.includes(date);
const titlesOf = (pick) =>
  Object.values(TASKS)
    .filter(pick)
    .map((fields) => fields.title);
// A card stands on its scheduled day, else on its defer-until day; dropped tasks nowhere.
const placedOn = (date) =>
  titlesOf((f) => f.status !== 'dropped' && (f.scheduled ?? f['defer-until']) === date);
const WEEK_TITLES = titlesOf((f) => inWeek(f.scheduled) || inWeek(f.due));

const dayCell = (date) => `[data-slot=calendar-day][data-day="${date}"]`;
const boardColumn = (status) => `[data-slot=board-column][data-status="${status}"]`;

test('This Week opens as the week grid, each task on its day', async (s) => {
  await open(s, '[data-slot=sidebar-nav]', 'This Week');
  await s.find({ css: '[data-slot=calendar-week-grid]' });
  for (const date of WEEK) await waitTitleSet(s, dayCell(date), placedOn(date));
  // Last week's and next week's tasks are not on it.
  assert.equal(await titlesIn(s, dayCell(weekDay(-1))), null);
  assert.equal(await titlesIn(s, dayCell(weekDay(7))), null);
  if (shots) await s.screenshot(join(shots, 'this-week.png'));
});

test('This Week as a board: the tasks of the week by status; one added there is scheduled today', async (s) => {
  await open(s, '[data-slot=sidebar-nav]', 'This Week');
  await s.click({ label: 'Kanban view' });
  // Done starts collapsed: open it to see every task of the week.
  await s.click({ role: 'button', name: /^Expand Done/ });
  const shownTitles = await waitTitleSet(s, '[data-slot=kanban-board]', WEEK_TITLES);
  assert.ok(!shownTitles.includes('Last week retro') && !shownTitles.includes('Next week trip'));
  if (shots) {
    // Expanding Done scrolled the board sideways: show it from its first column.
    await s.execute(`for (let e = document.querySelector('[data-slot=kanban-board]'); e; e = e.parentElement)
      e.scrollLeft = 0;`);
    await s.screenshot(join(shots, 'this-week-board.png'));
  }

  const before = taskFiles(s);
  const blocked = await s.find({ css: boardColumn('blocked') });
  await s.click(await s.find({ role: 'button', name: 'Add task' }, { within: blocked }));
  const name = await newTaskFile(s, before);
  assert.equal(fieldsOf(s, name).status, 'blocked');
  assert.equal(fieldsOf(s, name).scheduled, day(0));
  // The new card shows in its column with its title field open.
  const field = await s.waitFor(
    'return document.activeElement?.getAttribute("aria-label") === "Task title" ? document.activeElement : null;',
    'the title field',
  );
  await s.type(field, 'Chase the courier');
  await s.press('Enter');
  await waitUntil(() => fieldsOf(s, name).title === 'Chase the courier', 'the title in the file');
  await waitTitleSet(s, boardColumn('blocked'), [
    ...titlesOf((f) => f.status === 'blocked' && (inWeek(f.scheduled) || inWeek(f.due))),
    'Chase the courier',
  ]);
  // The mode is kept for the next visit.
  await open(s, '[data-slot=sidebar-nav]', 'Today');
  await open(s, '[data-slot=sidebar-nav]', 'This Week');
  await s.find({ css: '[data-slot=kanban-board]' });
});

test('an area as a board: lanes per project; a card dropped on a project lane joins it', async (s) => {
  await open(s, '[data-slot=sidebar-area]', 'Work');
  await s.click({ label: 'Kanban view' });
  await s.find({ text: 'Tasks by Status' });
  const ready = '[data-slot=board-column][data-status=ready]';
  const lane = (id) => `${ready} [data-slot=board-lane][aria-label="${id}"]`;
  await waitTitles(s, lane('Loose Tasks'), ['Clear the desk']);
  await waitTitles(s, lane('Website'), ['Write the site copy']);
  if (shots) await s.screenshot(join(shots, 'area-board.png'));

  const card = (title) =>
    s.waitFor(
      `return [...document.querySelectorAll('[data-slot=board-card]')].find(
         (c) => c.querySelector('span.flex-1')?.textContent === arguments[0]) ?? null;`,
      `the card of ${title}`,
      { args: [title] },
    );
  await s.drag(await card('Clear the desk'), await card('Write the site copy'));
  await waitUntil(
    () => JSON.stringify(asList(fieldsOf(s, 'desk.md').projects)) === '["[[Website]]"]',
    'the project in the file',
  );
  // The area stays; the card now stands in the project's lane.
  assert.deepEqual(asList(fieldsOf(s, 'desk.md').area), ['[[Work]]']);
  await waitTitleSet(s, lane('Website'), ['Write the site copy', 'Clear the desk']);
});

await runTests(tests, 'view tests', () => startSession(app, {}, { vault: fixtureVault() }));
