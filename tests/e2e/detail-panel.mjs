// End-to-end tests of the task detail panel in the real window: a task chosen in the Inbox list is
// edited in the panel, and the files on disk change by exactly the edit, in the right task.
//   node detail-panel.mjs BUILD_DIR
// E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { chooseInInbox, TITLE_SHOWN } from './panel.mjs';
import { parseFrontMatter, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;
const shots = process.env.E2E_SHOTS;

// Front matter in the writer's own form, with keys the application does not know, so that a
// rewrite that kept them would leave their bytes as they are.
const ALPHA = [
  '---',
  'title: Alpha',
  'status: inbox',
  "area: '[[Work]]'",
  'projects:',
  "- '[[Project Alpha]]'",
  'due: 2025-02-14',
  'created-at: 2025-01-10T09:00:00Z',
  'updated-at: 2025-01-10T09:00:00Z',
  'priority: 3',
  "reviewer: '[[Dana Ortiz]]'",
  'checklist:',
  '- first',
  '- second',
  "custom-note: 'kept: exactly'",
  '---',
  'Plan the [[Project Alpha]] launch #work',
  '',
  '- [ ] call the venue',
  '- [x] book the room',
  '',
  'See https://example.com/plan for details.',
].join('\n');

const BETA = [
  '---',
  'title: Beta',
  'status: inbox',
  'created-at: 2025-01-11T09:00:00Z',
  'updated-at: 2025-01-11T09:00:00Z',
  'estimate: 2h',
  '---',
  'Beta notes stay as they are.',
].join('\n');

// Front matter as a person or another tool writes it: CRLF line ends, comments, a flow list,
// quoted and block values, keys in their own order.
const GAMMA = [
  '---',
  '# written by hand',
  'title: "Gamma"',
  'tags: [home, "errands"]',
  'status: inbox   # to sort',
  'updated-at: 2025-01-12T09:00:00Z',
  'notes-for-me: |',
  '  two',
  '  lines',
  '',
  '# the end',
  '---',
  '',
  'Gamma notes.',
  '',
].join('\r\n');

const vault = {
  tasks: { 'alpha.md': ALPHA, 'beta.md': BETA, 'gamma.md': GAMMA },
  projects: { 'project-alpha.md': '---\ntitle: Project Alpha\nstatus: in-progress\n---\n' },
  areas: { 'work.md': '---\ntitle: Work\nstatus: active\n---\n' },
};

const invoke = (s, cmd, args = {}) =>
  s.run(`return await window.__QUORLA_IPC__.invoke(args[0], args[1]);`, cmd, args).then((r) => {
    if (r.thrown !== undefined) throw new Error(`${cmd}: ${JSON.stringify(r.thrown)}`);
    return r.value;
  });

const taskFile = (s, name) => join(s.vault.tasks, name);
const read = (s, name) => readFileSync(taskFile(s, name), 'utf8');

// Opens a task in the panel as the user does: its row in the Inbox list, clicked.
const choose = (s, title) => chooseInInbox(s, title, TITLE_SHOWN);

const titleField = (s) => s.find({ role: 'textbox', name: 'Task title' });

// The rendered body's editable element once its text is `text` (the editor loads on first use).
async function body(s, text) {
  await s.waitFor(
    'return document.querySelector("[data-slot=task-detail-panel] .ProseMirror")?.innerText.includes(arguments[0]);',
    `the body showing ${JSON.stringify(text)}`,
    { args: [text] },
  );
  return s.find({ css: '[data-slot=task-detail-panel] .ProseMirror' });
}

// Types at the end of the rendered body, as a user does: a click into it, Ctrl+End, the keys.
async function typeAtEnd(s, editor, text) {
  await s.click(editor);
  await s.press('Ctrl+End');
  await s.type(editor, text);
}

// Waits until the file's text satisfies `check`; answers the text.
const fileSettles = (s, name, check, what) =>
  waitUntil(() => {
    const text = read(s, name);
    return check(text) ? text : false;
  }, what);

// The front matter's lines of a file text.
const frontLines = (text) => text.split('\n---\n')[0].split('\n');

const tests = [];
const test = (name, body) => tests.push({ name, body });

test('editing the title and the notes changes the title and the body, nothing else', async (s) => {
  await choose(s, 'Alpha');
  await s.type(await titleField(s), ' launch');
  const titled = await fileSettles(
    s,
    'alpha.md',
    (text) => readEntityFile(taskFile(s, 'alpha.md')).fields.title === 'Alpha launch' && text,
    'the title in the file',
  );
  // Only the title and the update time changed in the front matter; the body is untouched.
  const before = frontLines(ALPHA);
  const after = frontLines(titled);
  assert.equal(after.length, before.length);
  for (const [index, line] of before.entries()) {
    if (line.startsWith('title:')) assert.equal(after[index], 'title: Alpha launch');
    else if (line.startsWith('updated-at:')) assert.match(after[index], /^updated-at: \S+$/);
    else assert.equal(after[index], line, `front-matter line ${index + 1}`);
  }
  assert.equal(titled.split('\n---\n')[1], ALPHA.split('\n---\n')[1]);

  const editor = await body(s, 'See https://example.com/plan');
  await typeAtEnd(s, editor, ' Bring snacks.');
  const edited = await fileSettles(
    s,
    'alpha.md',
    (text) => text.includes('Bring snacks.'),
    'the notes in the file',
  );
  // The body changed on its last line only: wiki links, tags, list markers and the bare
  // address are as they were, and so is every front-matter line.
  const expectedBody = ALPHA.split('\n---\n')[1].replace(
    'for details.',
    'for details. Bring snacks.',
  );
  assert.equal(edited.split('\n---\n')[1].replace(/\n$/, ''), expectedBody);
  assert.deepEqual(frontLines(edited), after);
  if (shots) await s.screenshot(join(shots, 'detail-panel-edited.png'));
});

test('switching tasks in the middle of typing writes nothing into the wrong task', async (s) => {
  await choose(s, 'Alpha');
  const editor = await body(s, 'See https://example.com/plan');
  await typeAtEnd(s, editor, ' half a sent');
  // The list is clicked while the last keys are still inside the editor's pause.
  await choose(s, 'Beta');
  const beta = await body(s, 'Beta notes stay');
  await typeAtEnd(s, beta, ' And more.');
  const alphaText = await fileSettles(
    s,
    'alpha.md',
    (text) => text.includes('half a sent'),
    'the first edit in Alpha',
  );
  const betaText = await fileSettles(
    s,
    'beta.md',
    (text) => text.includes('And more.'),
    'the second edit in Beta',
  );
  assert.ok(!alphaText.includes('And more.'), 'Alpha holds nothing typed in Beta');
  assert.ok(!betaText.includes('half a sent'), 'Beta holds nothing typed in Alpha');
  assert.equal(
    readEntityFile(taskFile(s, 'beta.md')).body.trim(),
    'Beta notes stay as they are. And more.',
  );
});

test('200 characters typed fast, then an immediate switch, reach the right file whole', async (s) => {
  const typed = 'Quick notes on [[Project Alpha]] with #tags and words, typed fast. '
    .repeat(4)
    .slice(0, 200);
  assert.equal(typed.length, 200);
  await choose(s, 'Alpha');
  const editor = await body(s, 'See https://example.com/plan');
  await typeAtEnd(s, editor, typed);
  await choose(s, 'Beta');
  await body(s, 'Beta notes stay');

  const alpha = await fileSettles(
    s,
    'alpha.md',
    (text) => text.includes(typed.trimEnd()),
    'the 200 characters in Alpha',
  );
  assert.equal(
    readEntityFile(taskFile(s, 'alpha.md')).body.trimEnd(),
    `${ALPHA.split('\n---\n')[1]}${typed}`.trimEnd(),
  );
  assert.ok(alpha.includes('- [ ] call the venue'), 'the untouched lines keep their form');
  // Beta was never edited: its file is the fixture's, byte for byte.
  await sleep(500);
  assert.equal(read(s, 'beta.md'), BETA);
});

test('source mode: 200 characters typed fast reach the file whole and stay on screen', async (s) => {
  const typed = ' Source typing, one request per key, no pause: [[Links]] #tags.'
    .repeat(4)
    .slice(0, 200);
  await choose(s, 'Beta');
  await body(s, 'Beta notes stay');
  await s.click({ role: 'button', name: 'Source mode' });
  const source = await s.find({ css: '[data-slot=task-detail-panel] textarea:not([aria-label])' });
  await s.type(source, typed);
  const expected = `${BETA.split('\n---\n')[1]}${typed}`;
  await fileSettles(s, 'beta.md', (text) => text.endsWith(typed), 'the typed text in Beta');
  assert.equal(readEntityFile(taskFile(s, 'beta.md')).body, expected);
  await sleep(500);
  assert.equal(await s.property(source, 'value'), expected);
  assert.equal(readEntityFile(taskFile(s, 'beta.md')).body, expected);
});

test('a body changed outside while nothing waits shows in the panel', async (s) => {
  await choose(s, 'Beta');
  await body(s, 'Beta notes stay');
  writeFileSync(
    taskFile(s, 'beta.md'),
    BETA.replace('stay as they are.', 'were changed elsewhere.'),
  );
  await body(s, 'Beta notes were changed elsewhere.');
  await sleep(500);
  assert.equal(read(s, 'beta.md'), BETA.replace('stay as they are.', 'were changed elsewhere.'));
});

test('a right-click opens the task menu on the panel and the rendered body, not on the title', async (s) => {
  await choose(s, 'Alpha');
  await body(s, 'See https://example.com/plan');
  // Runs after the page's own handlers: whether they took the click for the task menu.
  await s.execute(`window.__menus = [];
    window.addEventListener('contextmenu', (e) => window.__menus.push(e.defaultPrevented));`);
  const rightClick = async (target) => {
    const before = (await s.execute('return window.__menus.length;')) ?? 0;
    await s.rightClick(target);
    await s.waitFor('return window.__menus.length > arguments[0];', 'the right-click', {
      args: [before],
    });
    await s.dismissMenu();
    return s.execute('return window.__menus.at(-1);');
  };
  assert.equal(await rightClick({ css: '[data-slot=task-detail-panel] footer' }), true);
  assert.equal(
    await rightClick({ css: '[data-slot=task-detail-panel] .ProseMirror > p:first-child' }),
    true,
  );
  assert.equal(await rightClick(await titleField(s)), false);
});

test('the status chosen in the panel is written to the file', async (s) => {
  await choose(s, 'Beta');
  const panel = await s.find({ css: '[data-slot=task-detail-panel]' });
  await s.click(await s.find({ role: 'button', name: 'Inbox' }, { within: panel }));
  await s.click({ role: 'menuitem', name: 'Blocked' });
  await fileSettles(
    s,
    'beta.md',
    () => readEntityFile(taskFile(s, 'beta.md')).fields.status === 'blocked',
    'the status in the file',
  );
  assert.equal(readEntityFile(taskFile(s, 'beta.md')).body, BETA.split('\n---\n')[1]);
});

test('a status chosen in the panel changes only its own lines of a hand-written front matter', async (s) => {
  await choose(s, 'Gamma');
  const panel = await s.find({ css: '[data-slot=task-detail-panel]' });
  await s.click(await s.find({ role: 'button', name: 'Inbox' }, { within: panel }));
  await s.click({ role: 'menuitem', name: 'Blocked' });
  const after = await fileSettles(
    s,
    'gamma.md',
    (text) => parseFrontMatter(text).fields.status === 'blocked',
    'the status in the file',
  );
  const before = GAMMA.split('\r\n');
  const lines = after.split('\r\n');
  assert.equal(lines.length, before.length, 'every line still ends in CRLF');
  for (const [index, line] of before.entries()) {
    if (line.startsWith('status:')) assert.equal(lines[index], 'status: blocked');
    else if (line.startsWith('updated-at:')) assert.match(lines[index], /^updated-at: \S+$/);
    else assert.equal(lines[index], line, `line ${index + 1}`);
  }
});

test('the panel, looked at, wide and narrow', async (s) => {
  await choose(s, 'Alpha');
  await body(s, 'See https://example.com/plan');
  const shown = await s.execute(`return [...document.querySelectorAll(
    '[data-slot=task-detail-panel] [role=combobox]')].map((box) => box.textContent);`);
  assert.deepEqual(shown, ['Project Alpha', 'Work']);
  const comboboxTops = () =>
    s.execute(`return [...document.querySelectorAll('[data-slot=task-detail-panel] [role=combobox]')]
      .map((box) => Math.round(box.getBoundingClientRect().top));`);
  // The right pane starts at a fifth of the window: narrower than 280 pixels.
  const [projectTop, areaTop] = await comboboxTops();
  assert.ok(areaTop > projectTop, 'one above the other below 280 pixels');
  await s.screenshot(shots ? join(shots, 'detail-panel-narrow.png') : undefined);

  await s.command('POST', '/window/rect', { width: 1600, height: 900 });
  await waitUntil(async () => {
    const [project, area] = await comboboxTops();
    return area === project;
  }, 'the comboboxes side by side from 280 pixels on');
  await s.screenshot(shots ? join(shots, 'detail-panel.png') : undefined);
});

await runTests(tests, 'detail panel tests', () => startSession(app, {}, { vault }));
