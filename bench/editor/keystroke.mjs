// Keystrokes painted in a task's notes on the real application, with a note of 5,000 words (about
// 35 KB), against the floor in MiniBrowser of the same WebKitGTK: a bare contenteditable holding
// the same paragraphs for the rendered editor, a bare textarea holding the same Markdown for
// source mode (and once more with that textarea as wide as the source field, whose width decides
// how many lines the web view lays out on every key). Keys travel as WebDriver key actions, 70 ms
// apart with a pause after every ten; each is timed from its keydown event's time to the edited
// text changing (an input event or a change under the edited element) and two animation frames
// later. The sides type in alternate chunks. BENCH_KEYS keys per side and mode (default 100).
// BENCH_BASELINE names another build of the application (its folder, or its quorla-desktop
// executable: the pages are embedded in it): it runs beside this one, typing in turn with it and
// the floor, and its rows follow this build's, with one row of this build against it.
// Run through bench_editor_keystroke (or tests/e2e/run.sh BUILD this-script).
import { statSync } from 'node:fs';
import { dirname, resolve } from 'node:path';

import { benchVault } from '../common/fixture.mjs';
import { report } from '../common/report.mjs';
import { inPage, startApp, startFloor } from '../common/window.mjs';

const build = resolve(process.argv[2] ?? 'build');
const baselineBuild = (() => {
  const named = process.env.BENCH_BASELINE;
  if (!named) return null;
  const path = resolve(named);
  return statSync(path).isDirectory() ? path : dirname(path);
})();
const KEYS = Number(process.env.BENCH_KEYS ?? 100);
const CHUNK = 20;
const TEXT = 'the quick brown fox jumps over the lazy dog and types on ';

const vault = benchVault({ longNote: 5000 });
const note = vault.tasks['long-note.md'].split('\n---\n').slice(1).join('\n---\n');
const paragraphs = note
  .split('\n\n')
  .map((p) => p.trim())
  .filter(Boolean);

// In either page: times every key typed into the element `target()` finds.
const RECORDER = `
const [selector] = args;
const old = window.__recorder;
if (old) {
  window.removeEventListener('keydown', old.down, true);
  document.removeEventListener('input', old.seen, true);
  old.observer.disconnect();
}
window.__keys = [];
let pending = null;
const seen = () => {
  if (!pending) return;
  const key = pending;
  pending = null;
  window.__bench.frame().then(window.__bench.frame).then(() => window.__keys.push(performance.now() - key.start));
};
const down = (event) => {
  if (event.key.length === 1) pending = { start: event.timeStamp };
};
const observer = new MutationObserver(seen);
window.addEventListener('keydown', down, true);
document.addEventListener('input', seen, true);
observer.observe(document.querySelector(selector), { childList: true, subtree: true, characterData: true });
window.__recorder = { down, seen, observer };
return true;`;

// Focuses the element, caret at its end.
const FOCUS_END = `
const el = document.querySelector(args[0]);
el.focus();
if (el instanceof HTMLTextAreaElement) {
  el.selectionStart = el.selectionEnd = el.value.length;
} else {
  const range = document.createRange();
  range.selectNodeContents(el);
  range.collapse(false);
  const selection = getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}
await window.__bench.frame();
return document.activeElement === el || el.contains(document.activeElement);`;

async function typeChunk(session, from) {
  const actions = [];
  for (let k = 0; k < CHUNK; k++) {
    const value = TEXT[(from + k) % TEXT.length];
    actions.push(
      { type: 'keyDown', value },
      { type: 'keyUp', value },
      { type: 'pause', duration: 70 },
    );
    if (k % 10 === 9) actions.push({ type: 'pause', duration: 500 });
  }
  await session.command('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions }],
  });
  await session.command('DELETE', '/actions');
}

async function collect(session) {
  // The last key's two frames.
  return inPage(session, 'await window.__bench.settle(300); return window.__keys.splice(0);');
}

// One chunk's times. WebKitWebDriver now and then fails a long key action with an empty
// "unknown error": that chunk's times are dropped and it is typed once more.
async function typeAndCollect(name, session, selector, typed) {
  for (let attempt = 1; ; attempt++) {
    if (!(await inPage(session, FOCUS_END, selector)))
      throw new Error(`could not focus ${name}'s ${selector}`);
    try {
      await typeChunk(session, typed);
      return await collect(session);
    } catch (error) {
      if (attempt >= 3) throw error;
      console.error(`${name}: typing failed (${error.message.trim()}); typing the chunk again`);
      await session.command('DELETE', '/actions').catch(() => {});
      await collect(session).catch(() => []);
    }
  }
}

// Alternate chunks between `sides` ([name, session, selector] each); answers the times by name.
async function alternate(sides) {
  for (const [, session, selector] of sides) await inPage(session, RECORDER, selector);
  const times = Object.fromEntries(sides.map(([name]) => [name, []]));
  for (let typed = 0; typed < KEYS; typed += CHUNK) {
    for (const [name, session, selector] of sides) {
      times[name].push(...(await typeAndCollect(name, session, selector, typed)));
    }
  }
  return times;
}

// The application's sides: this build, and the baseline build when one is named.
const apps = (selector) => [
  ['app', app, selector],
  ...(baseline ? [['baseline', baseline, selector]] : []),
];

// Reports this build's times against the floor, then the baseline's, then this build against
// the baseline.
function reportSides(name, times, floorName, note = () => '') {
  report(name, times.app, times.floor, { floorName, note: note(times.app, times.floor) });
  if (!times.baseline) return;
  report(`${name} (baseline build)`, times.baseline, times.floor, {
    floorName,
    note: note(times.baseline, times.floor),
  });
  report(`${name}, against the baseline build`, times.app, times.baseline, {
    floorName: 'baseline build, same keys',
  });
}

const FLOOR_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>floor</title>
<style>
  html, body { margin: 0; height: 100%; font: 14px sans-serif; }
  #rich, #source { box-sizing: border-box; width: 100%; height: 100%; overflow: auto; padding: 16px; border: 0; outline: none; }
  #source { display: none; resize: none; font-family: ui-monospace, monospace; font-size: 13px; line-height: 1.6; }
</style></head>
<body><div id="rich" contenteditable="true"></div><textarea id="source" spellcheck="false"></textarea></body></html>`;

// The long note in the detail panel of `session`, its rendered editor loaded.
async function openLongNote(session, editor) {
  await session.click(
    await session.waitFor(
      `return [...document.querySelectorAll('[data-slot=sidebar-nav]')].find((b) => b.textContent === 'Inbox') ?? null;`,
      'Inbox',
    ),
  );
  await session.click(
    await session.waitFor(
      `return [...document.querySelectorAll('[data-slot=task-list] [data-task-id]')].find((row) => row.textContent.includes('Long note')) ?? null;`,
      'the row of the long note',
    ),
  );
  await session.waitFor(
    `return document.querySelector(arguments[0])?.textContent.includes(arguments[1]);`,
    'the rendered note',
    { args: [editor, paragraphs.at(-1).slice(0, 40)], timeoutMs: 30000 },
  );
}

async function toSourceMode(session, source) {
  await session.click({ role: 'button', name: 'Source mode' });
  await session.waitFor(
    'return document.querySelector(arguments[0])?.value.length > 30000;',
    'the source text',
    { args: [source] },
  );
}

const app = await startApp(build, vault);
const baseline = baselineBuild ? await startApp(baselineBuild, vault) : null;
const floor = await startFloor(FLOOR_PAGE);
try {
  await floor.execute(
    `const rich = document.getElementById('rich');
     rich.replaceChildren(...arguments[0].map((text) => { const p = document.createElement('p'); p.textContent = text; return p; }));
     document.getElementById('source').value = arguments[1];`,
    paragraphs,
    note,
  );
  const editor = '[data-slot=task-detail-panel] .ProseMirror';
  for (const [, session] of apps(editor)) await openLongNote(session, editor);
  const rendered = await alternate([...apps(editor), ['floor', floor, '#rich']]);
  const overShare = (times) =>
    `${((times.filter((t) => t > 16).length / times.length) * 100).toFixed(0)} %`;
  reportSides(
    'keystroke painted, rendered editor, 5,000-word note',
    rendered,
    'bare contenteditable, same paragraphs',
    (times, floorTimes) =>
      `${overShare(times)} of keys over 16 ms (floor ${overShare(floorTimes)})`,
  );

  const source = '[data-slot=task-detail-panel] textarea:not([aria-label])';
  for (const [, session] of apps(source)) await toSourceMode(session, source);
  await floor.execute(
    `document.getElementById('rich').style.display = 'none'; document.getElementById('source').style.display = 'block';`,
  );
  const sourceTimes = await alternate([...apps(source), ['floor', floor, '#source']]);
  reportSides(
    `keystroke painted, source mode, same note (${(note.length / 1000).toFixed(0)} KB)`,
    sourceTimes,
    'bare textarea, same text',
  );

  // The same again with the floor's field as wide as the editor's: a narrow field wraps the
  // note into several times as many lines, which the web view lays out again on every key.
  const width = await app.execute(
    'return document.querySelector(arguments[0]).getBoundingClientRect().width;',
    source,
  );
  await floor.execute(
    `document.getElementById('source').style.width = arguments[0] + 'px';`,
    width,
  );
  const narrowTimes = await alternate([...apps(source), ['floor', floor, '#source']]);
  reportSides(
    `keystroke painted, source mode, same note, floor as wide as the field (${Math.round(width)} px)`,
    narrowTimes,
    'bare textarea, same text and width',
  );
} finally {
  await app.close();
  await baseline?.close();
  await floor.close();
}
