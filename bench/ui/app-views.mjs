// What the view benchmarks share: in the application's page, the sidebar's entries and what
// each view shows once settled (a first visit), and the timed switches to them, alternated with
// the same switches on the floor page (bench/common/window.mjs).
import { overBudget } from '../common/report.mjs';
import { floorSwitch, inPage, setFloorViews } from '../common/window.mjs';

export const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 20);
export const FLOOR = 'plain rows in MiniBrowser';

// In the application's page: the sidebar's entries in order, and what each view region shows.
const APP_HELPERS = `
window.__app = {
  entries: () => [...document.querySelectorAll(
    '[data-slot=sidebar-nav], [data-slot=sidebar-area], [data-slot=sidebar-project], [data-slot=sidebar-no-area]')],
  region: () => document.querySelector('[data-slot=view-router]'),
  // Visits entry i and answers what its view shows once settled.
  async visit(i) {
    const entry = window.__app.entries()[i];
    entry.click();
    await window.__bench.settle(400);
    const region = window.__app.region();
    return {
      name: entry.textContent.trim(),
      kind: entry.getAttribute('data-slot').replace('sidebar-', ''),
      text: region.textContent,
      lines: region.innerText.split('\\n').map((line) => line.trim()).filter(Boolean),
      nodes: region.querySelectorAll('*').length,
      cards: region.querySelectorAll('[data-slot=calendar-card], [data-slot=board-card]').length,
      rows: region.querySelectorAll('[data-task-id]').length,
    };
  },
  // ms to show entry i, whose settled text is window.__expected[i].
  async show(i) {
    const expected = window.__expected[i];
    try {
      return await window.__bench.timeClick(window.__app.entries()[i], () => window.__app.region()?.textContent === expected);
    } catch (error) {
      const now = window.__app.region()?.textContent ?? '';
      let at = 0;
      while (at < now.length && now[at] === expected[at]) at++;
      throw new Error(error.message + ' in ' + window.__app.entries()[i].textContent + ': from character ' + at +
        ' it shows ' + JSON.stringify(now.slice(Math.max(0, at - 40), at + 80)) + ' instead of ' + JSON.stringify(expected.slice(Math.max(0, at - 40), at + 80)));
    }
  },
};`;

// Installs the helpers once the sidebar lists the vault's areas and projects: until the tasks
// have loaded it shows its fixed views alone, and a benchmark that read its entries then would
// time those four only.
export async function appPrepare(app) {
  await app.waitFor(
    'return document.querySelector("[data-slot=sidebar-area], [data-slot=sidebar-project]") !== null;',
    "the sidebar's areas and projects",
    60000,
  );
  await app.execute(APP_HELPERS);
  await inPage(app, 'await window.__bench.settle(300);');
}

// Visits every entry (or those of `only`) once: answers their views and gives both pages what
// they need to time them (the floor none when null: another build's app on the same vault).
export async function discover(app, floor, only = undefined) {
  const count = await app.execute('return window.__app.entries().length;');
  const views = [];
  for (let i = 0; i < count; i++) {
    views.push(
      only === undefined || only.includes(i)
        ? await inPage(app, 'return window.__app.visit(args[0]);', i)
        : null,
    );
  }
  await app.execute(
    'window.__expected = arguments[0];',
    views.map((view) => view?.text ?? null),
  );
  if (floor)
    await setFloorViews(
      floor,
      views.map((view) => view?.lines ?? []),
    );
  return views;
}

export const appShow = (app, i) => inPage(app, 'return window.__app.show(args[0]);', i);

// First render of each target from `from`, alternated app / floor (and the baseline build's app
// when given, its sidebar the same), ROUNDS rounds after one warm-up (fewer past the time
// budget). Answers { target: { app: [...], floor: [...], baseline: [...] } }.
export async function firstRenders(app, floor, from, targets, baseline = null) {
  const times = Object.fromEntries(
    targets.map((t) => [t, { app: [], floor: [], ...(baseline && { baseline: [] }) }]),
  );
  for (let round = 0; round <= ROUNDS && !overBudget(round - 1); round++) {
    for (const target of targets) {
      await appShow(app, from);
      const a = await appShow(app, target);
      await floorSwitch(floor, from);
      const f = await floorSwitch(floor, target);
      let b;
      if (baseline) {
        await appShow(baseline, from);
        b = await appShow(baseline, target);
      }
      if (round > 0) {
        times[target].app.push(a);
        times[target].floor.push(f);
        if (baseline) times[target].baseline.push(b);
      }
    }
  }
  return times;
}

// The smallest view of `kinds` that is none of `targets`: where each first render starts from.
export function smallest(views, targets, kinds) {
  let best = -1;
  views.forEach((view, i) => {
    if (
      view &&
      kinds.includes(view.kind) &&
      !targets.includes(i) &&
      (best < 0 || view.nodes < views[best].nodes)
    )
      best = i;
  });
  if (best < 0) throw new Error('no view to start the first renders from');
  return best;
}
