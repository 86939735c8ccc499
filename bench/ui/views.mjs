// The window's views on the real application against the floor (MiniBrowser of the same
// WebKitGTK showing each view's texts as plain <div> rows at the same viewport), alternated
// switch by switch in one run. A view is shown when the view region's text is what it was when
// the view had settled in a first visit; each time runs from the click event's time to that and
// two animation frames later.
//   - first render of Inbox, Today, a project's board, Calendar (month) and This Week, each from
//     the same small view, BENCH_ROUNDS rounds (default 20) after one warm-up round;
//   - every sidebar entry in turn, BENCH_SWITCHES switches (default 99).
// The vault: bench/common/fixture.mjs (2,000 tasks, 50 projects, 8 areas). Run through
// bench_ui_views (or tests/e2e/run.sh BUILD this-script).
import { resolve } from 'node:path';

import { benchVault } from '../common/fixture.mjs';
import { report, stats } from '../common/report.mjs';
import { FLOOR_PAGE, floorSwitch, setFloorViews, startApp, startFloor } from '../common/window.mjs';
import {
  FLOOR,
  appPrepare,
  appShow,
  discover,
  find,
  firstRenders,
  smallest,
} from './app-views.mjs';

const build = resolve(process.argv[2] ?? 'build');
const SWITCHES = Number(process.env.BENCH_SWITCHES ?? 99);

async function mainVault(floor) {
  const app = await startApp(build, benchVault());
  try {
    await appPrepare(app);
    let views = await discover(app, floor);
    const counts = views.reduce((acc, v) => ({ ...acc, [v.kind]: (acc[v.kind] ?? 0) + 1 }), {});
    console.log(
      `${views.length} sidebar entries (${Object.entries(counts)
        .map(([k, n]) => `${n} ${k}`)
        .join(', ')})`,
    );

    // Every entry in turn, as a user walks down the sidebar.
    const switches = { app: [], floor: [], byKind: {} };
    for (let k = 0; k < SWITCHES + 1; k++) {
      const i = k % views.length;
      const a = await appShow(app, i);
      const f = await floorSwitch(floor, i);
      if (k === 0) continue; // the first lands from wherever discovery left the window
      switches.app.push(a);
      switches.floor.push(f);
      (switches.byKind[views[i].kind] ??= []).push(a);
    }
    const kinds = Object.entries(switches.byKind)
      .map(([kind, values]) => `${kind} ${stats(values).median.toFixed(0)}`)
      .join(', ');
    report(
      `view switch, all ${views.length} sidebar entries in turn (${SWITCHES} switches)`,
      switches.app,
      switches.floor,
      {
        floorName: FLOOR,
        note: `medians by kind (ms): ${kinds}`,
      },
    );

    // The busiest project shows its board from now on (the mode is kept per kind of view).
    const project = views
      .map((view, i) => ({ view, i }))
      .filter(({ view }) => view.kind === 'project')
      .sort((a, b) => b.view.rows - a.view.rows)[0].i;
    await appShow(app, project);
    await app.click({ role: 'button', name: 'Kanban view' });
    views = await discover(app, floor, [project]).then((board) =>
      views.map((view, i) => (i === project ? board[i] : view)),
    );
    await app.execute(
      'window.__expected = arguments[0];',
      views.map((view) => view.text),
    );
    await setFloorViews(
      floor,
      views.map((view) => view.lines),
    );

    const targets = [
      ['Inbox', find(views, 'Inbox', 'nav')],
      ['Today', find(views, 'Today', 'nav')],
      [`a project's board (${views[project].name}, ${views[project].cards} cards drawn)`, project],
      ['Calendar month', find(views, 'Calendar', 'nav')],
    ];
    const week = find(views, 'This Week', 'nav');
    // Not a project: the projects show boards now.
    const from = smallest(views, [...targets.map(([, i]) => i), week], ['area', 'no-area']);
    console.log(`first renders start from ${views[from].name} (${views[from].nodes} elements)`);
    const times = await firstRenders(app, floor, from, [...targets.map(([, i]) => i), week]);
    for (const [label, i] of targets) {
      report(`first render: ${label}`, times[i].app, times[i].floor, {
        floorName: FLOOR,
        note: `${views[i].nodes} elements, ${views[i].lines.length} text rows`,
      });
    }
    report(
      `first render: This Week grid (${views[week].cards} cards)`,
      times[week].app,
      times[week].floor,
      {
        floorName: FLOOR,
        note: `${views[week].nodes} elements, ${views[week].lines.length} text rows`,
      },
    );
  } finally {
    await app.close();
  }
}

const floor = await startFloor(FLOOR_PAGE);
try {
  await mainVault(floor);
} finally {
  await floor.close();
}
