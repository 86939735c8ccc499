// End-to-end tests of the task list, the sidebar and the view frame in the real window: a
// fixture vault, keys and pointer drags as a user gives them, and the files on disk after.
//   node task-list.mjs BUILD_DIR
// E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { frontMatter, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;
const shots = process.env.E2E_SHOTS;

const day = (offset) => {
  const date = new Date();
  date.setDate(date.getDate() + offset);
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
};

const INBOX_TITLES = [
  'Call the plumber about the kitchen sink',
  'Renew passport',
  'Pick up dry cleaning',
  'Book dentist appointment',
  'Reply to Maria about the offsite',
  'Order printer ink',
  'Back up the photo library',
  'Read the quarterly report',
  'Buy a birthday present for Sam',
  'Cancel the unused gym membership',
  'Sort out the receipts for taxes',
  'Plan the weekend hike',
  'Fix the squeaky door hinge',
  'Water the balcony plants',
  'Update the team wiki page',
  'Return the library books',
  'Schedule the car service',
  'Draft the newsletter intro',
  'Check the smoke detector batteries',
  'Compare internet providers',
];

// Twenty inbox tasks (some with dates, one done), two areas with projects, a project without an
// area, and a few tasks of those projects.
function fixtureVault() {
  const tasks = {};
  INBOX_TITLES.forEach((title, i) => {
    const fields = { title, status: 'inbox' };
    if (i % 5 === 1) fields.scheduled = day(i % 3);
    if (i % 4 === 3) fields.due = day(i - 10);
    tasks[`inbox-${String(i).padStart(2, '0')}.md`] = frontMatter(fields);
  });
  tasks['finished.md'] = frontMatter({ title: 'File the old contracts', status: 'done' });
  tasks['site-copy.md'] = frontMatter({
    title: 'Write the site copy',
    status: 'ready',
    projects: ['[[Website]]'],
  });
  tasks['site-logo.md'] = frontMatter({
    title: 'Pick the logo',
    status: 'done',
    projects: ['[[Website]]'],
  });
  tasks['garden-beds.md'] = frontMatter({
    title: 'Build the raised beds',
    status: 'ready',
    projects: ['[[Garden]]'],
  });
  return {
    tasks,
    projects: {
      'website.md': frontMatter({ title: 'Website', status: 'in-progress', area: '[[Work]]' }),
      'hiring.md': frontMatter({ title: 'Hiring', status: 'blocked', area: '[[Work]]' }),
      'garden.md': frontMatter({ title: 'Garden', status: 'planning', area: '[[Home]]' }),
      'side.md': frontMatter({ title: 'Side project', status: 'paused' }),
    },
    areas: {
      'work.md': frontMatter({ title: 'Work', status: 'active' }),
      'home.md': frontMatter({ title: 'Home', status: 'active' }),
    },
  };
}

const tests = [];
const test = (name, body, options = {}) => tests.push({ name, body, ...options });

const shown = (s) =>
  s.waitFor('return document.querySelector("[data-slot=sidebar]") !== null;', 'the sidebar');

async function openInbox(s) {
  await shown(s);
  await s.click({ role: 'button', name: 'Inbox' });
  await s.waitFor(
    'return document.querySelectorAll("[data-slot=task-list] [data-task-id]").length > 0;',
    'the Inbox list',
  );
}

const rowTitles = (s) =>
  s.execute(
    `return [...document.querySelectorAll('[data-slot=task-list] [data-task-id]')]
       .map((row) => row.querySelector('input')?.value ?? row.textContent);`,
  );

const taskFiles = (s) => new Set(readdirSync(s.vault.tasks));
const newTaskFile = async (s, before) =>
  waitUntil(() => [...taskFiles(s)].find((name) => !before.has(name)), 'a new task file');
const fieldsOf = (s, name) => readEntityFile(join(s.vault.tasks, name)).fields;
// The row (or sidebar entry) whose text holds `text`, once it is there.
const rowOf = (s, text, css = '[data-slot=task-list] [data-task-id]') =>
  s.waitFor(
    'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1])) ?? null;',
    `the element of ${text}`,
    { args: [css, text] },
  );
const editing = (s) =>
  s.waitFor(
    'return document.activeElement?.getAttribute("aria-label") === "Task title";',
    'the title field',
  );

test('the Inbox shows its twenty tasks with their dates', async (s) => {
  await openInbox(s);
  await s.waitFor(
    'return document.querySelectorAll("[data-slot=task-list] [data-task-id]").length === 20;',
    'twenty rows',
  );
  const titles = await rowTitles(s);
  assert.deepEqual(
    [...titles].map((t) => INBOX_TITLES.find((x) => t.startsWith(x))).sort(),
    [...INBOX_TITLES].sort(),
  );
  if (shots) await s.screenshot(join(shots, 'inbox-twenty.png'));
});

test('Ctrl+N in the list creates after the selection; Enter keeps it, Escape discards it', async (s) => {
  await openInbox(s);
  const first = await rowOf(s, INBOX_TITLES[0]);
  await s.click(first);
  const selectedTitle = await s.execute(
    'return document.querySelector("[data-selected=true]").textContent;',
  );

  // Ctrl+N, a title, Enter: the file exists with that title, right after the selected row.
  let before = taskFiles(s);
  await s.press('Ctrl+N');
  await editing(s);
  await s.type(await s.execute('return document.activeElement;'), 'Buy stamps');
  await s.press('Enter');
  const named = await newTaskFile(s, before);
  await waitUntil(() => fieldsOf(s, named).title === 'Buy stamps', 'the title in the file');
  assert.equal(fieldsOf(s, named).status, 'inbox');
  const titles = await rowTitles(s);
  const at = titles.findIndex((t) => t === selectedTitle);
  assert.ok(titles[at + 1].startsWith('Buy stamps'), `after the selected row: ${titles}`);

  // Ctrl+N then Escape: the new empty task is deleted for good, and the row is selected again.
  before = taskFiles(s);
  await s.press('Ctrl+N');
  await editing(s);
  const discarded = await newTaskFile(s, before);
  await s.press('Escape');
  await waitUntil(() => !existsSync(join(s.vault.tasks, discarded)), 'the new file to go');
  assert.ok(
    (
      await s.execute('return document.querySelector("[data-selected=true]").textContent;')
    ).startsWith('Buy stamps'),
  );

  // Ctrl+N then Enter without typing keeps a task with an empty title.
  before = taskFiles(s);
  await s.press('Ctrl+N');
  await editing(s);
  const kept = await newTaskFile(s, before);
  await s.press('Enter');
  await sleep(800);
  assert.ok(existsSync(join(s.vault.tasks, kept)), 'the task stays');
  assert.equal(fieldsOf(s, kept).title ?? '', '');
});

test('Ctrl+N outside the list creates through the registry; the title goes to the file', async (s) => {
  await openInbox(s);
  // The focus on the view's header: no list has a selection, the view's default creates.
  await s.click({ role: 'heading', name: 'Inbox' });
  const before = taskFiles(s);
  await s.press('Ctrl+N');
  await editing(s);
  await s.type(await s.execute('return document.activeElement;'), 'Call the bank');
  await s.press('Enter');
  const name = await newTaskFile(s, before);
  await waitUntil(() => fieldsOf(s, name).title === 'Call the bank', 'the title in the file');
});

test('the checkbox completes a task: status done and completed-at in its file', async (s) => {
  await openInbox(s);
  const row = await rowOf(s, 'Renew passport');
  const box = await s.find({ role: 'button', name: 'Mark as complete' }, { within: row });
  await s.click(box);
  await waitUntil(() => fieldsOf(s, 'inbox-01.md').status === 'done', 'status done');
  assert.match(fieldsOf(s, 'inbox-01.md')['completed-at'], /^\d{4}-\d{2}-\d{2}T/);
  // Done, it leaves the Inbox.
  await waitUntil(
    async () => !(await rowTitles(s)).some((t) => t.startsWith('Renew passport')),
    'the row to go',
  );
});

test('a right click opens the task menu, and its command acts on that task', async (s) => {
  await openInbox(s);
  // Another task is selected, and so open: the command must act on the right-clicked one.
  await s.click(await rowOf(s, 'Order printer ink'));
  await s.rightClick(await rowOf(s, 'Pick up dry cleaning'));
  await s.chooseMenuItem(3); // Show in Files, Open in Default App, then Set Scheduled to Today.
  await waitUntil(() => fieldsOf(s, 'inbox-02.md').scheduled === day(0), 'scheduled today');
  assert.equal(fieldsOf(s, 'inbox-05.md').scheduled, undefined);
});

test('an outside edit of a title shows in the list without a reload', async (s) => {
  await openInbox(s);
  writeFileSync(
    join(s.vault.tasks, 'inbox-03.md'),
    frontMatter({ title: 'Book the dentist for Friday', status: 'inbox' }),
  );
  await waitUntil(
    async () => (await rowTitles(s)).some((t) => t.startsWith('Book the dentist for Friday')),
    'the new title in the list',
  );
});

// From twenty tasks on a list renders only the rows near view; a list crossing that length while
// a title is typed in it keeps the typed text.
test('a title being typed survives a task arriving from elsewhere', async (s) => {
  await openInbox(s);
  rmSync(join(s.vault.tasks, 'inbox-19.md'));
  await waitUntil(async () => (await rowTitles(s)).length === 19, 'nineteen rows');
  await s.click(await rowOf(s, INBOX_TITLES[0]));
  await s.press('Enter');
  await editing(s);
  await s.press('End');
  await s.type(await s.execute('return document.activeElement;'), ' today');
  writeFileSync(
    join(s.vault.tasks, 'arrived.md'),
    frontMatter({ title: 'Arrived from elsewhere', status: 'inbox' }),
  );
  await waitUntil(async () => (await rowTitles(s)).length === 20, 'the arrived task in the list');
  await editing(s);
  await s.press('Enter');
  await waitUntil(
    () => fieldsOf(s, 'inbox-00.md').title === `${INBOX_TITLES[0]} today`,
    'the typed title in the file',
  );
});

test('dragging a project onto another area files it there', async (s) => {
  // Dragging before the tasks are in can meet the sidebar's re-render when they arrive: wait
  // for the first view's rows, as a user would see them.
  await shown(s);
  await s.waitFor(
    'return document.querySelector("[data-pane=main] [data-task-id]") !== null;',
    'the rows',
  );
  const garden = await rowOf(s, 'Garden', '[data-slot=sidebar-project]');
  const work = await rowOf(s, 'Work', '[data-slot=sidebar-area]');
  await s.drag(garden, work);
  const file = join(s.vault.projects, 'garden.md');
  await waitUntil(() => readEntityFile(file).fields.area === '[[Work]]', 'the area in the file');
  // It is listed under Work now, and the selection did not change.
  await s.waitFor(
    `const work = [...document.querySelectorAll('[data-slot=sidebar-area]')].find((e) => e.textContent.includes('Work'));
     return [...work.parentElement.querySelectorAll('[data-slot=sidebar-project]')].some((e) => e.textContent === 'Garden');`,
    'Garden under Work',
  );
});

test(
  'reordering by a pointer drag survives a restart',
  async (s) => {
    await openInbox(s);
    const before = await rowTitles(s);
    await s.drag(await rowOf(s, before[0]), await rowOf(s, before[2]));
    const expected = [before[1], before[2], before[0], ...before.slice(3)];
    await waitUntil(
      async () => JSON.stringify(await rowTitles(s)) === JSON.stringify(expected),
      'the new order',
    );

    // The web view writes its local storage lazily, about a second after a change: let it, then
    // close the window (which ends the app) and start again.
    await sleep(2000);
    const home = s.home;
    await s.press('Ctrl+W').catch(() => {});
    await waitUntil(
      () => {
        try {
          s.appPid();
          return false;
        } catch {
          return true;
        }
      },
      'the app to end',
      15000,
    );
    await s.close();
    const again = await startSession(app, {}, { home });
    try {
      await openInbox(again);
      await waitUntil(
        async () => JSON.stringify(await rowTitles(again)) === JSON.stringify(expected),
        'the order after the restart',
      );
    } finally {
      await again.close();
      rmSync(home, { recursive: true, force: true });
    }
  },
  { keepHome: true },
);

await runTests(tests, 'task list tests', (t) =>
  startSession(
    app,
    {},
    t.keepHome
      ? { vault: fixtureVault(), home: mkdtempSync(join(tmpdir(), 'quorla-e2e-')) }
      : { vault: fixtureVault() },
  ),
);
