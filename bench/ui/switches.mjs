// Every sidebar entry in turn on the real application against the floor (MiniBrowser of the same
// WebKitGTK showing each view's texts as plain <div> rows at the same viewport), alternated
// switch by switch: BENCH_SWITCHES switches (default 99), each timed from the click event's time
// to the view region's text being what it was when the view had settled in a first visit, and two
// animation frames later. The vault: bench/common/fixture.mjs (2,000 tasks, 50 projects, 8
// areas). Run through bench_ui_switches (or tests/e2e/run.sh BUILD this-script).
import { resolve } from 'node:path';

import { benchVault } from '../common/fixture.mjs';
import { overBudget, report, stats } from '../common/report.mjs';
import { FLOOR_PAGE, floorSwitch, startApp, startFloor } from '../common/window.mjs';
import { FLOOR, appPrepare, appShow, discover } from './app-views.mjs';

const build = resolve(process.argv[2] ?? 'build');
const SWITCHES = Number(process.env.BENCH_SWITCHES ?? 99);

const floor = await startFloor(FLOOR_PAGE);
const app = await startApp(build, benchVault());
try {
  await appPrepare(app);
  const views = await discover(app, floor);
  const counts = views.reduce((acc, v) => ({ ...acc, [v.kind]: (acc[v.kind] ?? 0) + 1 }), {});
  console.log(
    `${views.length} sidebar entries (${Object.entries(counts)
      .map(([k, n]) => `${n} ${k}`)
      .join(', ')})`,
  );
  // Every entry in turn, as a user walks down the sidebar.
  const switches = { app: [], floor: [], byKind: {}, each: [] };
  for (let k = 0; k < SWITCHES + 1 && !overBudget(k - 1, 20); k++) {
    const i = k % views.length;
    const a = await appShow(app, i);
    const f = await floorSwitch(floor, i);
    if (k === 0) continue; // the first lands from wherever discovery left the window
    switches.app.push(a);
    switches.floor.push(f);
    (switches.byKind[views[i].kind] ??= []).push(a);
    switches.each.push({ a, f, prev: views[(k - 1) % views.length].name, view: views[i] });
  }
  // Which switches make the top of the distribution, to know where to look.
  console.log('slowest switches (ms app / floor, from -> to, elements and rows of the target):');
  for (const { a, f, prev, view } of [...switches.each].sort((x, y) => y.a - x.a).slice(0, 12))
    console.log(
      `  ${a.toFixed(0)} / ${f.toFixed(0)}  ${prev} -> ${view.name} (${view.kind}, ${view.nodes} elements, ${view.rows} rows)`,
    );
  const kinds = Object.entries(switches.byKind)
    .map(([kind, values]) => `${kind} ${stats(values).median.toFixed(0)}`)
    .join(', ');
  report(
    `view switch, all ${views.length} sidebar entries in turn (${switches.app.length} switches)`,
    switches.app,
    switches.floor,
    {
      floorName: FLOOR,
      note: `medians by kind (ms): ${kinds}`,
    },
  );
} finally {
  await app.close();
  await floor.close();
}
