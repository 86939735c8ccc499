// The Calendar view's month grid with 2,000 tasks on the real application: the time from the
// click on "Calendar" to the painted grid, each of its drawn days with all its cards. The tasks
// lie on the days of the current month (about 70 a day); weeks far below the visible part of the
// view are drawn once they are scrolled to. Run through
// bench_ui_calendar_render (or tests/e2e/run.sh BUILD this-script).
import { resolve } from 'node:path';

import { frontMatter } from '../../tests/e2e/vault.mjs';
import { runInPage, withApp } from './page.mjs';

const TASKS = Number(process.env.BENCH_TASKS ?? 2000);
const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const build = resolve(process.argv[2] ?? 'build');

const now = new Date();
const pad = (n) => String(n).padStart(2, '0');
const STATUSES = ['ready', 'in-progress', 'blocked', 'done', 'inbox'];
const tasks = {};
const perDay = {};
for (let i = 0; i < TASKS; i++) {
  const day = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad((i % 28) + 1)}`;
  const fields = {
    title: `Calendar task number ${i} with a title of ordinary length`,
    status: STATUSES[i % STATUSES.length],
  };
  if (i % 9 === 0) fields['defer-until'] = day;
  else fields.scheduled = day;
  if (i % 4 === 0) fields.due = day;
  tasks[`task-${String(i).padStart(4, '0')}.md`] = frontMatter(fields);
  perDay[day] = (perDay[day] ?? 0) + 1;
}

await withApp(build, { tasks }, async (session) => {
  const result = await runInPage(
    session,
    `
        const perDay = ${JSON.stringify(JSON.stringify(perDay))};
        const expected = JSON.parse(perDay);
        const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
        const button = (name) => [...document.querySelectorAll('[data-slot=sidebar-nav]')]
          .find((b) => b.textContent === name);
        const cards = () => document.querySelectorAll('[data-slot=calendar-card]').length;
        // Every drawn day holds all its cards, and some are drawn.
        const shown = () => {
          const days = document.querySelectorAll('[data-slot=calendar-day]');
          if (days.length === 0 || cards() === 0) return false;
          return [...days].every((cell) =>
            cell.querySelectorAll('[data-slot=calendar-card]').length ===
              (expected[cell.getAttribute('data-day')] ?? 0));
        };
        const until = async (test) => { while (!test()) await frame(); };
        const renders = [];
        for (let run = 0; run < ${RUNS + 1}; run++) {
          button('Inbox').click();
          await until(() => cards() === 0);
          await frame(); await frame();
          const start = performance.now();
          button('Calendar').click();
          await until(shown);
          await frame(); await frame();
          if (run > 0) renders.push(performance.now() - start);  // the first run warms up
        }
        renders.sort((a, b) => a - b);
        return { median: renders[renders.length >> 1], min: renders[0], max: renders.at(-1) };`,
  );
  const { median, min, max } = result;
  console.log(
    `month grid of ${TASKS} tasks: first render ${median.toFixed(0)} ms median ` +
      `(${min.toFixed(0)}-${max.toFixed(0)} ms over ${RUNS} runs)`,
  );
});
