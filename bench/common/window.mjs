// What the window benchmarks share: the application started on a vault in a scratch home, the
// floor (MiniBrowser of the same WebKitGTK, showing a file URL) started beside it at the same
// viewport, and the timing helpers both pages get, so that the two sides are measured the same
// way: from the click event's time to the expected content present (a MutationObserver) and two
// animation frames later.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Session, request, sleep, startSession, startWebDriver } from '../../tests/e2e/lib.mjs';

// Longer than the driver's usual 30 s: some measurements run many rounds in one script.
const LIMIT_MS = 600000;
export const VIEWPORT = { width: 1280, height: 800 };
const MINI_BROWSER =
  process.env.BENCH_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Installed in both pages: window.__bench.
const HELPERS = `
if (!window.__bench) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  // Resolves once present() holds, checked after every DOM change and every frame; rejects
  // after limitMs.
  const until = (present, limitMs = 20000) => new Promise((resolve, reject) => {
    if (present()) return resolve();
    let done = false;
    const end = performance.now() + limitMs;
    const finish = () => { if (!done && present()) { done = true; observer.disconnect(); resolve(); } };
    const observer = new MutationObserver(finish);
    observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
    const poll = () => {
      if (done) return;
      finish();
      if (done) return;
      if (performance.now() > end) {
        done = true;
        observer.disconnect();
        reject(new Error('the expected content did not appear within ' + limitMs + ' ms'));
      } else requestAnimationFrame(poll);
    };
    requestAnimationFrame(poll);
  });
  window.__bench = {
    frame,
    until,
    // Clicks el; answers the ms from the click event's time to present() and two frames later.
    async timeClick(el, present) {
      const before = performance.now();
      let start = before;
      const mark = (event) => { if (event.timeStamp >= before - 5) start = Math.min(start, event.timeStamp); };
      window.addEventListener('click', mark, { capture: true, once: true });
      el.click();
      await until(present);
      await frame();
      await frame();
      return performance.now() - start;
    },
    // Resolves once nothing in the document changed for quietMs (and two frames passed).
    async settle(quietMs = 300, limitMs = 20000) {
      let last = performance.now();
      const observer = new MutationObserver(() => { last = performance.now(); });
      observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true, attributes: true });
      const end = performance.now() + limitMs;
      await frame();
      await frame();
      while (performance.now() - last < quietMs && performance.now() < end) await frame();
      observer.disconnect();
    },
  };
}`;

// Runs `body` (the inside of an async function, with `args`) in the session's page; answers
// what it returns, throwing what it threw.
export async function inPage(session, body, ...args) {
  const result = await session.command(
    'POST',
    '/execute/async',
    {
      script: `const done = arguments[arguments.length - 1];
        const args = Array.from(arguments).slice(0, -1);
        (async () => { ${body} })().then((value) => done({ value }), (error) => done({ thrown: error instanceof Error ? error.message + ' at ' + error.stack : String(error) }));`,
      args,
    },
    LIMIT_MS,
  );
  if (result.thrown !== undefined) throw new Error(result.thrown);
  return result.value;
}

async function prepare(session) {
  await session.command('POST', '/timeouts', { script: LIMIT_MS });
  await session.execute(HELPERS);
}

// Sizes the session's window so that its page's viewport is VIEWPORT.
async function fitViewport(session) {
  for (let attempt = 0; attempt < 3; attempt++) {
    const inner = await session.execute('return { width: innerWidth, height: innerHeight };');
    if (inner.width === VIEWPORT.width && inner.height === VIEWPORT.height) return;
    const rect = await session.command('GET', '/window/rect');
    await session.command('POST', '/window/rect', {
      width: rect.width + VIEWPORT.width - inner.width,
      height: rect.height + VIEWPORT.height - inner.height,
    });
    await sleep(300);
  }
}

// Starts the application on `vault` (files as writeVault takes them) and waits for its sidebar;
// answers the session. Close it with session.close().
export async function startApp(build, vault, options = {}) {
  const home = mkdtempSync(join(tmpdir(), 'quorla-bench-'));
  const session = await startSession(`${build}/quorla-desktop`, {}, { home, vault, ...options });
  const close = session.close.bind(session);
  session.close = async () => {
    await close();
    rmSync(home, { recursive: true, force: true });
  };
  try {
    await session.waitFor(
      'return document.querySelector("[data-slot=sidebar]") !== null;',
      'the main window',
      60000,
    );
    await session.waitFor(
      `return window.__QUORLA_IPC__ !== undefined && document.readyState === 'complete';`,
      'the page',
    );
    await fitViewport(session);
    await prepare(session);
    return session;
  } catch (error) {
    await session.close();
    throw error;
  }
}

// Starts the floor: MiniBrowser under its own WebKitWebDriver and scratch home, showing `html`
// from a file, at the application's viewport. Answers a Session (close() ends it).
export async function startFloor(html) {
  const home = mkdtempSync(join(tmpdir(), 'quorla-bench-floor-'));
  const page = join(home, 'floor.html');
  writeFileSync(page, html);
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
  };
  const { driver, base } = await startWebDriver(env);
  const created = await request(base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: {
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: MINI_BROWSER, args: ['--automation'] },
      },
    },
  }, 60000);
  // The session's close() stops the driver's process group and removes the scratch home.
  const session = new Session(base, created.sessionId, driver, MINI_BROWSER, home, env, false);
  try {
    await session.command('POST', '/url', { url: `file://${page}` });
    await fitViewport(session);
    await prepare(session);
    return session;
  } catch (error) {
    await session.close();
    throw error;
  }
}

// A floor page: a column of buttons, one per view, each replacing the view region's content by
// its texts as plain <div> rows (window.__floorViews, given by setFloorViews).
export const FLOOR_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>floor</title>
<style>
  html, body { margin: 0; height: 100%; font: 14px sans-serif; }
  body { display: flex; }
  #nav { width: 240px; overflow: auto; }
  #view { flex: 1; overflow: auto; padding: 16px; }
  #view div { padding: 2px 0; }
</style></head>
<body><div id="nav"></div><div id="view"></div></body></html>`;

// Gives the floor page its views: one array of text lines per view. Answers nothing.
export async function setFloorViews(floor, views) {
  await floor.execute(
    `window.__floorViews = arguments[0];
     const nav = document.getElementById('nav');
     const view = document.getElementById('view');
     nav.replaceChildren(...window.__floorViews.map((lines, i) => {
       const button = document.createElement('button');
       button.textContent = 'view ' + i;
       button.addEventListener('click', () => {
         view.replaceChildren(...lines.map((text) => {
           const row = document.createElement('div');
           row.textContent = text;
           return row;
         }));
       });
       return button;
     }));`,
    views,
  );
}

// On the floor page: ms to show view `i` (its rows present and painted).
export function floorSwitch(floor, i) {
  return inPage(
    floor,
    `const [i] = args;
     const expected = window.__floorViews[i].join('');
     const view = document.getElementById('view');
     return window.__bench.timeClick(document.getElementById('nav').children[i], () => view.textContent === expected);`,
    i,
  );
}
