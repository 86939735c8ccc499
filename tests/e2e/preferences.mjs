// End-to-end tests of the preferences dialog and the quick pane in the real application: the
// dialog's accelerator, folders chosen through the system's chooser, the theme, and a task
// captured with the global shortcut.
//   node preferences.mjs BUILD_DIR
// E2E_SHOTS=DIR keeps the screenshots taken on the way.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  renameSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { dataDir, frontMatter, readEntityFile, writeVault } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;
const shots = process.env.E2E_SHOTS;

const xdotool = (...args) => execFileSync('xdotool', args, { timeout: 10000 }).toString().trim();

const invoke = (s, cmd, args = {}) =>
  s
    .run(
      `try { return { ok: await window.__QUORLA_IPC__.invoke(args[0], args[1]) }; }
       catch (error) { return { error }; }`,
      cmd,
      args,
    )
    .then((r) => r.value);

const ready = (s) =>
  s.waitFor(
    'return document.readyState === "complete" && document.querySelector("#root main") !== null;',
    'the main layout',
  );

const storedPreferences = (s) =>
  JSON.parse(readFileSync(join(dataDir(s.home), 'preferences.json'), 'utf8'));

async function openPreferences(s) {
  await ready(s);
  // The shortcut dispatcher listens once the start-up effect has registered the commands.
  await sleep(300);
  await s.press('Ctrl+,');
  return s.findByRole('dialog', { name: 'Preferences' });
}

// Picks `folder` in the system's folder chooser, which the page has just asked to open: from the
// home folder, the location field leads into the folder, and Select takes the folder shown.
async function chooseInFolderChooser(folder) {
  const ids = xdotool('search', '--sync', '--onlyvisible', '--name', '^Choose a Folder$');
  const dialog = ids.split('\n').pop();
  xdotool('windowactivate', '--sync', dialog);
  xdotool('key', '--delay', '300', 'alt+Home', 'ctrl+l');
  xdotool('type', '--delay', '15', `${folder}/`);
  xdotool('key', '--delay', '500', 'Return', 'alt+s');
  await waitUntil(() => {
    try {
      xdotool('search', '--onlyvisible', '--name', '^Choose a Folder$');
      return false;
    } catch {
      return true;
    }
  }, 'the folder chooser to close');
}

// The session's windows by label.
async function windowsByLabel(s) {
  const byLabel = {};
  for (const handle of await s.handles()) {
    await s.switchTo(handle);
    await s.waitFor('return document.readyState === "complete";', 'a page');
    byLabel[await s.execute('return window.__QUORLA_IPC__.metadata.currentWindow.label;')] = handle;
  }
  return byLabel;
}

// Shows the Inbox and answers the titles of its rows once `expected` (sorted) is what it lists.
async function inboxShows(s, expected) {
  await s.click({ role: 'button', name: 'Inbox' });
  return s.waitFor(
    `const titles = [...document.querySelectorAll('[data-slot=task-list] [data-task-id]')]
       .map((row) => row.querySelector('input')?.value ?? row.textContent.trim()).sort();
     return JSON.stringify(titles) === JSON.stringify(arguments[0]) && titles;`,
    `the Inbox listing ${expected.join(', ')}`,
    { args: [expected] },
  );
}

const paneShown = (s) => s.appWindows().some((w) => w.width === 800 && w.height === 700);

const tests = [];
const test = (name, options, body) => tests.push({ name, ...options, body });

const VAULT = {
  tasks: {
    'alpha.md': frontMatter({ title: 'Alpha', status: 'inbox' }, 'First\n'),
    'beta.md': frontMatter({ title: 'Beta', status: 'ready', area: '[[Home]]' }),
    'draft-gamma.md': frontMatter({ title: 'Gamma', status: 'inbox' }),
  },
  projects: { 'garden.md': frontMatter({ title: 'Garden', status: 'planning' }) },
  areas: { 'home.md': frontMatter({ title: 'Home', status: 'active' }) },
};

test(
  'the accelerator opens the preferences; three folders chosen in the chooser are scanned',
  { vault: { ...VAULT, preferences: { tasksDir: null, areasDir: null, projectsDir: null } } },
  async (s) => {
    const dialog = await openPreferences(s);
    assert.equal((await invoke(s, 'is_vault_configured')).ok, false);
    assert.match(await s.text(dialog), /Configure how the application looks and behaves\./);
    if (shots) await s.screenshot(join(shots, 'preferences-general.png'));

    await s.click({ role: 'button', name: 'Vault' });
    await s.findByText('Vault Directories');
    const folders = [
      ['Tasks Directory', s.vault.tasks],
      ['Areas Directory', s.vault.areas],
      ['Projects Directory', s.vault.projects],
    ];
    for (const [index, [label, folder]] of folders.entries()) {
      const choosers = await s.findAll({ role: 'button', name: 'Choose...' });
      assert.equal(choosers.length, 3);
      await s.click(choosers[index]);
      await chooseInFolderChooser(folder);
      await s.waitFor(
        `const field = [...document.querySelectorAll('input[readonly]')]
           .find((input) => input.labels[0]?.textContent === arguments[0]);
         return field?.value === arguments[1];`,
        `${label} showing ${folder}`,
        { args: [label, folder] },
      );
    }

    // The third folder completes the vault: it is scanned, and the window lists its tasks.
    await waitUntil(async () => (await invoke(s, 'is_vault_configured')).ok, 'the vault');
    const stored = storedPreferences(s);
    assert.equal(stored.tasksDir, s.vault.tasks);
    assert.equal(stored.areasDir, s.vault.areas);
    assert.equal(stored.projectsDir, s.vault.projects);
    await s.findByText('Preferences saved');
    await s.press('Escape');
    await s.waitForGone({ role: 'dialog', name: 'Preferences' });
    await inboxShows(s, ['Alpha', 'Gamma']);
    if (shots) await s.screenshot(join(shots, 'inbox-after-setup.png'));

    // A pattern typed into the tag input is stored, and the vault is scanned again without
    // what it matches; the dialog opens on the pane used last.
    await s.press('Ctrl+,');
    await s.findByText('Vault Directories');
    const patterns = await s.find({ css: '[data-slot=tag-input] input' });
    await s.type(patterns, 'draft-*');
    await s.press('Enter');
    await waitUntil(() => storedPreferences(s).ignore?.[0] === 'draft-*', 'the stored pattern');
    await s.findByText('draft-*');
    if (shots) await s.screenshot(join(shots, 'preferences-vault.png'));
    await s.waitFor(
      'return !document.querySelector("[data-slot=tag-input] input").disabled;',
      'the re-initialisation to end',
    );
    await s.press('Escape');
    await s.waitForGone({ role: 'dialog', name: 'Preferences' });
    await inboxShows(s, ['Alpha']);

    // The quick pane offers the new vault's project and area.
    const windows = await windowsByLabel(s);
    await s.switchTo(windows['quick-pane']);
    xdotool('key', '--clearmodifiers', 'ctrl+shift+period');
    await waitUntil(() => paneShown(s), 'the pane on screen');
    await s.click({ text: 'Project' });
    await s.findByRole('option', { name: 'Garden' });
    await s.press('Escape');
    await s.click({ text: 'Area' });
    await s.findByRole('option', { name: 'Home' });
  },
);

test('the theme changes the root element at once and is saved', { vault: VAULT }, async (s) => {
  await openPreferences(s);
  const rootClass = () => s.execute('return document.documentElement.className;');
  assert.equal(await rootClass(), 'light');
  // Escape in the open list closes the list alone.
  await s.click({ role: 'combobox', name: 'Color Theme' });
  await s.findByRole('option', { name: 'Dark' });
  await s.press('Escape');
  await s.waitForGone({ role: 'option', name: 'Dark' });
  await s.findByRole('dialog', { name: 'Preferences' });
  await s.click({ role: 'combobox', name: 'Color Theme' });
  await s.click({ role: 'option', name: 'Dark' });
  await s.waitFor('return document.documentElement.className === "dark";', 'the dark theme');
  assert.equal(await s.execute('return localStorage.getItem("ui-theme");'), 'dark');
  await waitUntil(() => storedPreferences(s).theme === 'dark', 'the saved theme');
  if (shots) await s.screenshot(join(shots, 'preferences-dark.png'));

  await s.click({ role: 'button', name: 'Advanced' });
  await s.findByText('0.1.2');
  if (shots) await s.screenshot(join(shots, 'preferences-advanced.png'));
});

// A preferences file kept in a folder of dotfiles and linked into place: a change is saved into
// that file, and the link stays a link.
test(
  'a preferences file linked from elsewhere is saved through its link',
  {
    start: () => {
      const home = mkdtempSync(join(tmpdir(), 'quorla-e2e-'));
      writeVault(home, VAULT);
      const linked = join(dataDir(home), 'preferences.json');
      const dotfiles = join(home, 'dotfiles');
      mkdirSync(dotfiles);
      renameSync(linked, join(dotfiles, 'preferences.json'));
      symlinkSync(join(dotfiles, 'preferences.json'), linked);
      return startSession(app, {}, { home });
    },
  },
  async (s) => {
    const linked = join(dataDir(s.home), 'preferences.json');
    const kept = join(s.home, 'dotfiles', 'preferences.json');
    await openPreferences(s);
    await s.click({ role: 'combobox', name: 'Color Theme' });
    await s.click({ role: 'option', name: 'Dark' });
    await waitUntil(
      () => JSON.parse(readFileSync(kept, 'utf8')).theme === 'dark',
      'the theme saved into the linked file',
    );
    assert.ok(lstatSync(linked).isSymbolicLink(), 'the link is still a link');
    assert.equal(readlinkSync(linked), kept);
    assert.equal(storedPreferences(s).tasksDir, join(s.home, 'vault', 'tasks'));
    assert.deepEqual(readdirSync(join(s.home, 'dotfiles')), ['preferences.json']);
  },
);

test(
  'a shortcut recorded in the Quick Entry pane is registered and stored',
  { vault: VAULT },
  async (s) => {
    await openPreferences(s);
    await s.click({ role: 'button', name: 'Quick Entry' });
    const recorder = await s.findByText('Ctrl+Shift+.');
    if (shots) await s.screenshot(join(shots, 'preferences-quick-entry.png'));
    await s.click(recorder);
    await s.findByText('Press shortcut...');
    await s.press('Ctrl+Alt+K');
    await waitUntil(() => storedPreferences(s).quickPaneShortcut === 'CmdOrCtrl+Alt+K', 'stored');
    await s.findByText('Ctrl+Alt+K');
    // The dialog stays open, and the new chord toggles the pane while the old one does not.
    await s.findByRole('dialog', { name: 'Preferences' });
    xdotool('key', '--clearmodifiers', 'ctrl+shift+period');
    await sleep(500);
    assert.equal(paneShown(s), false);
    xdotool('key', '--clearmodifiers', 'ctrl+alt+k');
    await waitUntil(() => paneShown(s), 'the pane on screen');
  },
);

test(
  'the global shortcut shows the pane, and Ctrl+Enter saves the task with its notes',
  { vault: VAULT },
  async (s) => {
    await ready(s);
    const windows = await windowsByLabel(s);
    await s.switchTo(windows.main);
    await inboxShows(s, ['Alpha', 'Gamma']);
    await s.switchTo(windows['quick-pane']);
    assert.equal(await s.execute('return document.title;'), 'Quick Pane');
    await s.waitFor(
      'return document.querySelector("textarea[placeholder=\'New task...\']") !== null;',
      'the capture form',
    );
    assert.equal(paneShown(s), false);

    xdotool('key', '--clearmodifiers', 'ctrl+shift+period');
    await waitUntil(() => paneShown(s), 'the pane on screen');
    const title = await s.findByPlaceholder('New task...');
    await s.waitFor('return document.activeElement === arguments[0];', 'the title focused', {
      args: [title],
    });
    await s.type(title, 'Buy milk');
    await s.press('Ctrl+Shift+Enter');
    const notes = await s.findByPlaceholder('Notes...');
    await s.waitFor('return document.activeElement === arguments[0];', 'the notes focused', {
      args: [notes],
    });
    await s.type(notes, 'Two litres, semi-skimmed');
    if (shots) await s.screenshot(join(shots, 'quick-pane.png'));
    await s.press('Ctrl+Enter');

    await waitUntil(() => !paneShown(s), 'the pane hidden');
    const files = readdirSync(s.vault.tasks).filter((name) => name.endsWith('.md'));
    const captured = files
      .map((name) => ({ name, ...readEntityFile(join(s.vault.tasks, name)) }))
      .filter((file) => file.fields.title === 'Buy milk');
    assert.equal(captured.length, 1, `one file for the task among ${files}`);
    assert.equal(captured[0].fields.status, 'inbox');
    assert.equal(captured[0].body.trim(), 'Two litres, semi-skimmed');

    // The main window's Inbox lists it once.
    await s.switchTo(windows.main);
    await inboxShows(s, ['Alpha', 'Buy milk', 'Gamma']);
    if (shots) await s.screenshot(join(shots, 'inbox-after-capture.png'));
  },
);

test(
  'Escape closes a picker first and then the pane; a theme chosen in the main window reaches it',
  { vault: VAULT },
  async (s) => {
    await ready(s);
    const windows = await windowsByLabel(s);
    await s.switchTo(windows['quick-pane']);
    assert.equal(await s.execute('return document.documentElement.className;'), 'light');
    xdotool('key', '--clearmodifiers', 'ctrl+shift+period');
    await waitUntil(() => paneShown(s), 'the pane on screen');
    const title = await s.findByPlaceholder('New task...');
    await s.waitFor('return document.activeElement === arguments[0];', 'the title focused', {
      args: [title],
    });
    await s.type(title, 'Water the plants');
    await s.press('Ctrl+D');
    await s.findByPlaceholder('Scheduled');
    if (shots) await s.screenshot(join(shots, 'quick-pane-picker.png'));
    await s.press('Escape');
    await s.waitForGone({ placeholder: 'Scheduled' });
    await s.waitFor('return document.activeElement === arguments[0];', 'the title again', {
      args: [title],
    });
    assert.equal(paneShown(s), true);
    await s.press('Escape');
    await waitUntil(() => !paneShown(s), 'the pane hidden');
    assert.equal(await s.property(title, 'value'), '');

    await s.switchTo(windows.main);
    await openPreferences(s);
    await s.click({ role: 'combobox', name: 'Color Theme' });
    await s.click({ role: 'option', name: 'Dark' });
    await s.switchTo(windows['quick-pane']);
    await s.waitFor('return document.documentElement.className === "dark";', 'the dark pane');
  },
);

// The texts of the toasts on screen.
const toastTexts = (s) =>
  s.execute(`return [...document.querySelectorAll('[data-sonner-toast]')]
    .map((toast) => toast.innerText.replace(/\\s+/g, ' ').trim());`);

const waitForToast = (s, pattern) =>
  waitUntil(async () => (await toastTexts(s)).find((text) => pattern.test(text)), `a toast ${pattern}`);

// A home with the vault and a preferences.json of these bytes, for a start that reads them.
function homeWith(preferencesBytes) {
  const home = mkdtempSync(join(tmpdir(), 'quorla-e2e-'));
  const vault = writeVault(home, VAULT);
  const text = preferencesBytes(vault);
  writeFileSync(join(dataDir(home), 'preferences.json'), text);
  return { home, vault, text };
}

test(
  'a stray comma in preferences.json: the user is told, and a toggle keeps the bytes aside',
  {
    start: () => {
      const { home, vault, text } = homeWith((v) =>
        JSON.stringify({ theme: 'dark', tasksDir: v.tasks, areasDir: v.areas, projectsDir: v.projects }, null, 2)
          .replace('"dark",', '"dark",,'),
      );
      return startSession(app, {}, { home }).then((s) => Object.assign(s, { vault, original: text }));
    },
  },
  async (s) => {
    await ready(s);
    const told = await waitForToast(s, /Preferences could not be read/);
    assert.match(told, /Failed to parse preferences: .*preferences\.json\.unreadable/);
    const file = join(dataDir(s.home), 'preferences.json');
    const kept = `${file}.unreadable`;
    assert.equal(readFileSync(file, 'utf8'), s.original, 'nothing written at start');
    assert.equal(existsSync(kept), false);

    await openPreferences(s);
    // The window's menu bar comes a moment after start and shortens the page, which centres the
    // dialog again: a click aimed at the switch before that lands beside it. The switch is
    // clicked once it has stood still for a while.
    await s.waitFor(
      `const e = document.querySelector('[role=dialog] [role=switch]');
      const at = JSON.stringify(e.getBoundingClientRect());
      const now = performance.now();
      if (window.__switchAt?.at !== at) window.__switchAt = { at, since: now };
      return !e.disabled && now - window.__switchAt.since > 500;`,
      'the switch standing still',
    );
    await s.click({ role: 'switch', name: /Obsidian/ });
    const saved = await waitForToast(s, /was kept as/);
    assert.equal(saved, `Preferences saved The preferences file that could not be read was kept as ${kept}`);
    assert.equal(readFileSync(kept, 'utf8'), s.original, 'the original bytes survive');
    assert.equal(JSON.parse(readFileSync(file, 'utf8')).showObsidianFeatures, true);
    if (shots) await s.screenshot(join(shots, 'preferences-kept.png'));
    // The toast has the large shadow of its class, not the library's smaller one.
    const shadow = await s.execute(
      `return getComputedStyle(document.querySelector('[data-sonner-toast]')).boxShadow;`,
    );
    assert.match(shadow, /10px 15px -3px.*4px 6px -4px/, shadow);
  },
);

test('Escape in the ignore-patterns input clears it and leaves the dialog open', { vault: VAULT }, async (s) => {
  const dialog = await openPreferences(s);
  await s.click({ role: 'button', name: 'Vault' });
  const patterns = await s.find({ css: '[data-slot=tag-input] input' });
  await s.type(patterns, 'draft-');
  await s.press('Escape');
  await sleep(400);
  await s.findByRole('dialog', { name: 'Preferences' });
  assert.equal(await s.property(patterns, 'value'), '');
  assert.equal(await s.execute('return document.activeElement === arguments[0];', patterns), false);
  assert.equal(storedPreferences(s).ignore, null, 'nothing stored');
  // A second Escape closes the dialog.
  await s.press('Escape');
  await s.waitForGone({ role: 'dialog', name: 'Preferences' });
  assert.ok(dialog);
});

test(
  'a companion configuration with a missing tasks folder keeps the working vault, also after a restart',
  { vault: VAULT },
  async (s) => {
    const missing = join(s.home, 'no-such-tasks');
    writeFileSync(join(s.home, '.quorla.json'), JSON.stringify({ tasksDir: missing }));
    const before = readFileSync(join(dataDir(s.home), 'preferences.json'), 'utf8');
    await openPreferences(s);
    await s.click({ role: 'button', name: 'Vault' });
    await s.click({ role: 'button', name: 'Read from CLI Config' });
    await waitForToast(s, /Reinitializing vault failed.*One or more vault directories do not exist/);
    await waitForToast(s, /Failed to reload vault.*The vault settings that worked are kept\./);
    if (shots) await s.screenshot(join(shots, 'preferences-import-refused.png'));
    assert.equal(readFileSync(join(dataDir(s.home), 'preferences.json'), 'utf8'), before);
    assert.equal((await invoke(s, 'is_vault_configured')).ok, true);
    await s.press('Escape');
    await s.waitForGone({ role: 'dialog', name: 'Preferences' });
    await inboxShows(s, ['Alpha', 'Gamma']);

    // The next start opens the same vault.
    s.keepHome = true;
    await s.close();
    const again = await startSession(app, {}, { home: s.home });
    try {
      await ready(again);
      await waitUntil(async () => (await invoke(again, 'is_vault_configured')).ok, 'the vault');
      await inboxShows(again, ['Alpha', 'Gamma']);
    } finally {
      await again.close();
    }
  },
);

test(
  'in the quick pane Ctrl+Shift+D opens the due picker and Alt+Shift+D the defer picker',
  { vault: VAULT },
  async (s) => {
    await ready(s);
    const windows = await windowsByLabel(s);
    await s.switchTo(windows['quick-pane']);
    xdotool('key', '--clearmodifiers', 'ctrl+shift+period');
    await waitUntil(() => paneShown(s), 'the pane on screen');
    const title = await s.findByPlaceholder('New task...');
    await s.waitFor('return document.activeElement === arguments[0];', 'the title focused', {
      args: [title],
    });
    for (const [chord, picker, other] of [
      ['Ctrl+Shift+D', 'Due', 'Defer'],
      ['Alt+Shift+D', 'Defer', 'Due'],
    ]) {
      await s.press(chord);
      await s.findByPlaceholder(picker);
      assert.equal((await s.findAll({ placeholder: other })).length, 0, `${chord}: only ${picker}`);
      if (shots) await s.screenshot(join(shots, `quick-pane-${picker.toLowerCase()}.png`));
      await s.press('Escape');
      await s.waitForGone({ placeholder: picker });
    }
  },
);

await runTests(
  tests,
  'preferences and quick-pane tests',
  (t) => (t.start ? t.start() : startSession(app, {}, { vault: t.vault })),
  (session) => rmSync(session.home, { recursive: true, force: true }),
);

