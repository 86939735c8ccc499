// End-to-end tests of the application itself: start-up with a vault from the preferences,
// the vault commands through the page interface, the watcher's event, the single-instance
// hand-over and the close of the main window.
//   node app.mjs BUILD_DIR
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { appendFileSync, existsSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { runTests, sleep, startSession, waitUntil } from './lib.mjs';
import { IDENTIFIER, dataDir, readEntityFile } from './vault.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const app = `${buildDir}/quorla-desktop`;

// A title and a body in many scripts, beyond U+FFFF too, as the user's files hold them.
const WIDE_TITLE = 'Zwei über Привет שלום 東京 한국어 🚀 🧑‍🚀';
const WIDE_BODY = 'é\u2028 line and paragraph\u2029 separators, a tab\t"quoted" \\ 🚀';

// A small vault named in the preferences, so that start-up initialises it.
const vault = {
  tasks: {
    'alpha.md': '---\ntitle: Alpha\nstatus: inbox\n---\nFirst\n',
    'beta.md': '---\ntitle: Beta\nstatus: in-progress\narea: "[[Work]]"\n---\n',
    'wide.md': `---\ntitle: "${WIDE_TITLE}"\nstatus: inbox\n---\n${WIDE_BODY}\n`,
  },
  areas: { 'work.md': '---\ntitle: Work\nstatus: active\n---\n' },
};

const invoke = (s, cmd, args = {}) =>
  s.run(
    `try { return { ok: await window.__QUORLA_IPC__.invoke(args[0], args[1]) }; }
     catch (error) { return { error }; }`,
    cmd,
    args,
  ).then((r) => r.value);

const tests = [];
const test = (name, body) => tests.push({ name, body });

test('the page reads the vault named in the preferences and sees outside edits', async (s) => {
  await s.waitFor('return document.readyState === "complete";', 'the main page');
  const listed = await invoke(s, 'list_tasks');
  assert.deepEqual(listed.ok.map((t) => t.title).sort(), ['Alpha', 'Beta', WIDE_TITLE].sort());
  const beta = listed.ok.find((t) => t.title === 'Beta');
  assert.equal(beta.area, '[[Work]]');
  assert.equal(beta.status, 'in-progress');
  // Texts beyond ASCII arrive unchanged, in the list and alone.
  const wide = listed.ok.find((t) => t.path.endsWith('wide.md'));
  assert.deepEqual([wide.title, wide.body], [WIDE_TITLE, WIDE_BODY]);
  const alone = (await invoke(s, 'get_task', { id: wide.id })).ok;
  assert.deepEqual([alone.title, alone.body], [WIDE_TITLE, WIDE_BODY]);

  const created = await invoke(s, 'create_task', { options: { title: 'Gamma' } });
  assert.equal(created.ok.title, 'Gamma');
  const written = readEntityFile(created.ok.path);
  assert.match(written.text, /^---\ntitle: Gamma\n/);
  assert.equal(written.fields.status, 'inbox');

  // Listen, let the echo of our own write pass, then change a file from outside.
  await s.run(`
    window.__changes = 0;
    const ipc = window.__QUORLA_IPC__;
    const handler = ipc.transformCallback(() => { window.__changes += 1; });
    await ipc.invoke('plugin:event|listen', { event: 'vault-changed', target: { kind: 'Any' }, handler });`);
  await sleep(600);
  await s.execute('window.__changes = 0;');
  const edited = Date.now();
  appendFileSync(join(s.vault.tasks, 'alpha.md'), 'More\n');
  await s.waitFor('return window.__changes > 0;', 'vault-changed after an outside edit', 5000);
  console.log(`     vault-changed ${Date.now() - edited} ms after the edit`);

  const refreshed = await invoke(s, 'refresh_vault');
  assert.equal(refreshed.ok, null);
  const alpha = (await invoke(s, 'list_tasks')).ok.find((t) => t.title === 'Alpha');
  assert.equal(alpha.body, 'First\nMore');

  const refused = await invoke(s, 'get_task', {});
  assert.equal(
    refused.error,
    'invalid args `id` for command `get_task`: command get_task missing required key id',
  );
});

test('payloads that are not objects are answered by the command rules', async (s) => {
  await s.waitFor('return document.readyState === "complete";', 'the main page');
  const missing = (cmd, key) =>
    `invalid args \`${key}\` for command \`${cmd}\`: command ${cmd} missing required key ${key}`;
  const cases = [
    // A required key is missing from any payload that is not an object.
    ['get_task', [1], { error: missing('get_task', 'id') }],
    ['init_vault', 'text', { error: missing('init_vault', 'tasksDir') }],
    ['greet', true, { error: missing('greet', 'name') }],
    // Commands that run on the task runtime decode by the same rules.
    ['save_emergency_data', 42, { error: missing('save_emergency_data', 'filename') }],
    ['send_native_notification', [], { error: missing('send_native_notification', 'title') }],
    // An optional key is absent; a command without keys runs.
    ['update_quick_pane_shortcut', [], { ok: null }],
    ['is_vault_configured', ['x'], { ok: true }],
  ];
  for (const [cmd, payload, expected] of cases) {
    assert.deepEqual(await invoke(s, cmd, payload), expected, `${cmd} with ${JSON.stringify(payload)}`);
  }
});

test('a second start hands over and exits; the first window comes to the front', async (s) => {
  await s.waitFor('return document.readyState === "complete";', 'the main page');
  await invoke(s, 'plugin:window|minimize');
  await waitUntil(async () => (await invoke(s, 'plugin:window|is_minimized')).ok, 'minimised');

  const second = spawn(app, [], { env: s.env, stdio: 'ignore' });
  const code = await Promise.race([
    new Promise((done) => second.once('exit', (c) => done(c))),
    sleep(15000).then(() => 'still running'),
  ]);
  if (code === 'still running') second.kill('SIGKILL');
  assert.equal(code, 0, 'the second start ends after handing over');
  await waitUntil(async () => !(await invoke(s, 'plugin:window|is_minimized')).ok, 'un-minimised');
});

test('closing main saves the window state, logs the clean-up and ends the app', async (s) => {
  await s.waitFor('return document.readyState === "complete";', 'the main page');
  const socket = join(s.home, 'run', IDENTIFIER, 'instance.sock');
  assert.ok(existsSync(socket), 'the running instance listens');
  // The answer may never arrive: the window goes away with it.
  s.run(`window.__QUORLA_IPC__.invoke('plugin:window|close', {}); return null;`).catch(() => {});
  await waitUntil(() => !existsSync(socket), 'the process to end', 15000);

  const state = JSON.parse(
    readFileSync(join(s.home, '.config', IDENTIFIER, '.window-state.json'), 'utf8'),
  );
  assert.ok(state.main, 'the main window is recorded');
  assert.equal(state['quick-pane'], undefined, 'the quick pane never is');

  const logFile = join(dataDir(s.home), 'logs', 'quorla-desktop.log');
  const log = readFileSync(logFile, 'utf8');
  const order = [
    'Application starting up',
    'Initializing vault from preferences: tasks=',
    'Main window close requested - performing cleanup',
    'Window state saved successfully',
    'Cleanup complete, allowing close to proceed',
  ].map((line) => log.indexOf(line));
  assert.ok(order.every((at) => at >= 0), `every line is logged:\n${log}`);
  assert.deepEqual([...order].sort((a, b) => a - b), order, 'in this order');
  assert.ok(statSync(logFile).size <= 5000000);
  // The log names tasks and vault paths: it is its user's alone.
  assert.equal(statSync(logFile).mode & 0o777, 0o600);
  assert.equal(statSync(join(dataDir(s.home), 'logs')).mode & 0o777, 0o700);
});

await runTests(tests, 'application tests', () => startSession(app, {}, { vault }));
