// The Inbox's list with 2,000 tasks on the real application: the time from the click on
// "Inbox" to the painted list, and the longest frame while the list is scrolled from top to
// bottom. Run through bench_ui_task_list_render (or tests/e2e/run.sh BUILD this-script).
import { resolve } from 'node:path';

import { frontMatter } from '../../tests/e2e/vault.mjs';
import { runInPage, withApp } from './page.mjs';

const TASKS = Number(process.env.BENCH_TASKS ?? 2000);
const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const build = resolve(process.argv[2] ?? 'build');

const tasks = {};
for (let i = 0; i < TASKS; i++) {
  const fields = {
    title: `Inbox task number ${i} with a title of ordinary length`,
    status: 'inbox',
  };
  if (i % 7 === 0) fields.scheduled = '2030-01-15';
  if (i % 11 === 0) fields.due = '2020-02-01';
  tasks[`task-${String(i).padStart(4, '0')}.md`] = frontMatter(fields);
}

await withApp(build, { tasks }, async (session) => {
  const result = await runInPage(session, `
    const count = ${TASKS};
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    const button = (name) => [...document.querySelectorAll('[data-slot=sidebar-nav]')]
      .find((b) => b.textContent === name);
    // A long list renders only the rows in view: it is shown once its first row says how many
    // rows the list has.
    const rows = () => Number(document.querySelector('[data-slot=task-list] [aria-posinset="1"]')
      ?.getAttribute('aria-setsize') ?? 0);
    const until = async (test) => { while (!test()) await frame(); };
    const renders = [];
    for (let run = 0; run < ${RUNS + 1}; run++) {
      // Today lists the overdue tasks too, so it is told from the Inbox by its row count.
      button('Today').click();
      await until(() => rows() !== count);
      await frame(); await frame();
      const start = performance.now();
      button('Inbox').click();
      await until(() => rows() === count);
      await frame(); await frame();
      if (run > 0) renders.push(performance.now() - start);  // the first run warms up
    }
    renders.sort((a, b) => a - b);

    const body = document.querySelector('[data-slot=view-body]');
    const frames = [];
    await frame();
    let last = performance.now();
    while (body.scrollTop + body.clientHeight < body.scrollHeight - 1) {
      body.scrollTop += 300;
      await frame();
      const now = performance.now();
      frames.push(now - last);
      last = now;
    }
    frames.sort((a, b) => a - b);
    return {
      median: renders[renders.length >> 1], min: renders[0], max: renders.at(-1),
      frameMedian: frames[frames.length >> 1], frame95: frames[Math.floor(frames.length * 0.95)],
      longest: frames.at(-1), frames: frames.length,
    };`);
  const { median, min, max, frameMedian, frame95, longest, frames } = result;
  console.log(
    `task list of ${TASKS}: first render ${median.toFixed(0)} ms median (${min.toFixed(0)}-${max.toFixed(0)} ms over ${RUNS} runs); ` +
      `scrolling ${frames} frames of 300 px: median ${frameMedian.toFixed(0)} ms, 95th percentile ` +
      `${frame95.toFixed(0)} ms, longest ${longest.toFixed(0)} ms`,
  );
});
