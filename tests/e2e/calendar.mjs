// End-to-end tests of the Calendar view in the real window: a fixture vault whose tasks fall in
// the current month, pointer drags and clicks as a user gives them, and the files on disk after.
//   node calendar.mjs BUILD_DIR
// E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, startSession, waitUntil } from './lib.mjs';
import { frontMatter, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;
const shots = process.env.E2E_SHOTS;

const pad = (n) => String(n).padStart(2, '0');
const now = new Date();
// A day of the current month as its "yyyy-MM-dd" key.
const monthDay = (n) => `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(n)}`;

// Tasks on the 9th to the 14th of this month (rows of the grid next to each other), one
// shown by its defer-until date, one dropped (never shown), one without a date.
function fixtureVault() {
  const tasks = {
    'rent.md': frontMatter({
      title: 'Pay the rent',
      status: 'ready',
      scheduled: monthDay(9),
    }),
    'dentist.md': frontMatter({
      title: 'Dentist check-up',
      status: 'ready',
      scheduled: monthDay(10),
      due: monthDay(10),
    }),
    'report.md': frontMatter({
      title: 'Send the report',
      status: 'done',
      scheduled: monthDay(10),
    }),
    'tickets.md': frontMatter({
      title: 'Book the train tickets',
      status: 'in-progress',
      scheduled: monthDay(12),
    }),
    'plants.md': frontMatter({
      title: 'Repot the plants',
      status: 'ready',
      'defer-until': monthDay(13),
    }),
    'old.md': frontMatter({
      title: 'Abandoned idea',
      status: 'dropped',
      scheduled: monthDay(12),
    }),
    'loose.md': frontMatter({ title: 'Someday maybe', status: 'inbox' }),
    // Due on 31 January, scheduled in December: PageDown clamps to February's end, crosses the year.
    'tax.md': frontMatter({
      title: 'File the tax return',
      status: 'ready',
      scheduled: monthDay(15),
      due: '2025-01-31',
    }),
  };
  return { tasks };
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

async function openCalendar(s) {
  await s.waitFor('return document.querySelector("[data-slot=sidebar]") !== null;', 'the sidebar');
  await s.click({ role: 'button', name: 'Calendar' });
  await s.waitFor(
    'return document.querySelectorAll("[data-slot=calendar-day]").length >= 28;',
    'the month grid',
  );
}

const dayCell = (day) => ({
  css: `[data-slot=calendar-day][data-day="${day}"]`,
});
const titlesOn = (s, day) =>
  s.execute(
    `return [...document.querySelectorAll('[data-slot=calendar-day][data-day="' + arguments[0] + '"] [data-slot=calendar-card]')]
       .map((card) => card.textContent);`,
    day,
  );
const cardOf = (s, title) =>
  s.waitFor(
    `return [...document.querySelectorAll('[data-slot=calendar-card]')].find((e) => e.textContent === arguments[0]) ?? null;`,
    `the card of ${title}`,
    { args: [title] },
  );
const fieldsOf = (s, name) => readEntityFile(join(s.vault.tasks, name)).fields;

test('the Calendar shows this month with each task on its day', async (s) => {
  await openCalendar(s);
  const month = now.toLocaleString('en', { month: 'long' });
  await s.findByRole('heading', { name: `${month} ${now.getFullYear()}` });
  assert.deepEqual(await titlesOn(s, monthDay(9)), ['Pay the rent']);
  // The cached list has no defined order, and a day keeps it.
  assert.deepEqual((await titlesOn(s, monthDay(10))).sort(), [
    'Dentist check-up',
    'Send the report',
  ]);
  assert.deepEqual(await titlesOn(s, monthDay(12)), ['Book the train tickets']);
  assert.deepEqual(await titlesOn(s, monthDay(13)), ['Repot the plants']);
  assert.equal((await s.findAll({ text: 'Abandoned idea' })).length, 0);
  assert.equal((await s.findAll({ text: 'Someday maybe' })).length, 0);
  const today = await s.execute(
    'return document.querySelector("[data-slot=calendar-day][data-today]")?.getAttribute("data-day");',
  );
  assert.equal(today, monthDay(now.getDate()));
  if (shots) await s.screenshot(join(shots, 'calendar-month.png'));
});

test('dragging a task onto another day changes its scheduled date in the file', async (s) => {
  await openCalendar(s);
  await s.drag(await cardOf(s, 'Pay the rent'), await s.find(dayCell(monthDay(11))));
  await waitUntil(() => fieldsOf(s, 'rent.md').scheduled === monthDay(11), 'scheduled in the file');
  await waitUntil(
    async () => (await titlesOn(s, monthDay(11))).includes('Pay the rent'),
    'the card on its new day',
  );
  assert.deepEqual(await titlesOn(s, monthDay(9)), []);

  // Onto a card of another day: rescheduled there, and shown before that card.
  await s.drag(await cardOf(s, 'Book the train tickets'), await cardOf(s, 'Pay the rent'));
  await waitUntil(
    () => fieldsOf(s, 'tickets.md').scheduled === monthDay(11),
    'scheduled in the file',
  );
  await waitUntil(
    async () =>
      JSON.stringify(await titlesOn(s, monthDay(11))) ===
      JSON.stringify(['Book the train tickets', 'Pay the rent']),
    'the card before the one it was dropped on',
  );

  // A task shown by its defer-until date gets a scheduled date when it is dragged.
  await s.drag(await cardOf(s, 'Repot the plants'), await s.find(dayCell(monthDay(14))));
  await waitUntil(
    () => fieldsOf(s, 'plants.md').scheduled === monthDay(14),
    'scheduled in the file',
  );
  assert.equal(fieldsOf(s, 'plants.md')['defer-until'], monthDay(13));
});

test('a drop onto a card of the same day reorders on screen and writes nothing', async (s) => {
  await openCalendar(s);
  const texts = () =>
    ['dentist.md', 'report.md'].map((f) => readEntityFile(join(s.vault.tasks, f)).text);
  const before = texts();
  const [first, second] = await titlesOn(s, monthDay(10));
  await s.drag(await cardOf(s, second), await cardOf(s, first));
  await waitUntil(
    async () => JSON.stringify(await titlesOn(s, monthDay(10))) === JSON.stringify([second, first]),
    'the new order of the day',
  );
  assert.deepEqual(texts(), before);
});

test('"+" on a day creates a ready task scheduled then, named in place', async (s) => {
  await openCalendar(s);
  const before = new Set(readdirSync(s.vault.tasks));
  const plus = await s.findByRole('button', {
    name: `Add task on ${monthDay(16)}`,
  });
  // The button shows while the pointer is over the day's header.
  await s.command('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', origin: plus, x: 0, y: 0, duration: 0 }],
      },
    ],
  });
  await s.command('DELETE', '/actions');
  await s.click(plus);
  const field = await s.findByRole('textbox', { name: 'Task title' });
  const name = await waitUntil(
    () => readdirSync(s.vault.tasks).find((file) => !before.has(file)),
    'a new task file',
  );
  assert.equal(fieldsOf(s, name).status, 'ready');
  assert.equal(fieldsOf(s, name).scheduled, monthDay(16));
  await s.type(field, 'Water the garden');
  await s.press('Enter');
  await waitUntil(() => fieldsOf(s, name).title === 'Water the garden', 'the title in the file');
  await waitUntil(
    async () => (await titlesOn(s, monthDay(16))).includes('Water the garden'),
    'the named card on its day',
  );
});

test('a click on a card opens the task; its date picker writes the day PageDown and Enter pick', async (s) => {
  await openCalendar(s);
  await s.click(await cardOf(s, 'File the tax return'));
  await s.waitFor(
    'return document.querySelector("[data-slot=task-detail-panel] textarea")?.value === arguments[0];',
    'the task in the detail panel',
    { args: ['File the tax return'] },
  );
  const pick = async (label) => {
    await s.click({ css: `[data-slot=task-detail-panel] button[title="${label}"]` });
    await s.waitFor(
      'return document.activeElement?.getAttribute("aria-controls") === "datepicker-grid";',
      'the date picker',
    );
    await s.press('PageDown');
    await s.press('Enter');
  };
  // Four weeks on: 31 January gives the last day of February.
  await pick('Due');
  await waitUntil(() => fieldsOf(s, 'tax.md').due === '2025-02-28', 'the due date in the file');
  // From the 15th of this month into the next (and across the year in December).
  await pick('Scheduled');
  const later = new Date(now.getFullYear(), now.getMonth(), 15 + 28);
  const expected = `${later.getFullYear()}-${pad(later.getMonth() + 1)}-${pad(later.getDate())}`;
  await waitUntil(
    () => fieldsOf(s, 'tax.md').scheduled === expected,
    'the scheduled date in the file',
  );
  assert.equal(fieldsOf(s, 'tax.md').due, '2025-02-28');
  // The card left this month's 15th.
  await waitUntil(
    async () => !(await titlesOn(s, monthDay(15))).includes('File the tax return'),
    'the card gone from its old day',
  );
});

await runTests(tests, 'calendar tests', () => startSession(app, {}, { vault: fixtureVault() }));
