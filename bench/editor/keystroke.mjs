// Keystrokes painted in a task's notes on the real application, with a note of 5,000 words (about
// 35 KB), against the floor in MiniBrowser of the same WebKitGTK: a bare contenteditable holding
// the same paragraphs for the rendered editor, a bare textarea holding the same Markdown for
// source mode (and once more with that textarea as wide as the source field, whose width decides
// how many lines the web view lays out on every key). Keys travel as WebDriver key actions, 70 ms
// apart with a pause after every ten; each is timed from its keydown event's time to the edited
// text changing (an input event or a change under the edited element) and two animation frames
// later. The two sides type in alternate chunks. BENCH_KEYS keys per side and mode (default 100).
// Run through bench_editor_keystroke (or tests/e2e/run.sh BUILD this-script).
import { resolve } from 'node:path';

import { benchVault } from '../common/fixture.mjs';
import { report } from '../common/report.mjs';
import { inPage, startApp, startFloor } from '../common/window.mjs';

const build = resolve(process.argv[2] ?? 'build');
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

// Alternate chunks; answers { app, floor } times.
async function alternate(app, appSelector, floor, floorSelector) {
  await inPage(app, RECORDER, appSelector);
  await inPage(floor, RECORDER, floorSelector);
  const times = { app: [], floor: [] };
  for (let typed = 0; typed < KEYS; typed += CHUNK) {
    for (const [side, session, selector] of [
      ['app', app, appSelector],
      ['floor', floor, floorSelector],
    ]) {
      if (!(await inPage(session, FOCUS_END, selector)))
        throw new Error(`could not focus ${side}'s ${selector}`);
      await typeChunk(session, typed);
      times[side].push(...(await collect(session)));
    }
  }
  return times;
}

const FLOOR_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>floor</title>
<style>
  html, body { margin: 0; height: 100%; font: 14px sans-serif; }
  #rich, #source { box-sizing: border-box; width: 100%; height: 100%; overflow: auto; padding: 16px; border: 0; outline: none; }
  #source { display: none; resize: none; font-family: ui-monospace, monospace; font-size: 13px; line-height: 1.6; }
</style></head>
<body><div id="rich" contenteditable="true"></div><textarea id="source" spellcheck="false"></textarea></body></html>`;

const app = await startApp(build, vault);
const floor = await startFloor(FLOOR_PAGE);
try {
  await floor.execute(
    `const rich = document.getElementById('rich');
     rich.replaceChildren(...arguments[0].map((text) => { const p = document.createElement('p'); p.textContent = text; return p; }));
     document.getElementById('source').value = arguments[1];`,
    paragraphs,
    note,
  );
  // The long note in the detail panel, its rendered editor loaded.
  await app.click(
    await app.waitFor(
      `return [...document.querySelectorAll('[data-slot=sidebar-nav]')].find((b) => b.textContent === 'Inbox') ?? null;`,
      'Inbox',
    ),
  );
  await app.click(
    await app.waitFor(
      `return [...document.querySelectorAll('[data-slot=task-list] [data-task-id]')].find((row) => row.textContent.includes('Long note')) ?? null;`,
      'the row of the long note',
    ),
  );
  const editor = '[data-slot=task-detail-panel] .ProseMirror';
  await app.waitFor(
    `return document.querySelector(arguments[0])?.textContent.includes(arguments[1]);`,
    'the rendered note',
    { args: [editor, paragraphs.at(-1).slice(0, 40)], timeoutMs: 30000 },
  );
  const rendered = await alternate(app, editor, floor, '#rich');
  const over = rendered.app.filter((t) => t > 16).length;
  report('keystroke painted, rendered editor, 5,000-word note', rendered.app, rendered.floor, {
    floorName: 'bare contenteditable, same paragraphs',
    note: `${((over / rendered.app.length) * 100).toFixed(0)} % of keys over 16 ms (floor ${(
      (rendered.floor.filter((t) => t > 16).length / rendered.floor.length) *
      100
    ).toFixed(0)} %)`,
  });

  await app.click({ role: 'button', name: 'Source mode' });
  const source = '[data-slot=task-detail-panel] textarea:not([aria-label])';
  await app.waitFor(
    'return document.querySelector(arguments[0])?.value.length > 30000;',
    'the source text',
    {
      args: [source],
    },
  );
  await floor.execute(
    `document.getElementById('rich').style.display = 'none'; document.getElementById('source').style.display = 'block';`,
  );
  const sourceTimes = await alternate(app, source, floor, '#source');
  report(
    `keystroke painted, source mode, same note (${(note.length / 1000).toFixed(0)} KB)`,
    sourceTimes.app,
    sourceTimes.floor,
    {
      floorName: 'bare textarea, same text',
    },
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
  const narrowTimes = await alternate(app, source, floor, '#source');
  report(
    `keystroke painted, source mode, same note, floor as wide as the field (${Math.round(width)} px)`,
    narrowTimes.app,
    narrowTimes.floor,
    {
      floorName: 'bare textarea, same text and width',
    },
  );
} finally {
  await app.close();
  await floor.close();
}
