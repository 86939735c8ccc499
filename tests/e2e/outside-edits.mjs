// End-to-end tests of changes that other programs make to the vault while the window writes it:
// an outside change right after the app's own write reaches the page (loaded, or kept under the
// "changed outside" notice) and is never written over; a task file made outside right after a
// page write shows in its view; a keystroke sent before the page has loaded an outside change
// writes nothing over it; and a body edit changes only the edited line of a CRLF file.
//   node outside-edits.mjs BUILD_DIR
// E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { chooseInInbox } from './panel.mjs';
import { frontMatter, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const shots = process.env.E2E_SHOTS;
const app = `${buildDir}/quorla-desktop`;

const NOTES = 'Notes typed here.';
const OUTSIDE = 'Notes rewritten by another tool.';

// Two leading empty lines, CRLF line ends, two final line ends.
const CRLF_BODY = '\r\n\r\nFirst paragraph.\r\n\r\nSecond paragraph.\r\n\r\nThird paragraph.\r\n\r\n';
const CRLF_TASK = `---\r\ntitle: Windows notes\r\nstatus: inbox\r\ncreated-at: 2025-01-10T09:00:00Z\r\n---\r\n${CRLF_BODY}`;

const vault = {
  tasks: {
    'shared.md': frontMatter({ title: 'Shared notes', status: 'inbox' }, `${NOTES}\n`),
    'windows.md': CRLF_TASK,
  },
  projects: {},
  areas: {},
};

const panel = '[data-slot=task-detail-panel]';
const rows = '[data-slot=task-list] [data-task-id]';
const file = (s, name) => join(s.vault.tasks, name);
const read = (s, name) => readFileSync(file(s, name), 'utf8');

const choose = (s, title) =>
  chooseInInbox(
    s,
    title,
    `return document.querySelector("${panel} .ProseMirror") !== null;`,
    `the notes of ${title}`,
  );

// The element the user types the notes into, in the mode asked for, with the cursor at the end.
async function notesEditor(s, mode) {
  if (mode === 'source' || mode === 'already source') {
    if (mode === 'source') await s.click({ role: 'button', name: 'Source mode' });
    const source = await s.find({ css: `${panel} textarea:not([aria-label])` });
    await s.click(source);
    await s.press('Ctrl+End');
    return source;
  }
  const editor = await s.find({ css: `${panel} .ProseMirror` });
  await s.click(editor);
  await s.press('Ctrl+End');
  return editor;
}

const shownNotes = (s, mode) =>
  mode === 'source'
    ? s.execute(`return document.querySelector("${panel} textarea:not([aria-label])")?.value ?? "";`)
    : // The rendered editor is built anew for a loaded text: for a moment there is none.
      s.execute(`return document.querySelector("${panel} .ProseMirror")?.innerText ?? "";`);

const notice = (s) =>
  s.execute(
    `return [...document.querySelectorAll("${panel} [role=status]")].some((e) => e.textContent.includes("changed outside"));`,
  );

// Reads the file every few milliseconds until `check` holds: the moment a write lands.
async function landed(s, name, check, what, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const text = read(s, name);
    if (check(text)) return text;
    await sleep(5);
  }
  throw new Error(`timed out waiting for ${what}`);
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

for (const mode of ['source', 'rendered']) {
  for (const delay of [50, 300]) {
    test(`${mode} mode: a body changed outside ${delay} ms after the app's write is never lost`, async (s) => {
      await choose(s, 'Shared notes');
      const editor = await notesEditor(s, mode);
      await s.type(editor, ' x');
      const ours = await landed(s, 'shared.md', (text) => text.includes(`${NOTES} x`), 'the key');
      await sleep(delay);
      writeFileSync(file(s, 'shared.md'), ours.replace(`${NOTES} x`, OUTSIDE));

      // The outside text reaches the page: loaded into the editor, or offered under the notice.
      const outcome = await waitUntil(async () => {
        if (await notice(s)) return 'kept';
        return (await shownNotes(s, mode)).includes(OUTSIDE) ? 'loaded' : false;
      }, 'the outside text in the panel');
      if (outcome === 'kept') {
        await s.click({ role: 'button', name: 'Use outside version' });
      } else {
        // The next key edits the outside text, never the page's older one. (The rendered editor
        // was built again for the loaded text.)
        await s.type(await notesEditor(s, mode === 'source' ? 'already source' : mode), '!');
      }
      const expected = outcome === 'kept' ? OUTSIDE : `${OUTSIDE}!`;
      await waitUntil(
        () => readEntityFile(file(s, 'shared.md')).body.trimEnd() === expected,
        `the file holding ${JSON.stringify(expected)}`,
      );
      await sleep(500);
      assert.equal(readEntityFile(file(s, 'shared.md')).body.trimEnd(), expected);
      await waitUntil(
        async () => (await shownNotes(s, mode)).includes(OUTSIDE),
        'the outside text on screen',
      );
    });
  }
}

for (const [mode, ending] of [
  ['source', 'Keep mine'],
  ['rendered', 'Keep mine'],
  ['rendered', 'another task opened'],
]) {
  test(`${mode} mode: a keystroke right after an outside change, before the page has it, writes nothing over it; ${ending}`, async (s) => {
    await choose(s, 'Shared notes');
    const editor = await notesEditor(s, mode);
    const theirs = read(s, 'shared.md').replace(NOTES, OUTSIDE);
    // No pause between the two: the key reaches the app before the watcher has told the page.
    writeFileSync(file(s, 'shared.md'), theirs);
    await s.type(editor, ' mine');

    await waitUntil(() => notice(s), 'the changed-outside notice');
    await sleep(500);
    assert.equal(read(s, 'shared.md'), theirs, 'the outside text stays on disk as it was written');
    assert.ok((await shownNotes(s, mode)).includes(`${NOTES} mine`), 'the typing stays on screen');
    assert.ok(await notice(s), 'the notice stays');
    if (shots && ending === 'Keep mine') {
      await s.screenshot(join(shots, `outside-edit-notice-${mode}.png`));
    }

    // The user's choice is what gets written; leaving the note without one keeps the user's
    // text, as the notice says.
    if (ending === 'Keep mine') await s.click({ role: 'button', name: 'Keep mine' });
    else await choose(s, 'Windows notes');
    await waitUntil(
      () => readEntityFile(file(s, 'shared.md')).body.trimEnd() === `${NOTES} mine`,
      'the kept text in the file',
    );
    assert.equal(await notice(s), false);
  });
}

test('a task file made outside right after a page write shows in the Inbox within 2 s', async (s) => {
  await choose(s, 'Shared notes');
  const editor = await notesEditor(s, 'source');
  await s.type(editor, ' y');
  await landed(s, 'shared.md', (text) => text.includes(`${NOTES} y`), 'the key');
  writeFileSync(
    file(s, 'made-outside.md'),
    frontMatter({ title: 'Made by another tool', status: 'inbox' }, ''),
  );
  await waitUntil(
    () =>
      s.execute(
        'return [...document.querySelectorAll(arguments[0])].some((row) => row.textContent.includes(arguments[1]));',
        rows,
        'Made by another tool',
      ),
    'the new task in the Inbox',
    2000,
  );
});

test('one edit in the middle of a CRLF body changes that line only', async (s) => {
  await choose(s, 'Windows notes');
  const second = await s.waitFor(
    `return [...document.querySelectorAll("${panel} .ProseMirror p")].find((p) => p.textContent === "Second paragraph.") ?? null;`,
    'the second paragraph',
  );
  await s.click(second);
  await s.press('End');
  await s.type(await s.find({ css: `${panel} .ProseMirror` }), ' Edited');
  const edited = await landed(s, 'windows.md', (text) => text.includes('Edited'), 'the edit');
  await sleep(500);
  assert.equal(read(s, 'windows.md'), edited, 'one write');
  const before = CRLF_TASK.split('\n');
  const after = edited.split('\n');
  assert.equal(after.length, before.length);
  const changed = before.flatMap((line, i) => (after[i] === line ? [] : [i]));
  assert.deepEqual(changed, [before.indexOf('Second paragraph.\r')]);
  assert.equal(after[changed[0]], 'Second paragraph. Edited\r');
});

await runTests(tests, 'outside edit tests', () => startSession(app, {}, { vault }));
