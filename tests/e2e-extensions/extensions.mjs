// End-to-end suite of the extensions the pages call, on the shell with the fixture pages:
//   node extensions.mjs BUILD_DIR        (under tests/e2e/run.sh: Xvfb, openbox, a session bus)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { resolve } from 'node:path';

import { runTests, sleep, startSession } from '../e2e/lib.mjs';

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

// A release service on 127.0.0.1 over HTTPS with a test CA, and a minisign key pair, made now.
async function releaseService() {
  const dir = mkdtempSync(join(tmpdir(), 'quorla-e2e-updater-'));
  const openssl = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: 'ignore' });
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  openssl('req', '-x509', ...ec, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Quorla Test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  openssl('req', ...ec, '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1');
  writeFileSync(join(dir, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  openssl('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-set_serial', '1', '-days', '2',
    '-out', 'server.pem', '-extfile', 'ext.cnf');

  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const keyId = randomBytes(8);
  const rawPublic = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const keyLine = Buffer.concat([Buffer.from('Ed'), keyId, rawPublic]).toString('base64');
  const pubkey = Buffer.from(`untrusted comment: minisign public key: ${Buffer.from(keyId).reverse().toString('hex').toUpperCase()}\n${keyLine}\n`).toString('base64');
  // As a release is signed: the trusted comment names the version.
  const signature = (data, version) => {
    const sig = sign(null, createHash('blake2b512').update(data).digest(), privateKey);
    const trusted = `timestamp:1765800000\tfile:quorla-desktop\tversion:${version}`;
    const global = sign(null, Buffer.concat([sig, Buffer.from(trusted)]), privateKey);
    const line = Buffer.concat([Buffer.from('ED'), keyId, sig]).toString('base64');
    return Buffer.from(`untrusted comment: signature from a test key\n${line}\ntrusted comment: ${trusted}\n${global.toString('base64')}\n`).toString('base64');
  };

  const routes = new Map();
  const server = createServer({ key: readFileSync(join(dir, 'server.key')), cert: readFileSync(join(dir, 'server.pem')) },
    (req, res) => {
      const body = routes.get(req.url);
      if (body === undefined) return res.writeHead(404).end();
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': Buffer.byteLength(body) });
      res.end(body);
    });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const base = `https://127.0.0.1:${server.address().port}`;
  writeFileSync(join(dir, 'settings.json'), JSON.stringify({ endpoints: [`${base}/latest.json`], pubkey }));
  writeFileSync(join(dir, 'quorla-desktop'), '\x7fELF old release', { mode: 0o755 });
  const release = (version, served, signed = served, signedVersion = version) => {
    routes.set('/pkg/quorla-desktop', served);
    routes.set('/latest.json', JSON.stringify({
      version, notes: 'Faster boards', pub_date: '2026-12-01T10:00:00Z',
      platforms: { 'linux-x86_64': { url: `${base}/pkg/quorla-desktop`, signature: signature(signed, signedVersion) } },
    }));
  };
  return {
    dir, release, installed: () => readFileSync(join(dir, 'quorla-desktop')),
    close: () => { server.close(); rmSync(dir, { recursive: true, force: true }); },
  };
}

const updateFlow = `
  const ipc = window.__QUORLA_IPC__;
  const update = await ipc.invoke('plugin:updater|check', {});
  if (!update) return { update };
  const events = [];
  const onEvent = '__CHANNEL__:' + ipc.transformCallback((raw) => { if ('message' in raw) events.push(raw.message); });
  try {
    const installed = await ipc.invoke('plugin:updater|download_and_install', { onEvent, rid: update.rid });
    return { update, installed, events };
  } catch (error) {
    return { update, error, events };
  }`;

test('the updater installs a signed release and refuses a tampered one', async () => {
  const service = await releaseService();
  const session = await startSession(app, { QUORLA_E2E_UPDATER_DIR: service.dir });
  try {
    await session.waitFor('return window.__probe;', 'the page module');
    service.release('0.1.2', Buffer.from('\x7fELF same release'));
    assert.deepEqual((await session.run(updateFlow)).value, { update: null });

    const release = Buffer.concat([Buffer.from('\x7fELF release 0.2.0 '), randomBytes(300000)]);
    service.release('0.2.0', release);
    const { update, installed, events } = (await session.run(updateFlow)).value;
    assert.equal(update.version, '0.2.0');
    assert.equal(update.currentVersion, '0.1.2');
    assert.equal(update.body, 'Faster boards');
    assert.equal(installed, null);
    assert.deepEqual(events[0], { event: 'Started', data: { contentLength: release.length } });
    assert.deepEqual(events.at(-1), { event: 'Finished' });
    const chunks = events.slice(1, -1);
    assert.ok(chunks.every((e) => e.event === 'Progress'));
    assert.equal(chunks.reduce((sum, e) => sum + e.data.chunkLength, 0), release.length);
    assert.ok(service.installed().equals(release));
    assert.equal(statSync(join(service.dir, 'quorla-desktop')).mode & 0o777, 0o755);

    const tampered = Buffer.from(release);
    tampered[100] ^= 1;
    service.release('0.3.0', tampered, release);
    const refused = (await session.run(updateFlow)).value;
    assert.equal(refused.error, 'The signature does not match the package');
    assert.deepEqual(refused.events.map((e) => e.event).filter((e) => e !== 'Progress'), ['Started']);
    assert.ok(service.installed().equals(release));

    // An older release, validly signed, under a manifest that claims a newer version.
    const older = Buffer.concat([Buffer.from('\x7fELF release 0.1.5 '), randomBytes(1000)]);
    service.release('0.4.0', older, older, '0.1.5');
    const downgrade = (await session.run(updateFlow)).value;
    assert.equal(downgrade.update.version, '0.4.0');
    assert.equal(downgrade.error,
      "The package is signed as version 0.1.5, not as the release manifest's version 0.4.0");
    assert.ok(service.installed().equals(release));
    assert.deepEqual(readdirSync(service.dir).filter((name) => name.startsWith('.quorla-desktop')), []);
  } finally {
    await session.close();
    service.close();
  }
});

await runTests(tests, 'extension end-to-end tests', (test) =>
  test.body.length ? startSession(app) : undefined,
);
