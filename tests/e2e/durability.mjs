// End-to-end tests that closing the window right after a change loses nothing: the last keys
// typed into a task's notes reach its file, and a new order of the Inbox is there after a restart;
// and that notes typed while the disk is full reach the file once there is room again.
//   node durability.mjs BUILD_DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  closeSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readFileSync,
  rmSync,
  unlinkSync,
  writeSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { frontMatter, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;

const TITLES = ['Water the plants', 'Call the plumber', 'Order printer paper', 'Renew the permit'];

function fixtureVault() {
  const tasks = {};
  TITLES.forEach((title, i) => {
    tasks[`task-${i}.md`] = frontMatter({ title, status: 'inbox' }, `Notes of ${title}.\n`);
  });
  return { tasks, projects: {}, areas: {} };
}

const tests = [];
const test = (name, body, options = {}) => tests.push({ name, body, ...options });

const rows = '[data-slot=task-list] [data-task-id]';

async function openInbox(s) {
  await s.waitFor('return document.querySelector("[data-slot=sidebar]") !== null;', 'the sidebar');
  await s.click({ role: 'button', name: 'Inbox' });
  await s.waitFor(
    'return document.querySelectorAll(arguments[0]).length > 0;',
    'the Inbox list',
    { args: [rows] },
  );
}

const rowOf = (s, text) =>
  s.waitFor(
    'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1])) ?? null;',
    `the row of ${text}`,
    { args: [rows, text] },
  );

const rowTitles = (s) =>
  s.execute(
    `return [...document.querySelectorAll(arguments[0])]
       .map((row) => row.querySelector('input')?.value ?? row.textContent);`,
    rows,
  );

// Closes the window at once (`close` does it), then waits for the application to end
// (closing the main window ends it).
async function closeNow(s, close) {
  await close().catch(() => {});
  await waitUntil(
    () => {
      try {
        s.appPid();
        return false;
      } catch {
        return true;
      }
    },
    'the app to end',
    15000,
  );
}

// Opens the task in the panel and puts the cursor at the end of its notes.
async function editNotes(s, title) {
  await openInbox(s);
  await s.click(await rowOf(s, title));
  await s.waitFor(
    'return document.querySelector("[data-slot=task-detail-panel] .ProseMirror")?.innerText.includes(arguments[0]);',
    'the notes in the panel',
    { args: [`Notes of ${title}`] },
  );
  const editor = await s.find({ css: '[data-slot=task-detail-panel] .ProseMirror' });
  await s.click(editor);
  await s.press('Ctrl+End');
  return editor;
}

test('the last keys typed into the notes reach the file when the close button is clicked at once', async (s) => {
  const closeButton = await s.find({ role: 'button', name: 'Close window' });
  const editor = await editNotes(s, 'Call the plumber');
  // Typed and closed within the editor's pause before it reports an edit.
  await s.type(editor, ' Ask about the boiler.');
  await closeNow(s, () => s.click(closeButton));
  const file = join(s.vault.tasks, 'task-1.md');
  assert.equal(
    readEntityFile(file).body.trimEnd(),
    'Notes of Call the plumber. Ask about the boiler.',
  );
  assert.match(readFileSync(file, 'utf8'), /^title: Call the plumber$/m);
});

test('the last keys typed into the notes reach the file when the window manager closes the window', async (s) => {
  const editor = await editNotes(s, 'Renew the permit');
  const [window] = s.appWindows().filter((w) => w.type === 'NORMAL');
  assert.ok(window, "the application's window on the X screen");
  execFileSync('xdotool', ['windowactivate', '--sync', window.id], { timeout: 10000 });
  await s.type(editor, ' Bring the old one.');
  // Alt+F4: the window manager's close, asked for from outside the page.
  await closeNow(s, async () => execFileSync('xdotool', ['key', 'alt+F4'], { timeout: 10000 }));
  assert.equal(
    readEntityFile(join(s.vault.tasks, 'task-3.md')).body.trimEnd(),
    'Notes of Renew the permit. Bring the old one.',
  );
});

test('a new order of the Inbox is kept when the window closes right after the drag', async (s) => {
  await openInbox(s);
  const before = await rowTitles(s);
  const [first, third] = [await rowOf(s, before[0]), await rowOf(s, before[2])];
  const home = s.home;
  await s.drag(first, third);
  // The window closes as soon as the page has stored the order, before the web view has had
  // the time it takes to put local storage on disk.
  await s.waitFor(
    'return JSON.parse(localStorage.getItem("display-order-storage"))?.state?.inboxOrder?.length > 0;',
    'the stored order',
  );
  await closeNow(s, () => s.press('Ctrl+W'));
  const expected = [before[1], before[2], before[0], ...before.slice(3)];
  await s.close();
  const again = await startSession(app, {}, { home });
  try {
    await openInbox(again);
    await waitUntil(
      async () => JSON.stringify(await rowTitles(again)) === JSON.stringify(expected),
      'the order after the restart',
    );
  } finally {
    await again.close();
  }
});

// Fills the file system of `dir` with one file; answers its path.
function fillUp(dir) {
  const path = join(dir, 'filler.bin');
  const fd = openSync(path, 'w');
  const chunk = Buffer.alloc(4096, 1);
  try {
    for (;;) writeSync(fd, chunk);
  } catch (error) {
    if (error.code !== 'ENOSPC') throw error;
  } finally {
    closeSync(fd);
  }
  return path;
}

const pageText = (s) => s.execute('return document.body.textContent;');

test(
  'keys typed while the disk is full are all saved once there is room again',
  async (s) => {
    if (!s.vaultMounted) {
      console.log('     skipped: no small file system can be mounted here');
      return;
    }
    const file = join(s.vault.tasks, 'task-2.md');
    const editor = await editNotes(s, 'Order printer paper');
    const filler = fillUp(s.vault.root);
    await s.type(editor, ' While full.');
    await s.waitFor(
      'return document.body.textContent.includes("Updating task failed");',
      'the failed save shown',
    );
    // Our own failed write is no change made outside, and nothing of it reached the file.
    assert.ok(!(await pageText(s)).includes('changed outside'));
    assert.equal(readEntityFile(file).body.trimEnd(), 'Notes of Order printer paper.');

    unlinkSync(filler);
    await s.type(editor, ' Room again.');
    const all = 'Notes of Order printer paper. While full. Room again.';
    await waitUntil(() => readEntityFile(file).body.trimEnd() === all, 'everything in the file');
    await sleep(500);
    assert.match(readFileSync(file, 'utf8'), /^title: Order printer paper$/m);
    assert.ok(!(await pageText(s)).includes('changed outside'));
  },
  { smallDisk: true },
);

const homes = [];
await runTests(
  tests,
  'durability tests',
  async (test) => {
    const home = mkdtempSync(join(tmpdir(), 'quorla-e2e-'));
    homes.push(home);
    let mounted = false;
    if (test.smallDisk) {
      // A vault on a file system of its own that the test can fill: as root, modes block nothing.
      mkdirSync(join(home, 'vault'));
      try {
        const vault = join(home, 'vault');
        execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', vault], { stdio: 'ignore' });
        mounted = true;
      } catch {
        // Not allowed here: the test says it was skipped.
      }
    }
    const session = await startSession(app, {}, { vault: fixtureVault(), home });
    session.vaultMounted = mounted;
    return session;
  },
  () => {
    for (const home of homes.splice(0)) {
      try {
        execFileSync('umount', [join(home, 'vault')], { stdio: 'ignore' });
      } catch {
        // Not mounted.
      }
      rmSync(home, { recursive: true, force: true });
    }
  },
);
