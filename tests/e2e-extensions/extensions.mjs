// End-to-end suite of the extensions the pages call, on the shell with the fixture pages:
//   node extensions.mjs BUILD_DIR        (under tests/e2e/run.sh: Xvfb, openbox, a session bus)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';

import { sleep, startSession } from '../e2e/lib.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/tests/e2e/quorla-extensions-fixture`;

const tests = [];
const test = (name, body) => tests.push({ name, body });

const invoke = (session, cmd, args) =>
  session.run('return await window.__QUORLA_IPC__.invoke(args[0], args[1]);', cmd, args);

// The X window of the main window (undecorated, so its top-left is the menu bar's).
function mainWindow() {
  const ids = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', '^Quorla Desktop$'])
    .toString().trim().split('\n');
  return ids[ids.length - 1];
}

test('a menu set as the app menu shows in the window and reports its clicks', async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  const made = await s.run(`
    const ipc = window.__QUORLA_IPC__;
    window.clicks = [];
    const handler = () => '__CHANNEL__:' + ipc.transformCallback((raw) => {
      if ('message' in raw) window.clicks.push(raw.message);
    });
    const [ping] = await ipc.invoke('plugin:menu|new', { kind: 'MenuItem', handler: handler(),
      options: { id: 'ping', text: 'Ping', accelerator: 'CmdOrCtrl+P', enabled: true } });
    const [sep] = await ipc.invoke('plugin:menu|new', { kind: 'Predefined', options: { item: 'Separator' } });
    const [copy] = await ipc.invoke('plugin:menu|new', { kind: 'Predefined', options: { item: 'Copy', text: 'Copy' } });
    const [edit] = await ipc.invoke('plugin:menu|new', { kind: 'Submenu',
      options: { text: 'Edit', items: [[sep, 'Predefined'], [copy, 'Predefined']] } });
    const [menu] = await ipc.invoke('plugin:menu|new', { kind: 'Menu', options: { items: [[ping, 'MenuItem'], [edit, 'Submenu']] } });
    return await ipc.invoke('plugin:menu|set_as_app_menu', { rid: menu });`);
  assert.deepEqual(made, { value: null });
  await sleep(300);  // the bar is laid out
  const window = mainWindow();
  // A release within half a second of the press that opened the bar is taken as the start of a
  // drag through the menus, so the button is held a little longer.
  execFileSync('xdotool', ['mousemove', '--window', window, '14', '10', 'mousedown', '1', 'sleep', '0.7', 'mouseup', '1']);
  const clicks = await s.waitFor('return window.clicks.length ? window.clicks : null;', 'the click');
  assert.deepEqual(clicks, ['ping']);

  // A bad description is a clear error, and the menu still works.
  assert.deepEqual(await invoke(s, 'plugin:menu|new', { kind: 'Check', options: { text: 'x' } }), {
    thrown: 'Unknown menu item kind "Check"',
  });
  assert.deepEqual(await invoke(s, 'plugin:menu|set_as_app_menu', { rid: 9999 }), {
    thrown: 'No menu with resource id 9999',
  });
});

test('a pop-up menu answers once it has closed, and reports a choice', async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  const popup = () => s.execute(`
    const ipc = window.__QUORLA_IPC__;
    window.popupDone = null;
    window.clicks = [];
    (async () => {
      const handler = '__CHANNEL__:' + ipc.transformCallback((raw) => {
        if ('message' in raw) window.clicks.push(raw.message);
      });
      const [item] = await ipc.invoke('plugin:menu|new', { kind: 'MenuItem', handler, options: { id: 'alpha', text: 'Alpha' } });
      const [menu] = await ipc.invoke('plugin:menu|new', { kind: 'Menu', options: { items: [item] } });
      await ipc.invoke('plugin:menu|popup', { rid: menu, window: null, at: null });
      window.popupDone = 'closed';
      // The menu is freed once closed.
      window.afterClose = await ipc.invoke('plugin:menu|popup', { rid: menu }).catch((e) => e);
    })().catch((e) => { window.popupDone = 'error: ' + e; });`);
  execFileSync('xdotool', ['mousemove', '--window', mainWindow(), '300', '200']);

  await popup();
  await sleep(500);
  assert.equal(await s.execute('return window.popupDone;'), null);
  execFileSync('xdotool', ['key', 'Escape']);
  assert.equal(await s.waitFor('return window.popupDone;', 'the pop-up to close'), 'closed');
  assert.deepEqual(await s.execute('return window.clicks;'), []);
  assert.match(await s.waitFor('return window.afterClose;', 'the second pop-up'), /^No menu with resource id \d+$/);

  await popup();
  await sleep(500);
  execFileSync('xdotool', ['mousemove_relative', '20', '12', 'mousedown', '1', 'sleep', '0.7', 'mouseup', '1']);
  assert.equal(await s.waitFor('return window.popupDone;', 'the pop-up to close'), 'closed');
  assert.deepEqual(await s.waitFor('return window.clicks.length ? window.clicks : null;', 'the choice'), ['alpha']);
});

test('the folder chooser answers the chosen folder, or null when cancelled', async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  const folder = `${s.home}/Vault Tasks`;
  mkdirSync(folder, { recursive: true });
  const choose = (options) => s.execute(`
    window.chosen = undefined;
    window.__QUORLA_IPC__.invoke('plugin:dialog|open', { options: arguments[0] })
      .then((path) => { window.chosen = { path }; }, (error) => { window.chosen = { error }; });`, options);
  const dialog = () =>
    execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', '^Choose a Folder$'], { timeout: 10000 })
      .toString().trim().split('\n').pop();

  await choose({ directory: true, multiple: false, defaultPath: s.home });
  execFileSync('xdotool', ['windowactivate', '--sync', dialog(), 'key', '--delay', '100', 'Escape']);
  assert.deepEqual(await s.waitFor('return window.chosen;', 'the cancelled dialog'), { path: null });

  // Starting in the folder, the chooser's Select button picks it.
  await choose({ directory: true, multiple: false, defaultPath: folder });
  execFileSync('xdotool', ['windowactivate', '--sync', dialog(), 'key', '--delay', '300', 'alt+s']);
  assert.deepEqual(await s.waitFor('return window.chosen;', 'the chosen folder'), { path: folder });

  assert.deepEqual(await invoke(s, 'plugin:dialog|open', { options: { directory: 'yes' } }), {
    thrown: 'invalid args `options.directory` for command `open`',
  });
});

test('text written by the page can be read back from the X clipboard', async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  const text = '---\ntitle: "Buy milk ✓"\n---\nBody with <html> & "quotes"';
  assert.deepEqual(await invoke(s, 'plugin:clipboard-manager|write_text', { text }), { value: null });
  const read = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { timeout: 5000 }).toString();
  assert.equal(read, text);
  assert.deepEqual(await invoke(s, 'plugin:clipboard-manager|write_text', { text: 5 }), {
    thrown: 'invalid args `text` for command `write_text`',
  });
});

test('the opener refuses what its scopes do not allow', async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  for (const url of ['file:///etc/passwd', 'javascript:alert(1)', 'HTTPS://example.com']) {
    assert.deepEqual(await invoke(s, 'plugin:opener|open_url', { url }), {
      thrown: `Not allowed to open url ${url}`,
    });
  }
  assert.deepEqual(await invoke(s, 'plugin:opener|open_url', { url: 'https://example.com', with: 'sh' }), {
    thrown: 'Opening with a named program is not allowed',
  });
  assert.deepEqual(await invoke(s, 'plugin:opener|open_path', { path: 'relative.md' }), {
    thrown: 'Not an absolute path: relative.md',
  });
});

test('the OS locale and the updater are reachable', async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  const locale = await invoke(s, 'plugin:os|locale', {});
  assert.ok(locale.value === null || /^[A-Za-z]{2,3}(-[A-Za-z0-9]+)*$/.test(locale.value), JSON.stringify(locale));
  // The configured endpoint is not reachable from the test machine: the check fails, the app runs on.
  const check = await invoke(s, 'plugin:updater|check', {});
  assert.equal(typeof check.thrown, 'string');
  assert.deepEqual(await invoke(s, 'plugin:os|locale', {}), locale);
});

const TEST_TIMEOUT_MS = 60000;
let failed = 0;
for (const { name, body } of tests) {
  const started = Date.now();
  let session;
  try {
    session = await startSession(app);
    await Promise.race([
      body(session),
      sleep(TEST_TIMEOUT_MS).then(() => {
        throw new Error(`timed out after ${TEST_TIMEOUT_MS} ms`);
      }),
    ]);
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    failed += 1;
    console.log(`FAIL ${name}\n     ${error.stack ?? error}`);
  } finally {
    if (session) await session.close();
  }
}
console.log(failed ? `${failed} of ${tests.length} extension end-to-end tests failed` : `${tests.length} extension end-to-end tests passed`);
process.exit(failed ? 1 : 0);
