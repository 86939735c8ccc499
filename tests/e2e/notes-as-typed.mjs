// End-to-end tests of what the rendered notes editor writes, in the real window: what the user
// types or pastes reaches the file as typed (wiki links, tags, bare addresses), text the user
// did not touch inside an edited line keeps its bytes, and a task deleted outside while open
// leaves the panel empty instead of opening its neighbour.
//   node notes-as-typed.mjs BUILD_DIR
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, unlinkSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { chooseInInbox, TITLE_SHOWN } from './panel.mjs';
import { readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;

const VISIT =
  'Visit https://example.com/path?a=1&b=2_c or www.example.org and <https://angle.example/x>.';

const taskText = (title, created, body) =>
  [
    '---',
    `title: ${title}`,
    'status: inbox',
    `created-at: 2025-01-1${created}T09:00:00Z`,
    `updated-at: 2025-01-1${created}T09:00:00Z`,
    '---',
    body,
  ].join('\n');

const bodies = {
  'para.md': ['Para', 'Start'],
  'list.md': ['List', '- a [[X]]\n- b #t'],
  'paste.md': ['Paste', 'Some words here'],
  'visit.md': ['Visit', VISIT],
  'address.md': ['Address', VISIT],
  'heading.md': ['Heading', '# ATX closed #'],
};
// A file that ends right after its closing line, as editors that drop the last line end leave it.
const BARE = taskText('Bare', 9, '').slice(0, -1);
const vault = {
  tasks: {
    ...Object.fromEntries(
      Object.entries(bodies).map(([file, [title, body]], index) => [
        file,
        taskText(title, index, body),
      ]),
    ),
    'bare.md': BARE,
  },
};

const taskFile = (s, name) => join(s.vault.tasks, name);
const bodyOf = (s, name) => readEntityFile(taskFile(s, name)).body;

const choose = (s, title) => chooseInInbox(s, title, TITLE_SHOWN);

async function editorShowing(s, text) {
  await s.waitFor(
    'return document.querySelector("[data-slot=task-detail-panel] .ProseMirror")?.innerText.includes(arguments[0]);',
    `the body showing ${JSON.stringify(text)}`,
    { args: [text] },
  );
  return s.find({ css: '[data-slot=task-detail-panel] .ProseMirror' });
}

// Puts the caret right after `needle` (or selects `needle` with `select`) in the rendered body,
// through the page's own selection, as a click there would.
async function placeAfter(s, needle, select = false) {
  const placed = await s.execute(
    `const editor = document.querySelector('[data-slot=task-detail-panel] .ProseMirror');
    const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf(arguments[0]);
      if (at < 0) continue;
      editor.focus();
      const range = document.createRange();
      range.setStart(node, arguments[1] ? at : at + arguments[0].length);
      range.setEnd(node, at + arguments[0].length);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      return true;
    }
    return false;`,
    needle,
    select,
  );
  assert.ok(placed, `"${needle}" is in the body`);
  // The editor reads the page's selection on its next turn.
  await sleep(100);
}

// Waits until the file's body satisfies `check`, then a little longer for a later write.
async function bodySettles(s, name, check, what) {
  await waitUntil(() => check(bodyOf(s, name)), what);
  await sleep(600);
  return bodyOf(s, name);
}

// Serves `text` as the X clipboard (a process of our own, ended afterwards) and pastes it.
async function paste(s, text) {
  const owner = spawn('xclip', ['-selection', 'clipboard', '-quiet'], {
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  owner.stdin.end(text);
  try {
    await waitUntil(() => {
      try {
        const held = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { timeout: 2000 });
        return held.toString() === text;
      } catch {
        return false;
      }
    }, 'the clipboard holding the text');
    await s.press('Ctrl+V');
    await sleep(300);
  } finally {
    owner.kill();
  }
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

test('a typed phrase with a wiki link and an address is written as typed', async (s) => {
  await choose(s, 'Para');
  const editor = await editorShowing(s, 'Start');
  await s.click(editor);
  await s.press('Ctrl+End', 'Enter');
  const phrase = 'Para [[Wiki L]] then https://w.example';
  await s.type(editor, phrase);
  const body = await bodySettles(s, 'para.md', (text) => text.includes('w.example'), 'the phrase');
  assert.equal(body.trimEnd(), `Start\n\n${phrase}`);
});

test('an address typed in one list item escapes nothing in the others', async (s) => {
  await choose(s, 'List');
  const editor = await editorShowing(s, 'b #t');
  await s.click(editor);
  await s.press('Ctrl+End');
  await s.type(editor, ' https://w.example and [[Y]]');
  const body = await bodySettles(s, 'list.md', (text) => text.includes('[[Y'), 'the list edit');
  assert.equal(body.trimEnd(), '- a [[X]]\n- b #t https://w.example and [[Y]]');
});

test('a phrase with an address pasted over a selection is written as pasted', async (s) => {
  await choose(s, 'Paste');
  await editorShowing(s, 'Some words here');
  await placeAfter(s, 'words', true);
  await paste(s, 'see https://x.example/a_b now');
  const body = await bodySettles(s, 'paste.md', (text) => text.includes('x.example'), 'the paste');
  assert.equal(body.trimEnd(), 'Some see https://x.example/a_b now here');
});

test('typing inside a line of autolinks keeps both of their written forms', async (s) => {
  await choose(s, 'Visit');
  await editorShowing(s, 'Visit https://example.com');
  await placeAfter(s, 'Visit');
  await s.type({ css: '[data-slot=task-detail-panel] .ProseMirror' }, 'ing');
  const body = await bodySettles(s, 'visit.md', (text) => text.includes('Visiting'), 'the edit');
  assert.equal(body.trimEnd(), VISIT.replace('Visit', 'Visiting'));
});

test('typing at the end of a bare address keeps the other addresses as they were', async (s) => {
  await choose(s, 'Address');
  await editorShowing(s, 'Visit https://example.com');
  await placeAfter(s, 'www.example.org');
  await s.type({ css: '[data-slot=task-detail-panel] .ProseMirror' }, ' now');
  const body = await bodySettles(s, 'address.md', (text) => text.includes('now'), 'the edit');
  // Whether the typed word joins the link is the editor's choice; the rest keeps its bytes.
  const [head, tail] = VISIT.split('www.example.org');
  assert.ok(body.startsWith(head), `the start of the line is kept: ${body}`);
  assert.ok(body.trimEnd().endsWith(tail), `the end of the line is kept: ${body}`);
});

test('typing at the end of a closed heading keeps its closing sequence', async (s) => {
  await choose(s, 'Heading');
  const editor = await editorShowing(s, 'ATX closed');
  await s.click(editor);
  await s.press('Ctrl+End');
  await s.type(editor, '!');
  const body = await bodySettles(s, 'heading.md', (text) => text.includes('!'), 'the edit');
  assert.equal(body.trimEnd(), '# ATX closed! #');
});

test('a first note in a file that ends at its closing line keeps the front matter', async (s) => {
  assert.ok(BARE.endsWith('---'));
  await choose(s, 'Bare');
  const editor = await s.find({ css: '[data-slot=task-detail-panel] .ProseMirror' });
  await s.click(editor);
  await s.type(editor, 'First note');
  const text = await bodySettles(s, 'bare.md', (body) => body.includes('First note'), 'the note');
  const written = readEntityFile(taskFile(s, 'bare.md'));
  assert.ok(written.text.startsWith(`${BARE}\n`), JSON.stringify(written.text));
  assert.equal(text.trimEnd(), 'First note');
  assert.equal(written.fields.title, 'Bare');
});

test('the open task deleted outside leaves the panel empty, not on its neighbour', async (s) => {
  await choose(s, 'List');
  await editorShowing(s, 'b #t');
  const selected = () =>
    s.execute(`return [...document.querySelectorAll('[data-slot=task-list] [data-task-id]')]
      .filter((row) => row.getAttribute('data-selected') === 'true')
      .map((row) => row.getAttribute('data-task-id'));`);
  assert.equal((await selected()).length, 1);
  const others = Object.keys(bodies).filter((file) => file !== 'list.md');
  const before = Object.fromEntries(
    others.map((file) => [file, readFileSync(taskFile(s, file), 'utf8')]),
  );
  unlinkSync(taskFile(s, 'list.md'));
  await s.waitFor(
    `return ![...document.querySelectorAll('[data-slot=task-list] [data-task-id]')]
      .some((row) => row.textContent.includes('List'));`,
    'the deleted task gone from the list',
  );
  await s.waitFor(
    'return document.querySelector("[data-slot=task-detail-panel]") === null && document.body.textContent.includes("Select a task to view details");',
    'the panel showing no task',
  );
  assert.deepEqual(await selected(), []);
  // Keys pressed now go nowhere near the other tasks.
  await s.press('x', 'y');
  await sleep(700);
  for (const file of others) assert.equal(readFileSync(taskFile(s, file), 'utf8'), before[file]);
});

await runTests(tests, 'notes as typed tests', () => startSession(app, {}, { vault }));
