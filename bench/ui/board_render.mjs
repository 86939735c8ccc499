// A project's status board with 2,000 tasks on the real application against the floor
// (MiniBrowser of the same WebKitGTK showing the board's texts as plain <div> rows at the same
// viewport), alternated: the time from the click on the project in the sidebar to the board's
// settled content present and two animation frames later, from the smallest other view,
// BENCH_ROUNDS rounds (default 20) after one warm-up. Run through bench_ui_board_render (or
// tests/e2e/run.sh BUILD this-script).
import { resolve } from 'node:path';

import { report } from '../common/report.mjs';
import { FLOOR_PAGE, inPage, startApp, startFloor } from '../common/window.mjs';
import { frontMatter } from '../../tests/e2e/vault.mjs';
import { FLOOR, appPrepare, discover, firstRenders, smallest } from './app-views.mjs';

const build = resolve(process.argv[2] ?? 'build');

// One project of 2,000 tasks over the board's columns.
function bigProjectVault(count = 2000) {
  const STATUSES = ['ready', 'in-progress', 'blocked', 'done', 'inbox'];
  const tasks = {};
  for (let i = 0; i < count; i++) {
    tasks[`task-${String(i).padStart(4, '0')}.md`] = frontMatter({
      title: `Board task number ${i} with a title of ordinary length`,
      status: STATUSES[i % STATUSES.length],
      projects: ['[[Launch]]'],
    });
  }
  return {
    tasks,
    projects: { 'launch.md': frontMatter({ title: 'Launch', status: 'in-progress' }) },
    areas: { 'home.md': frontMatter({ title: 'Home', status: 'active' }) },
  };
}

async function bigBoard(floor) {
  const app = await startApp(build, bigProjectVault());
  try {
    await appPrepare(app);
    const count = await app.execute('return window.__app.entries().length;');
    const names = await app.execute(
      'return window.__app.entries().map((e) => e.textContent.trim());',
    );
    const project = names.indexOf('Launch');
    await inPage(app, 'return window.__app.visit(args[0]);', project);
    await app.click({ role: 'button', name: 'Kanban view' });
    const views = await discover(app, floor, [...Array(count).keys()]);
    const from = smallest(views, [project], ['nav', 'area', 'no-area']);
    const times = await firstRenders(app, floor, from, [project]);
    report('board with 2,000 tasks in one project', times[project].app, times[project].floor, {
      floorName: FLOOR,
      note: `${views[project].cards} cards drawn, ${views[project].nodes} elements`,
    });
  } finally {
    await app.close();
  }
}

const floor = await startFloor(FLOOR_PAGE);
try {
  await bigBoard(floor);
} finally {
  await floor.close();
}
