// First renders of the window's views on the real application against the floor (MiniBrowser of
// the same WebKitGTK showing each view's texts as plain <div> rows at the same viewport),
// alternated render by render in one run: Inbox, Today, the busiest project's board and Calendar
// (month); or, with BENCH_VIEWS=week, This Week's grid. Each from the smallest area's view,
// BENCH_ROUNDS rounds (default 20)
// after one warm-up round. A view is shown when the view region's text is what it was when the
// view had settled in a first visit; each time runs from the click event's time to that and two
// animation frames later. The vault: bench/common/fixture.mjs (2,000 tasks, 50 projects, 8
// areas). BENCH_BASELINE names another build of the application (its folder, or its
// quorla-desktop executable): it renders the same views in turn with this one and the floor,
// and its rows follow this build's, with one row of this build against it. Run through
// bench_ui_views and bench_ui_week (or tests/e2e/run.sh BUILD this-script).
import { statSync } from 'node:fs';
import { dirname, resolve } from 'node:path';

import { benchVault } from '../common/fixture.mjs';
import { report } from '../common/report.mjs';
import { FLOOR_PAGE, inPage, startApp, startFloor } from '../common/window.mjs';
import { FLOOR, appPrepare, discover, firstRenders, smallest } from './app-views.mjs';

const build = resolve(process.argv[2] ?? 'build');
const vault = benchVault();
const WEEK = process.env.BENCH_VIEWS === 'week';
const baselineBuild = (() => {
  const named = process.env.BENCH_BASELINE;
  if (!named) return null;
  const path = resolve(named);
  return statSync(path).isDirectory() ? path : dirname(path);
})();

// The title of the project with the most tasks.
function busiestProject() {
  const counts = new Map();
  for (const text of Object.values(vault.tasks)) {
    for (const [, title] of text.matchAll(/\[\[(Project [^\]]+)\]\]/g))
      counts.set(title, (counts.get(title) ?? 0) + 1);
  }
  return [...counts].sort((a, b) => b[1] - a[1])[0][0];
}

const floor = await startFloor(FLOOR_PAGE);
const app = await startApp(build, vault);
const baseline = baselineBuild ? await startApp(baselineBuild, vault) : null;
try {
  await appPrepare(app);
  if (baseline) await appPrepare(baseline);
  const entries = await app.execute(
    `return window.__app.entries().map((e) => ({ name: e.textContent.trim(), kind: e.getAttribute('data-slot').replace('sidebar-', '') }));`,
  );
  const index = (name, kind) => {
    const i = entries.findIndex((e) => e.name === name && e.kind === kind);
    if (i < 0) throw new Error(`no sidebar entry ${name}`);
    return i;
  };
  const areas = entries.flatMap((e, i) => (e.kind === 'area' ? [i] : []));
  const targets = [];
  if (WEEK) {
    targets.push(['This Week grid', index('This Week', 'nav')]);
  } else {
    // The project shows its board from now on (the mode is kept per kind of view).
    const project = index(busiestProject(), 'project');
    for (const session of [app, baseline].filter(Boolean)) {
      await inPage(session, 'return window.__app.visit(args[0]);', project);
      await session.click({ role: 'button', name: 'Kanban view' });
    }
    targets.push(
      ['Inbox', index('Inbox', 'nav')],
      ['Today', index('Today', 'nav')],
      [`a project's board`, project],
      ['Calendar month', index('Calendar', 'nav')],
    );
  }
  const views = await discover(app, floor, [...targets.map(([, i]) => i), ...areas]);
  if (baseline) await discover(baseline, null, [...targets.map(([, i]) => i), ...areas]);
  const from = smallest(views, [], ['area']);
  console.log(`first renders start from ${views[from].name} (${views[from].nodes} elements)`);
  const times = await firstRenders(
    app,
    floor,
    from,
    targets.map(([, i]) => i),
    baseline,
  );
  for (const [label, i] of targets) {
    const view = views[i];
    const drawn = view.cards ? `, ${view.cards} cards drawn` : '';
    report(`first render: ${label} (${view.name}${drawn})`, times[i].app, times[i].floor, {
      floorName: FLOOR,
      note: `${view.nodes} elements, ${view.lines.length} text rows`,
    });
    if (!baseline) continue;
    report(`first render: ${label} (baseline build)`, times[i].baseline, times[i].floor, {
      floorName: FLOOR,
    });
    report(`first render: ${label}, against the baseline build`, times[i].app, times[i].baseline, {
      floorName: 'baseline build, same views',
    });
  }
} finally {
  await baseline?.close();
  await app.close();
  await floor.close();
}
