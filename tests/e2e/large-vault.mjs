// End-to-end tests of a vault whose tasks list is megabytes of notes, in the real window: such a
// list reaches the page in parts with its long notes decoded only when read, and a note opened
// from it shows as written, takes typing without a byte of the rest changed, and shows a change
// made outside once the list is fetched again; Create Task pressed before the first view shows
// creates there; the quick pane comes once the tasks are in, and saves.
//   node large-vault.mjs BUILD_DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { chooseInInbox, TITLE_SHOWN } from './panel.mjs';
import { frontMatter, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;

// Paragraphs with what a note's JSON text escapes (quotes, a backslash, text beyond ASCII, an
// emoji beyond the first plane) and nothing the Markdown editor would write differently.
const note = (name, count) =>
  Array.from(
    { length: count },
    (_, i) => `${name} line ${i}: a "quoted" word, a back\\slash, naïve café — 🚀 and more words.`,
  ).join('\n\n');

const LONG = note('Long', 150);
const OTHER = note('Other', 150);
const created = (i) => `2025-02-01T09:${String(i % 60).padStart(2, '0')}:00Z`;

// About 5 MB of finished tasks' notes (no view the tests open lists them), and the two notes the
// tests open in the Inbox.
const vault = {
  tasks: {
    ...Object.fromEntries(
      Array.from({ length: 420 }, (_, i) => [
        `done-${i}.md`,
        frontMatter(
          { title: `Done ${i}`, status: 'done', 'created-at': created(i) },
          note(`Done ${i}`, 140),
        ),
      ]),
    ),
    'long.md': frontMatter({ title: 'Long note', status: 'inbox', 'created-at': created(1) }, LONG),
    'other.md': frontMatter(
      { title: 'Other long note', status: 'inbox', 'created-at': created(2) },
      OTHER,
    ),
  },
};

const panel = '[data-slot=task-detail-panel]';
const file = (s, name) => join(s.vault.tasks, name);
const read = (s, name) => readFileSync(file(s, name), 'utf8');
const lastLine = (text) => text.slice(text.lastIndexOf('\n') + 1);

// Opens the task and waits until its rendered notes show the last line of `body`.
async function openShowing(s, title, body) {
  await chooseInInbox(s, title, TITLE_SHOWN);
  await s.waitFor(
    `return document.querySelector("${panel} .ProseMirror")?.innerText.includes(arguments[0]) ?? false;`,
    `the notes of ${title}`,
    { args: [lastLine(body)] },
  );
}

const sourceText = (s) =>
  s.execute(`return document.querySelector("${panel} textarea:not([aria-label])")?.value ?? null;`);

// Thousands of tasks that no first view shows: their list takes the window a while.
const MANY = {
  tasks: Object.fromEntries(
    Array.from({ length: 6000 }, (_, i) => [
      `later-${i}.md`,
      frontMatter(
        { title: `Later ${i}`, status: 'ready', scheduled: '2099-01-01', 'created-at': created(i) },
        note(`Later ${i}`, 10),
      ),
    ]),
  ),
};

const tests = [];
const test = (name, body, options = {}) => tests.push({ name, body, ...options });

test('the list comes in parts with its long notes decoded when read, each as written', async (s) => {
  await s.waitFor('return document.querySelector("[data-slot=sidebar]") !== null;', 'sidebar');
  const seen = await s.run(`
    const ipc = window.__QUORLA_IPC__;
    const tasks = await ipc.invoke('list_tasks', {});
    const long = tasks.find((task) => task.title === 'Long note');
    const waiting = ipc.undecodedMembers(long);
    return { count: tasks.length, waiting: waiting ? Object.keys(waiting) : null, body: long.body,
      after: ipc.undecodedMembers(long) ?? null };`);
  assert.equal(seen.thrown, undefined, JSON.stringify(seen.thrown));
  assert.equal(seen.value.count, 422);
  assert.deepEqual(seen.value.waiting, ['body'], 'the long note waits to be decoded');
  assert.equal(seen.value.body, LONG);
  assert.equal(seen.value.after, null);
});

test('a long note of a large vault shows as written and typing changes only its end', async (s) => {
  const before = read(s, 'long.md');
  await openShowing(s, 'Long note', LONG);
  await s.click({ role: 'button', name: 'Source mode' });
  await waitUntil(async () => (await sourceText(s)) === LONG, 'the source showing the note');
  const source = await s.find({ css: `${panel} textarea:not([aria-label])` });
  await s.click(source);
  await s.press('Ctrl+End');
  await s.type(source, ' Done.');
  await waitUntil(() => read(s, 'long.md').endsWith(' Done.'), 'the typed words on disk');
  await sleep(600);
  assert.equal(read(s, 'long.md'), `${before} Done.`);
  assert.equal(read(s, 'other.md').endsWith(OTHER), true);
});

test('a long note changed outside shows its new text, the open one keeps its own', async (s) => {
  await openShowing(s, 'Long note', LONG);
  const longBefore = read(s, 'long.md');
  const added = 'A paragraph another program added — ünïcode "too".';
  writeFileSync(file(s, 'other.md'), `${read(s, 'other.md')}\n\n${added}`);
  // The page fetches the whole list again on the change.
  await openShowing(s, 'Other long note', `${OTHER}\n\n${added}`);
  await openShowing(s, 'Long note', LONG);
  assert.equal(read(s, 'long.md'), longBefore);
});

test(
  'Create Task pressed as the window opens creates in the first view, for editing',
  async (s) => {
    const before = new Set(readdirSync(s.vault.tasks));
    await s.waitFor(
      'return document.querySelector("[data-slot=view-router] h1") !== null;',
      'the title',
    );
    // The press comes before the view shows (the list takes a while), and creates where Today
    // puts new tasks all the same.
    await s.press('Ctrl+N');
    const named = await waitUntil(
      () => readdirSync(s.vault.tasks).find((name) => !before.has(name)),
      'a new task file',
    );
    const now = new Date();
    const today = [now.getFullYear(), now.getMonth() + 1, now.getDate()]
      .map((n) => String(n).padStart(2, '0'))
      .join('-');
    assert.equal(readEntityFile(file(s, named)).fields.scheduled, today);
    await s.waitFor(
      'return document.activeElement?.getAttribute("aria-label") === "Task title";',
      "the new task's title field",
    );
  },
  { vault: MANY },
);

// The quick pane's page loads once the main page has its tasks, not among their parts; from
// then on the global shortcut shows it, and what it saves is on disk.
test(
  "the quick pane's shortcut works once its page is there, and its task is saved",
  async (s) => {
    const before = new Set(readdirSync(s.vault.tasks));
    let pane;
    await waitUntil(async () => {
      for (const handle of await s.handles()) {
        await s.switchTo(handle);
        if ((await s.execute('return document.title;')) === 'Quick Pane') pane = handle;
      }
      return pane;
    }, "the quick pane's page");
    await s.switchTo(pane);
    await s.findByPlaceholder('New task...');
    const shown = () => s.appWindows().some((w) => w.width === 800 && w.height === 700);
    // The shortcut is taken a moment after the page is there: pressed until the pane shows. It
    // toggles the pane, so each press is given time to show it before the next: pressed again
    // too soon on a busy machine, it would hide the pane it had just shown.
    await waitUntil(async () => {
      execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+shift+period'], { timeout: 10000 });
      return waitUntil(shown, 'the pane after a press', 2000).catch(() => false);
    }, 'the pane on screen', 20000);
    const title = await s.findByPlaceholder('New task...');
    await s.waitFor('return document.activeElement === arguments[0];', 'the title focused', {
      args: [title],
    });
    await s.type(title, 'Captured at start');
    await s.press('Ctrl+Enter');
    const named = await waitUntil(
      () => readdirSync(s.vault.tasks).find((name) => !before.has(name)),
      'the captured task file',
    );
    const saved = readEntityFile(file(s, named));
    assert.equal(saved.fields.title, 'Captured at start');
    assert.equal(saved.fields.status, 'inbox');
  },
  { vault: MANY },
);

await runTests(tests, 'large vault tests', (t) =>
  startSession(app, {}, { vault: t.vault ?? vault }),
);
