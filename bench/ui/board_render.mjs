// A project's status board with 2,000 tasks on the real application: the time from the click on
// the project in the sidebar to the painted board, its open columns (Ready, In Progress and
// Blocked; the others start collapsed and draw no cards) counting all their tasks and showing
// their first cards (a long column draws only the cards in view). Run through
// bench_ui_board_render (or tests/e2e/run.sh BUILD this-script).
import { resolve } from 'node:path';

import { frontMatter } from '../../tests/e2e/vault.mjs';
import { runInPage, withApp } from './page.mjs';

const TASKS = Number(process.env.BENCH_TASKS ?? 2000);
const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const build = resolve(process.argv[2] ?? 'build');

const STATUSES = ['ready', 'in-progress', 'blocked', 'done', 'inbox'];
const tasks = {};
const perColumn = { ready: 0, 'in-progress': 0, blocked: 0 };
for (let i = 0; i < TASKS; i++) {
  const status = STATUSES[i % STATUSES.length];
  const fields = {
    title: `Board task number ${i} with a title of ordinary length`,
    status,
    projects: ['[[Launch]]'],
  };
  if (i % 7 === 0) fields.scheduled = '2030-01-15';
  if (i % 11 === 0) fields.due = '2020-02-01';
  tasks[`task-${String(i).padStart(4, '0')}.md`] = frontMatter(fields);
  if (status in perColumn) perColumn[status] += 1;
}
const vault = {
  tasks,
  projects: { 'launch.md': frontMatter({ title: 'Launch', status: 'in-progress' }) },
};

await withApp(build, vault, async (session) => {
  // The project's view shows its board from now on (the mode is kept per kind of view).
  await session.click(
    await session.waitFor(
      `return [...document.querySelectorAll('[data-slot=sidebar-project]')].find((e) => e.textContent === 'Launch') ?? null;`,
      'the project in the sidebar',
    ),
  );
  await session.click({ role: 'button', name: 'Kanban view' });
  const result = await runInPage(
    session,
    `
        const expected = ${JSON.stringify(JSON.stringify(perColumn))};
        const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
        const inbox = () => [...document.querySelectorAll('[data-slot=sidebar-nav]')]
          .find((b) => b.textContent === 'Inbox');
        const project = () => [...document.querySelectorAll('[data-slot=sidebar-project]')]
          .find((b) => b.textContent === 'Launch');
        const cards = () => document.querySelectorAll('[data-slot=board-card]').length;
        // Every open column counts its tasks and shows its first card.
        const shown = () => {
          const columns = {};
          for (const column of document.querySelectorAll('[data-slot=board-column]')) {
            if (!column.querySelector('[data-slot=board-card]')) return false;
            columns[column.getAttribute('data-status')] =
              Number(column.querySelector('[data-slot=board-column-count]').textContent);
          }
          return JSON.stringify(columns) === expected;
        };
        const until = async (test) => { while (!test()) await frame(); };
        const renders = [];
        for (let run = 0; run < ${RUNS + 1}; run++) {
          inbox().click();
          await until(() => cards() === 0);
          await frame(); await frame();
          const start = performance.now();
          project().click();
          await until(shown);
          await frame(); await frame();
          if (run > 0) renders.push(performance.now() - start);  // the first run warms up
        }
        renders.sort((a, b) => a - b);
        return { median: renders[renders.length >> 1], min: renders[0], max: renders.at(-1) };`,
  );
  const { median, min, max } = result;
  console.log(
    `board of ${TASKS} tasks (${Object.values(perColumn).join(', ')} in its open columns): first render ` +
      `${median.toFixed(0)} ms median (${min.toFixed(0)}-${max.toFixed(0)} ms over ${RUNS} runs)`,
  );
});
