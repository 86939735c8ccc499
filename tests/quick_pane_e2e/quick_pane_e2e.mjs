// End-to-end checks of the quick pane: the global shortcut under a real X server and window
// manager, the pane page's focus and blur, a key held by another client, and moving the shortcut
// with update_quick_pane_shortcut. Usage: node quick_pane_e2e.mjs FIXTURE KEY_HOLDER
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createInterface } from 'node:readline';

const [fixturePath, keyHolderPath] = process.argv.slice(2);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const xdotool = (...args) => execFileSync('xdotool', args);

let failures = 0;
function check(condition, what, detail = '') {
  console.log(`${condition ? 'ok' : 'FAIL'} - ${what}${condition || !detail ? '' : `: ${detail}`}`);
  if (!condition) failures += 1;
}

// ---- the fixture and its output ----
const app = spawn(fixturePath, [], { stdio: ['pipe', 'pipe', 'inherit'] });
const lines = [];
const waiters = [];
createInterface({ input: app.stdout }).on('line', (line) => {
  if (!line.startsWith('E2E ')) {
    if (process.env.QUICK_PANE_E2E_VERBOSE) console.log(`# ${line}`);
    return;
  }
  const rest = line.slice(4);
  const space = rest.indexOf(' ');
  const entry = {
    kind: space < 0 ? rest : rest.slice(0, space),
    text: space < 0 ? '' : rest.slice(space + 1),
  };
  if (entry.kind === 'REPORT') entry.report = JSON.parse(entry.text);
  lines.push(entry);
  for (const waiter of [...waiters]) waiter();
});
let exited = null;
app.on('exit', (code, signal) => {
  exited = { code, signal };
  for (const waiter of [...waiters]) waiter();
});

// Resolves with the first line from index `from` on that matches, or null after the timeout.
function waitFor(predicate, from, timeoutMs = 10000) {
  return new Promise((resolve) => {
    let timer;
    const test = () => {
      const found = lines.slice(from).find(predicate);
      if (found || exited) {
        clearTimeout(timer);
        waiters.splice(waiters.indexOf(test), 1);
        resolve(found ?? null);
      }
    };
    timer = setTimeout(() => {
      waiters.splice(waiters.indexOf(test), 1);
      resolve(null);
    }, timeoutMs);
    waiters.push(test);
    test();
  });
}
const reports = (from, kind) =>
  lines.slice(from).filter((l) => l.report && l.report.kind === kind && l.report.window === 'quick-pane');

async function state() {
  const from = lines.length;
  app.stdin.write('state\n');
  const line = await waitFor((l) => l.kind === 'STATE', from);
  const fields = Object.fromEntries(
    (line?.text ?? '').split(' ').map((pair) => pair.split('=')).map(([k, v]) => [k, Number(v)]),
  );
  return fields;
}

let tags = 0;
async function run(command, args) {
  const tag = `t${(tags += 1)}`;
  const from = lines.length;
  app.stdin.write(`run ${tag} ${command} ${JSON.stringify(args)}\n`);
  const line = await waitFor((l) => l.report?.kind === 'answer' && l.report.tag === tag, from);
  return line?.report ?? { ok: false, error: 'no answer' };
}

// Polls the pane's state until `predicate` holds or 5 s have passed; answers the last state.
// The window manager maps, places and focuses the window asynchronously.
async function stateWhen(predicate) {
  const until = Date.now() + 5000;
  let s = await state();
  while (!predicate(s) && Date.now() < until) {
    await sleep(50);
    s = await state();
  }
  return s;
}

// Presses the chord once; waits for the pane to be in `visible` state, or reports what it is.
async function pressAndExpect(keys, visible) {
  xdotool('key', '--clearmodifiers', keys);
  return stateWhen((s) => s.visible === (visible ? 1 : 0));
}

// The resident memory of the fixture and every process it started (web, network).
function residentKiB(rootPid) {
  const children = new Map();
  const rss = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const status = readFileSync(`/proc/${name}/status`, 'utf8');
      const ppid = Number(/^PPid:\s+(\d+)/m.exec(status)[1]);
      const vmrss = /^VmRSS:\s+(\d+)/m.exec(status);
      rss.set(Number(name), vmrss ? Number(vmrss[1]) : 0);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {
      // the process ended while we looked
    }
  }
  const all = [];
  const walk = (pid) => {
    all.push(pid);
    for (const child of children.get(pid) ?? []) walk(child);
  };
  walk(rootPid);
  return { total: all.reduce((sum, pid) => sum + (rss.get(pid) ?? 0), 0), processes: all.length };
}

try {
  // Both pages load; the pane's page is listening to its window.
  const loaded = await Promise.all([
    waitFor((l) => l.report?.kind === 'loaded' && l.report.window === 'main', 0, 30000),
    waitFor((l) => l.report?.kind === 'loaded' && l.report.window === 'quick-pane', 0, 30000),
  ]);
  check(loaded.every(Boolean), 'main page and pane page loaded');
  check((await state()).visible === 0, 'the pane starts hidden');

  // The default shortcut shows the pane centred on the (only) monitor with the page focused.
  let from = lines.length;
  let s = await pressAndExpect('ctrl+shift+period', true);
  check(s.visible === 1, 'ctrl+shift+period shows the pane', JSON.stringify(s));
  s = await stateWhen((t) => t.x === 560 && t.y === 190);
  check(s.x === 560 && s.y === 190, 'the pane is centred on the 1920x1080 monitor', JSON.stringify(s));
  check(
    (await waitFor((l) => l.report?.kind === 'focus' && l.report.window === 'quick-pane', from)) !== null,
    'the pane page receives its focus event',
  );
  check((await stateWhen((t) => t.active === 1)).active === 1, 'the pane is the active window');

  from = lines.length;
  s = await pressAndExpect('ctrl+shift+period', false);
  check(s.visible === 0, 'a second press hides the pane', JSON.stringify(s));
  check(
    (await waitFor((l) => l.report?.kind === 'blur' && l.report.window === 'quick-pane', from)) !== null,
    'the pane page receives its blur event',
  );

  // Holding the chord past the server's auto-repeat delay (660 ms by default, then 25 a second).
  from = lines.length;
  xdotool('keydown', 'ctrl+shift+period');
  await sleep(1500);
  xdotool('keyup', 'period');
  xdotool('keyup', 'ctrl+shift');
  s = await stateWhen((t) => t.visible === 1 && t.active === 1);
  await waitFor((l) => l.report?.kind === 'focus' && l.report.window === 'quick-pane', from);
  await sleep(500); // room for any further toggle to show itself
  s = await state();
  check(s.visible === 1, 'holding the shortcut toggles once (shown)', JSON.stringify(s));
  check(reports(from, 'focus').length === 1, 'one focus event for one held press',
    `${reports(from, 'focus').length} focus events`);
  await pressAndExpect('ctrl+shift+period', false);

  // Moving the shortcut: the old chord does nothing, the new one toggles.
  let answer = await run('update_quick_pane_shortcut', { shortcut: 'CmdOrCtrl+Shift+K' });
  check(answer.ok && answer.value === null, 'update_quick_pane_shortcut answers null', JSON.stringify(answer));
  xdotool('key', '--clearmodifiers', 'ctrl+shift+period');
  await sleep(500);
  check((await state()).visible === 0, 'the old chord no longer shows the pane');
  s = await pressAndExpect('ctrl+shift+k', true);
  check(s.visible === 1, 'the new chord shows the pane', JSON.stringify(s));
  s = await pressAndExpect('ctrl+shift+k', false);
  check(s.visible === 0, 'the new chord hides the pane', JSON.stringify(s));

  // A chord that another X client holds.
  const holder = spawn(keyHolderPath, ['j', 'ctrl', 'alt'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const held = await new Promise((resolve) => holder.stdout.once('data', (d) => resolve(String(d).trim())));
  check(held === 'held', 'another client holds ctrl+alt+j', held);
  answer = await run('update_quick_pane_shortcut', { shortcut: 'CmdOrCtrl+Alt+J' });
  check(
    !answer.ok &&
      answer.error ===
        "Failed to register shortcut 'CmdOrCtrl+Alt+J': Ctrl+Alt+J is already taken by another " +
          'application (the X server refused the key grab)',
    'a held chord is refused with the error text',
    JSON.stringify(answer),
  );
  holder.stdin.end();
  xdotool('key', '--clearmodifiers', 'ctrl+shift+k');
  await sleep(500);
  check((await state()).visible === 0, 'after the refusal no quick-pane shortcut is left');

  // Texts from the page that are not one key with modifiers.
  for (const bad of ['', 'CmdOrCtrl+Shift', 'CmdOrCtrl+K+J', 'CmdOrCtrl+Hyper', 'K'.repeat(10000)]) {
    answer = await run('update_quick_pane_shortcut', { shortcut: bad });
    check(
      !answer.ok && typeof answer.error === 'string' &&
        answer.error.startsWith(`Failed to register shortcut '${bad}': `),
      `update_quick_pane_shortcut refuses ${JSON.stringify(bad.slice(0, 20))}${bad.length > 20 ? '...' : ''}`,
      JSON.stringify(answer).slice(0, 200),
    );
  }
  answer = await run('update_quick_pane_shortcut', { shortcut: 5 });
  check(!answer.ok, 'a shortcut that is not a text is refused', JSON.stringify(answer));

  // null goes back to the default.
  answer = await run('update_quick_pane_shortcut', { shortcut: null });
  check(answer.ok, 'update_quick_pane_shortcut with null answers null', JSON.stringify(answer));
  s = await pressAndExpect('ctrl+shift+period', true);
  check(s.visible === 1, 'the default chord is back', JSON.stringify(s));

  // The commands from the page.
  answer = await run('dismiss_quick_pane', {});
  check(answer.ok && (await state()).visible === 0, 'dismiss_quick_pane hides the pane');
  answer = await run('dismiss_quick_pane', {});
  check(answer.ok, 'dismiss_quick_pane on a hidden pane answers null');
  answer = await run('show_quick_pane', {});
  check(answer.ok && (await state()).visible === 1, 'show_quick_pane shows the pane');
  answer = await run('toggle_quick_pane', {});
  check(answer.ok && (await state()).visible === 0, 'toggle_quick_pane hides it again');

  const memory = residentKiB(app.pid);
  console.log(
    `# resident memory with both windows loaded: ${Math.round(memory.total / 1024)} MiB over ` +
      `${memory.processes} processes`,
  );
} finally {
  app.stdin.end();
  await Promise.race([new Promise((resolve) => app.once('exit', resolve)), sleep(5000)]);
  if (exited === null) app.kill('SIGKILL');
}

if (exited && exited.code !== 0 && exited.signal === null) {
  check(false, 'the fixture exits cleanly', `exit code ${exited.code}`);
}
console.log(failures === 0 ? '# all passed' : `# ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
