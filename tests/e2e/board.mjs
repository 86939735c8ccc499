// End-to-end tests of the status board in the real window, on a project switched to its board:
// a fixture vault, pointer drags as a user gives them, and the files on disk after.
//   node board.mjs BUILD_DIR (tests/e2e/run.sh BUILD_DIR this-script)
// E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, startSession, waitUntil } from './lib.mjs';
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

// A project with tasks in most columns (Blocked empty), one task of another project.
function fixtureVault() {
  const website = (fields) => frontMatter({ projects: ['[[Website]]'], ...fields });
  return {
    tasks: {
      'copy.md': website({ title: 'Write the site copy', status: 'ready', due: day(3) }),
      'logo.md': website({ title: 'Pick the logo', status: 'ready', scheduled: day(0) }),
      'fonts.md': frontMatter(
        { title: 'Choose the fonts', status: 'ready', projects: ['[[Website]]'] },
        '\n## Shortlist\n\n- a serif for headings\n- a sans for the text\n',
      ),
      'hosting.md': website({
        title: 'Compare hosting plans',
        status: 'in-progress',
        scheduled: '2025-01-31',
        due: '2024-12-20',
      }),
      'domain.md': website({ title: 'Register the domain', status: 'done' }),
      'idea.md': website({ title: 'A blog, maybe', status: 'inbox' }),
      'beds.md': frontMatter({
        title: 'Build the raised beds',
        status: 'ready',
        projects: ['[[Garden]]'],
      }),
    },
    projects: {
      'website.md': frontMatter({ title: 'Website', status: 'in-progress', area: '[[Work]]' }),
      'garden.md': frontMatter({ title: 'Garden', status: 'planning', area: '[[Work]]' }),
    },
    areas: { 'work.md': frontMatter({ title: 'Work', status: 'active' }) },
  };
}

const tests = [];
const test = (name, body, options = {}) => tests.push({ name, body, ...options });

// The whole board fits a maximised window, so that a drag needs no scrolling on the way.
async function maximise(s) {
  await s.execute('window.__QUORLA_IPC__.invoke("plugin:window|maximize", {}); return null;');
  await s.waitFor('return innerWidth === screen.width;', 'the maximised window');
}

async function openBoard(s) {
  await s.waitFor('return document.querySelector("[data-slot=sidebar]") !== null;', 'the sidebar');
  await maximise(s);
  const website = await s.waitFor(
    `return [...document.querySelectorAll('[data-slot=sidebar-project]')].find((e) => e.textContent === 'Website') ?? null;`,
    'the project in the sidebar',
  );
  await s.click(website);
  await s.click({ role: 'button', name: 'Kanban view' });
  await s.waitFor(
    'return document.querySelector("[data-slot=kanban-board]") !== null;',
    'the board',
  );
}

// Each column as shown: its status, open or not, and its header's (or strip's) label.
const columns = (s) =>
  s.execute(
    `return [...document.querySelectorAll('[data-slot=kanban-board] [data-status]')].map((c) => ({
       status: c.getAttribute('data-status'),
       open: c.getAttribute('data-slot') === 'board-column',
       label: c.getAttribute('data-slot') === 'board-column'
         ? c.querySelector('[data-slot=board-column-header]').getAttribute('aria-label')
         : c.getAttribute('aria-label'),
     }));`,
  );
const cardsOf = async (s, status) =>
  s.execute(
    `return [...document.querySelectorAll('[data-slot=board-column][data-status="' + arguments[0] + '"] [data-slot=board-card]')]
       .map((card) => card.getAttribute('data-task-id'));`,
    status,
  );
const titleOfId = (s, id) =>
  s.execute(
    'return document.querySelector(`[data-slot=board-card][data-task-id="${arguments[0]}"]`).textContent;',
    id,
  );
const cardOf = (s, title) =>
  s.waitFor(
    `return [...document.querySelectorAll('[data-slot=board-card]')].find((e) => e.textContent.includes(arguments[0])) ?? null;`,
    `the card of ${title}`,
    { args: [title] },
  );
const columnBody = (status) => ({
  css: `[data-slot=board-column][data-status="${status}"] [data-slot=board-column-body]`,
});
const fileOf = (s, name) => readEntityFile(join(s.vault.tasks, name));

test('a project switched to its board shows the status columns', async (s) => {
  await openBoard(s);
  const shown = await columns(s);
  assert.deepEqual(
    shown.map((c) => [c.status, c.open, c.label]),
    [
      ['inbox', false, 'Expand Inbox (1)'],
      ['icebox', false, 'Expand Icebox (0)'],
      ['ready', true, 'Collapse Ready'],
      ['in-progress', true, 'Collapse In Progress'],
      ['blocked', true, 'Collapse Blocked'],
      ['done', false, 'Expand Done (1)'],
      ['dropped', false, 'Expand Dropped (0)'],
    ],
  );
  const counts = await s.execute(
    `return [...document.querySelectorAll('[data-slot=board-column-count]')].map((e) => e.textContent);`,
  );
  assert.deepEqual(counts, ['3', '1', '0']);
  assert.equal((await cardsOf(s, 'ready')).length, 3);
  assert.equal((await s.findAll({ text: 'Build the raised beds' })).length, 0);
  await s.find({ text: 'Drop tasks here' });
  if (shots) await s.screenshot(join(shots, 'board.png'));

  // A collapsed column opens on a click, and collapses again from its header.
  await s.click({ css: '[data-slot=board-column-collapsed][data-status=done]' });
  await cardOf(s, 'Register the domain');
  const collapse = await s.findByRole('button', { name: 'Collapse Done' });
  await s.execute('arguments[0].scrollIntoView({ inline: "center" }); return null;', collapse);
  await s.click(collapse);
  await s.find({ css: '[data-slot=board-column-collapsed][data-status=done]' });
});

test('dragging a card onto another column changes the status in its file', async (s) => {
  await openBoard(s);
  const before = fileOf(s, 'fonts.md');
  await s.drag(await cardOf(s, 'Choose the fonts'), await s.find(columnBody('blocked')));
  await waitUntil(
    () => fileOf(s, 'fonts.md').fields.status === 'blocked',
    'the status in the file',
  );
  await waitUntil(async () => (await cardsOf(s, 'blocked')).length === 1, 'the card in Blocked');
  // Only the status (and the time of the change) is written; the body stays.
  const after = fileOf(s, 'fonts.md');
  const { status: _a, 'updated-at': _b, ...rest } = after.fields;
  const { status: _c, 'updated-at': _d, ...restBefore } = before.fields;
  assert.deepEqual(rest, restBefore);
  assert.equal(after.body, before.body);

  // Onto a card of another column: the status only, the card placed by the column's order.
  await s.drag(await cardOf(s, 'Pick the logo'), await cardOf(s, 'Compare hosting plans'));
  await waitUntil(
    () => fileOf(s, 'logo.md').fields.status === 'in-progress',
    'the status in the file',
  );
  assert.equal(fileOf(s, 'logo.md').fields.scheduled, day(0));
});

test('a reorder within a column changes the order on screen and no file', async (s) => {
  await openBoard(s);
  const texts = () => readdirSync(s.vault.tasks).map((name) => fileOf(s, name).text);
  const before = texts();
  const [first, second, third] = await cardsOf(s, 'ready');
  await s.drag(
    { css: `[data-slot=board-card][data-task-id="${third}"]` },
    { css: `[data-slot=board-card][data-task-id="${first}"]` },
  );
  await waitUntil(
    async () =>
      JSON.stringify(await cardsOf(s, 'ready')) === JSON.stringify([third, first, second]),
    'the new order of Ready',
  );
  assert.deepEqual(texts(), before);
  assert.ok((await titleOfId(s, third)).length > 0);
});

test('"Add task" in a column creates a task of that status and project, named in place', async (s) => {
  await openBoard(s);
  const before = new Set(readdirSync(s.vault.tasks));
  const adds = await s.findAll({
    css: '[data-slot=board-column][data-status=blocked] [data-slot=board-add-task]',
  });
  await s.click(adds[0]);
  const field = await s.findByRole('textbox', { name: 'Task title' });
  const name = await waitUntil(
    () => readdirSync(s.vault.tasks).find((file) => !before.has(file)),
    'a new task file',
  );
  assert.equal(fileOf(s, name).fields.status, 'blocked');
  await s.type(field, 'Ask for the brand guide');
  await s.press('Enter');
  await waitUntil(() => fileOf(s, name).fields.title === 'Ask for the brand guide', 'the title');
  assert.match(
    JSON.stringify(fileOf(s, name).fields.projects ?? fileOf(s, name).fields.project),
    /Website/,
  );
  await cardOf(s, 'Ask for the brand guide');
});

test('the date picker on a card: PageDown and Enter write the day four weeks on', async (s) => {
  await openBoard(s);
  const card = await cardOf(s, 'Compare hosting plans');
  const pick = async (label, expected, key) => {
    const button = await s.waitFor(
      `return arguments[0].querySelector('button[aria-label^="' + arguments[1] + ':"]');`,
      `the ${label} button`,
      { args: [card, label] },
    );
    await s.click(button);
    await s.waitFor(
      'return document.activeElement?.getAttribute("aria-controls") === "datepicker-grid";',
      'the date picker',
    );
    await s.press('PageDown');
    await s.press('Enter');
    await waitUntil(() => fileOf(s, 'hosting.md').fields[key] === expected, `${key} in the file`);
    await s.waitFor(
      'return document.querySelector("#datepicker-grid") === null;',
      'the picker gone',
    );
  };
  // From 31 January to the end of February; from December into the next year.
  await pick('Scheduled', '2025-02-28', 'scheduled');
  await pick('Due', '2025-01-17', 'due');
  assert.equal(fileOf(s, 'hosting.md').fields.scheduled, '2025-02-28');
});

// Three columns of 200 tasks each: the board draws the cards near view only.
function longVault() {
  const tasks = {};
  for (let i = 0; i < 600; i++)
    tasks[`long-${String(i).padStart(3, '0')}.md`] = frontMatter({
      title: `Long column task ${i}`,
      status: ['ready', 'in-progress', 'blocked'][i % 3],
      projects: ['[[Website]]'],
    });
  return { ...fixtureVault(), tasks };
}

// A card of the column fully inside the view's visible part.
const visibleCard = (s, status) =>
  s.waitFor(
    `const view = document.querySelector('[data-slot=view-body]').getBoundingClientRect();
     return [...document.querySelectorAll('[data-slot=board-column][data-status="' + arguments[0] + '"] [data-slot=board-card]')]
       .find((card) => { const r = card.getBoundingClientRect(); return r.top > view.top + 40 && r.bottom < view.bottom - 40; }) ?? null;`,
    `a visible card of ${status}`,
    { args: [status] },
  );

test(
  'long columns: scrolled far down, a card dragged to another column is written',
  async (s) => {
    await openBoard(s);
    const counts = await s.execute(
      `return [...document.querySelectorAll('[data-slot=board-column-count]')].map((e) => e.textContent);`,
    );
    assert.deepEqual(counts, ['200', '200', '200']);
    assert.ok((await s.findAll({ css: '[data-slot=board-card]' })).length < 600);
    await s.execute(
      'document.querySelector("[data-slot=view-body]").scrollTop = 6000; return null;',
    );
    const card = await visibleCard(s, 'ready');
    const name = `long-${String(Number((await s.text(card)).match(/task (\d+)/)[1])).padStart(3, '0')}.md`;
    await s.drag(card, await visibleCard(s, 'blocked'));
    await waitUntil(() => fileOf(s, name).fields.status === 'blocked', 'the status in the file');
    if (shots) await s.screenshot(join(shots, 'board-long-columns.png'));
  },
  { vault: longVault },
);

await runTests(tests, 'board tests', (t) =>
  startSession(app, {}, { vault: (t.vault ?? fixtureVault)() }),
);
