// The Inbox's list with 2,000 tasks on the real application scrolled from top to bottom, 300 px
// a frame: the frame times (its first render against the floor is in views.mjs). No floor: the
// frame period is the least a frame takes. Run through bench_ui_task_list_render (or
// tests/e2e/run.sh BUILD this-script).
import { resolve } from 'node:path';

import { frontMatter } from '../../tests/e2e/vault.mjs';
import { report } from '../common/report.mjs';
import { runInPage, withApp } from './page.mjs';

const TASKS = Number(process.env.BENCH_TASKS ?? 2000);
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
  const result = await runInPage(
    session,
    `
    const count = ${TASKS};
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    const button = (name) => [...document.querySelectorAll('[data-slot=sidebar-nav]')]
      .find((b) => b.textContent === name);
    // A long list renders only the rows in view: it is shown once its first row says how many
    // rows the list has.
    const rows = () => Number(document.querySelector('[data-slot=task-list] [aria-posinset="1"]')
      ?.getAttribute('aria-setsize') ?? 0);
    const until = async (test) => { while (!test()) await frame(); };
    button('Inbox').click();
    await until(() => rows() === count);
    await frame(); await frame();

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
    return frames;`,
  );
  report(`Inbox of ${TASKS} tasks scrolled 300 px a frame`, result, null, {
    note: `${result.length} frames`,
  });
});
