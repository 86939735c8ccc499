// End-to-end suite: the real executables under Xvfb, driven through WebKitWebDriver.
//   node e2e.mjs BUILD_DIR [--real-pages]
// quorla-desktop-fixture is the application with tests/e2e/fixture-dist as its pages and a few
// test commands; quorla-desktop is the application itself (checked when ui/dist was packed).
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { resolve } from 'node:path';

import { runTests, sleep, startSession } from './lib.mjs';
import { startupTests } from './startup.mjs';

const buildDir = resolve(process.argv[2] ?? 'build');
const realPages = process.argv.includes('--real-pages');
const fixtureApp = `${buildDir}/tests/e2e/quorla-desktop-fixture`;
const realApp = `${buildDir}/quorla-desktop`;

const tests = [];
const test = (name, binary, body) => tests.push({ name, binary, body });

// A page of another origin, counting the requests it gets.
async function foreignServer() {
  let hits = 0;
  const server = createServer((req, res) => {
    hits += 1;
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<script>window.webkit.messageHandlers.quorla.postMessage("{}")</script>');
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${server.address().port}/foreign.html`,
    hits: () => hits,
    close: () => new Promise((done) => server.close(done)),
  };
}

const invoke = (session, cmd, args) =>
  session.run('return await window.__QUORLA_IPC__.invoke(args[0], args[1]);', cmd, args);

test('the page interface exists, frozen, before the page module runs', fixtureApp, async (s) => {
  assert.equal(await s.url(), 'quorla-app://localhost/index.html');
  const probe = await s.waitFor('return window.__probe;', 'the page module');
  assert.deepEqual(probe, {
    ipcAtModuleStart: 'object',
    frozen: true,
    label: 'main',
    platform: 'linux',
    eval: 'EvalError',
  });
  const tampered = await s.execute(`
    'use strict';
    const ipc = window.__QUORLA_IPC__;
    const attempts = [
      () => { window.__QUORLA_IPC__ = {}; },
      () => { ipc.invoke = () => 1; },
      () => { ipc.metadata.currentWindow.label = 'quick-pane'; },
      () => { delete window.__QUORLA_IPC__; },
    ];
    return attempts.map((attempt) => { try { attempt(); return 'changed'; } catch (e) { return e.name; } })
      .concat([window.__QUORLA_IPC__ === ipc, ipc.metadata.currentWindow.label]);`);
  assert.deepEqual(tampered, ['TypeError', 'TypeError', 'TypeError', 'TypeError', true, 'main']);
});

test('pages are served under the content security policy', fixtureApp, async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  const policy = await s.run(
    'const r = await fetch("/index.html"); return [r.headers.get("content-security-policy"), r.headers.get("content-type")];',
  );
  const [csp, type] = policy.value;
  assert.equal(type, 'text/html');
  assert.match(csp, /^default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-[A-Za-z0-9+/]{43}='/);
  assert.match(csp, /connect-src 'self' quorla-app: ipc:$/);
  // The page's own inline script and one added later both stay blocked.
  const inline = await s.run(`
    const script = document.createElement('script');
    script.textContent = 'window.addedInline = true;';
    document.body.appendChild(script);
    await new Promise((r) => setTimeout(r, 100));
    return [window.inlineScriptRan === true, window.addedInline === true];`);
  assert.deepEqual(inline.value, [false, false]);
  const fallback = await s.run('const r = await fetch("/not-in-the-table.svg"); return (await r.text()).includes("fixture page");');
  assert.equal(fallback.value, true);
});

test('invoke round trips, errors and refusals', fixtureApp, async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  const nested = {
    list: [1, 'two', { three: null }],
    text: 'ü "quoted" \\ </script> Привет שלום 東京 🚀 \u2028\u2029 \u0001',
  };
  assert.deepEqual(await invoke(s, 'echo', nested), { value: nested });
  assert.deepEqual(await invoke(s, 'echo_later', nested), { value: nested });
  assert.deepEqual(await invoke(s, 'fail', {}), { thrown: { type: 'fileNotFound', path: '/x' } });
  assert.deepEqual(await invoke(s, 'no_such_command', {}), { thrown: 'Command no_such_command not found' });
  assert.deepEqual(await invoke(s, 'silent', {}), { thrown: 'the command ended without an answer' });
  assert.deepEqual(await invoke(s, 'window_label', {}), { value: 'main' });
  assert.deepEqual(await invoke(s, 'plugin:app|version', {}), { value: '0.1.2' });
  assert.deepEqual(await invoke(s, 'plugin:app|name', {}), { value: 'Quorla Desktop' });
  assert.deepEqual(await invoke(s, 'plugin:window|unmaximize', {}), {
    thrown: 'Command plugin:window|unmaximize not allowed by ACL',
  });
  assert.deepEqual(await invoke(s, 'plugin:window|hide', { label: 'main' }), {
    thrown: 'Command plugin:window|hide not allowed by ACL',
  });
  assert.deepEqual(await invoke(s, 'plugin:fs|exists', {}), { thrown: 'Command plugin:fs|exists not found' });
  assert.deepEqual(await invoke(s, 'plugin:window|is_maximized', { label: 'quick-pane' }), {
    thrown: "window commands act on the caller's own window",
  });
});

test('malformed requests are refused without harm', fixtureApp, async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  const unserialisable = await s.run('return await window.__QUORLA_IPC__.invoke("echo", { n: 10n });');
  assert.equal(unserialisable.thrown.errorName, 'TypeError');
  const raw = await s.run(`
    const post = (m) => window.webkit.messageHandlers.quorla.postMessage(m).then(
      (v) => ['answer', v], (e) => ['error', String(e.message)]);
    const deep = '{"cmd":"echo","page":"p","args":{"a":' + '['.repeat(5000) + ']'.repeat(5000) + '}}';
    return [await post('not json'), await post('[1]'), await post('{"cmd":"echo","page":"p","args":[]}'),
            await post('{"cmd":"plugin:app|version","page":"p","args":[]}'),
            await post(deep), await post(42), await post({ cmd: 'echo' }),
            await post('{"cmd":"echo","page":"p","args":{"t":"é 東 🚀"}}')];`);
  assert.deepEqual(raw.value, [
    ['answer', '{"err":"request is not valid JSON"}'],
    ['answer', '{"err":"request is not an object"}'],
    // An application command judges its own payload; the shell's commands take objects only.
    ['answer', '{"ok":[]}'],
    ['answer', '{"err":"command arguments must be an object"}'],
    ['answer', '{"err":"request nested too deeply"}'],
    ['error', 'a request must be a JSON text'],
    ['error', 'a request must be a JSON text'],
    // Answers travel in ASCII only: characters beyond it as escapes.
    ['answer', '{"ok":{"t":"\\u00e9 \\u6771 \\ud83d\\ude80"}}'],
  ]);
  // Still answering after all that.
  assert.deepEqual(await invoke(s, 'echo', { ok: true }), { value: { ok: true } });
});

test('a large list comes in parts, joined into the same list; a new page finds none left', fixtureApp, async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  // About 6 MB: past the size at which an answer is sent in parts.
  const result = await s.run(`
    const list = Array.from({ length: 6000 }, (_, i) => ({ i, text: 'é 東京 🚀 \\u2028 "q" \\\\ '.repeat(40) + i }));
    const echoed = await window.__QUORLA_IPC__.invoke('echo', list);
    const post = (m) => window.webkit.messageHandlers.quorla.postMessage(m);
    const first = JSON.parse(await post(JSON.stringify({ cmd: 'echo', page: 'p', args: list })));
    window.__kept = first.parts;
    return [JSON.stringify(echoed) === JSON.stringify(list), first];`);
  const [same, first] = result.value;
  assert.equal(same, true);
  assert.equal(first.parts.length, 2);
  assert.ok(first.parts[1] > 1, `${first.parts[1]} parts`);
  // The page goes before taking the parts of the second answer: the new page cannot have them.
  await s.execute('sessionStorage.kept = JSON.stringify(window.__kept); location.reload();');
  await s.waitFor('return window.__probe && document.readyState === "complete";', 'the reloaded page');
  const after = await s.run(`
    const [id] = JSON.parse(sessionStorage.kept);
    return window.webkit.messageHandlers.quorla.postMessage(JSON.stringify({ part: [id, 0] })).then(
      (v) => ['answer', v], (e) => ['error', String(e.message)]);`);
  assert.deepEqual(after.value, ['error', 'no such part of an answer']);
});

test('channels deliver in order; a reloaded page loses its listeners', fixtureApp, async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  const counted = await s.run(`
    const ipc = window.__QUORLA_IPC__;
    const seen = [];
    const id = ipc.transformCallback((raw) => seen.push(raw));
    const n = await ipc.invoke('count_to', { channel: '__CHANNEL__:' + id, n: 200 });
    for (let i = 0; i < 50 && seen.length < n + 1; i++) await new Promise((r) => setTimeout(r, 20));
    const inOrder = seen.slice(0, n).every((m, i) => m.index === i && m.message === i + 1);
    return [n, seen.length, inOrder, seen[n]];`);
  assert.deepEqual(counted.value, [200, 201, true, { index: 200, end: true }]);
  // An answer still pending when the page reloads does not reach the new page.
  await s.execute(`window.__oldPage = true; window.__QUORLA_IPC__.invoke('echo_later', {}); setTimeout(() => location.reload(), 0);`);
  await s.waitFor('return !window.__oldPage && window.__probe && document.readyState === "complete";', 'the reloaded page');
  assert.deepEqual(await invoke(s, 'echo', { after: 'reload' }), { value: { after: 'reload' } });
});

test('events reach listeners in both windows', fixtureApp, async (s) => {
  const handles = await s.handles();
  assert.equal(handles.length, 2);
  const listen = `
    const ipc = window.__QUORLA_IPC__;
    window.__heard = [];
    const on = (event, target) => ipc.invoke('plugin:event|listen', {
      event, target, handler: ipc.transformCallback((e) => window.__heard.push([e.event, e.payload])) });
    await on('task-created', { kind: 'Any' });
    await on('vault-changed', { kind: 'Any' });
    return ipc.metadata.currentWindow.label;`;
  const labels = [];
  for (const handle of handles) {
    await s.switchTo(handle);
    await s.waitFor('return window.__probe;', 'the page module');
    labels.push((await s.run(listen)).value);
  }
  assert.deepEqual([...labels].sort(), ['main', 'quick-pane']);
  // The quick pane emits, the native side emits; both windows hear both.
  const pane = handles[labels.indexOf('quick-pane')];
  await s.switchTo(pane);
  const emitted = await s.run(`
    const ipc = window.__QUORLA_IPC__;
    if (ipc.metadata.currentWindow.label !== 'quick-pane') throw new Error('wrong window');
    await ipc.invoke('plugin:event|emit', { event: 'task-created', payload: { title: 'Milk 🥛 молоко' } });
    await ipc.invoke('native_emit', { event: 'vault-changed', payload: null });`);
  assert.deepEqual(emitted, { value: null });
  for (const handle of handles) {
    await s.switchTo(handle);
    const heard = await s.waitFor('return window.__heard.length >= 2 && window.__heard;', 'both events');
    assert.deepEqual(heard, [['task-created', { title: 'Milk 🥛 молоко' }], ['vault-changed', null]]);
  }
  // After unlisten the main window no longer hears the event.
  const main = handles.find((h) => h !== pane);
  await s.switchTo(main);
  await s.run(`
    const ipc = window.__QUORLA_IPC__;
    const id = await ipc.invoke('plugin:event|listen', { event: 'theme-changed', target: { kind: 'Any' },
      handler: ipc.transformCallback(() => window.__heard.push('theme')) });
    await ipc.invoke('plugin:event|unlisten', { event: 'theme-changed', eventId: id });
    await ipc.invoke('plugin:event|emit', { event: 'theme-changed', payload: 'dark' });
    await new Promise((r) => setTimeout(r, 200));`);
  assert.equal((await s.execute('return window.__heard.length;')), 2);
});

test('window commands act on the calling window', fixtureApp, async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  assert.deepEqual(await invoke(s, 'plugin:window|is_maximized', {}), { value: false });
  await s.run(`
    const ipc = window.__QUORLA_IPC__;
    window.__sizes = [];
    await ipc.invoke('plugin:event|listen', { event: 'quorla://resize', target: { kind: 'Window', label: 'main' },
      handler: ipc.transformCallback((e) => window.__sizes.push(e.payload)) });`);
  assert.deepEqual(await invoke(s, 'plugin:window|maximize', { label: 'main' }), { value: null });
  await s.waitFor(
    'return window.__QUORLA_IPC__.invoke("plugin:window|is_maximized", {}).then((v) => (window.__max = v)) && window.__max;',
    'the window to be maximised',
  );
  const grown = await s.waitFor('return window.__sizes.find((size) => size.width > 1000);', 'a resize event');
  assert.ok(grown.height > 700, JSON.stringify(grown));
  assert.deepEqual(await invoke(s, 'plugin:window|toggle_maximize', {}), { value: null });
  await s.waitFor(
    'window.__QUORLA_IPC__.invoke("plugin:window|is_maximized", {}).then((v) => (window.__max = v)); return window.__max === false;',
    'the window to be restored',
  );
  // Larger sizes are allowed; the window manager keeps the minimum size.
  const sizeAfter = async (rect) => {
    await s.command('POST', '/window/rect', rect);
    await sleep(300);
    return (await invoke(s, 'plugin:window|inner_size', {})).value;
  };
  assert.deepEqual(await sizeAfter({ width: 1200, height: 800 }), { width: 1200, height: 800 });
  assert.deepEqual(await sizeAfter({ width: 600, height: 400 }), { width: 1000, height: 700 });
});

test('the main window opens centred at 1000 x 700; focus moves with events', fixtureApp, async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  assert.deepEqual(await invoke(s, 'plugin:window|inner_size', {}), { value: { width: 1000, height: 700 } });
  assert.deepEqual(await invoke(s, 'plugin:window|outer_position', {}), { value: { x: 300, y: 150 } });
  const handles = await s.handles();
  const labelOf = async (handle) => {
    await s.switchTo(handle);
    await s.waitFor('return window.__probe;', 'the page module');
    return s.execute('return window.__QUORLA_IPC__.metadata.currentWindow.label;');
  };
  const byLabel = {};
  for (const handle of handles) byLabel[await labelOf(handle)] = handle;
  const watchFocus = `
    const ipc = window.__QUORLA_IPC__;
    const own = { kind: 'Window', label: ipc.metadata.currentWindow.label };
    window.__focus = [];
    for (const [event, value] of [['quorla://focus', true], ['quorla://blur', false]]) {
      await ipc.invoke('plugin:event|listen', { event, target: own,
        handler: ipc.transformCallback(() => window.__focus.push(value)) });
    }`;
  await s.switchTo(byLabel.main);
  await s.run(watchFocus);
  await s.switchTo(byLabel['quick-pane']);
  await s.run(watchFocus);
  // The quick pane may show itself; the main window may not hide itself.
  const shown = await s.run(`
    const ipc = window.__QUORLA_IPC__;
    await ipc.invoke('plugin:window|show', {});
    await ipc.invoke('plugin:window|set_focus', {});
    return ipc.invoke('plugin:window|is_visible', {});`);
  assert.deepEqual(shown, { value: true });
  await s.waitFor('return window.__focus.includes(true);', 'focus in the quick pane');
  await s.switchTo(byLabel.main);
  await s.waitFor('return window.__focus.at(-1) === false;', 'blur in the main window');
  assert.deepEqual(await invoke(s, 'plugin:window|is_focused', {}), { value: false });
});

test('foreign pages are never loaded, in the window or in frames', fixtureApp, async (s) => {
  await s.waitFor('return window.__probe;', 'the page module');
  const foreign = await foreignServer();
  try {
    const framed = await s.run(`
      const frame = document.createElement('iframe');
      frame.src = args[0];
      document.body.appendChild(frame);
      await new Promise((r) => setTimeout(r, 800));
      let href;
      try { href = frame.contentWindow.location.href; } catch (e) { href = 'cross-origin: ' + e.name; }
      return href;`, foreign.url);
    assert.equal(framed.value, 'about:blank');
    // Frames of our own page do not get the page interface either.
    assert.equal(await s.execute('return document.querySelector("iframe").contentWindow.__QUORLA_IPC__ === undefined;'), true);
    await s.execute('location.href = arguments[0];', foreign.url);
    await sleep(800);
    assert.equal(await s.url(), 'quorla-app://localhost/index.html');
    assert.equal(foreign.hits(), 0);
    // The window still works.
    assert.deepEqual(await invoke(s, 'echo', { still: 'here' }), { value: { still: 'here' } });
  } finally {
    await foreign.close();
  }
});

startupTests(test, fixtureApp);

if (realPages) {
  test('the application serves its own pages with the page interface', realApp, async (s) => {
    assert.equal(await s.url(), 'quorla-app://localhost/index.html');
    await s.waitFor('return document.readyState === "complete";', 'the main page');
    const seen = await s.run(`
      const r = await fetch('/index.html');
      const ipc = window.__QUORLA_IPC__;
      return [Object.isFrozen(ipc), ipc.metadata.currentWindow.label,
              r.headers.get('content-security-policy').startsWith("default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-"),
              await ipc.invoke('plugin:app|version', {}),
              await ipc.invoke('plugin:window|unmaximize', {}).catch((e) => e)];`);
    assert.deepEqual(seen.value, [true, 'main', true, '0.1.2', 'Command plugin:window|unmaximize not allowed by ACL']);
    const blocked = await s.run(`
      const script = document.createElement('script');
      script.textContent = 'window.addedInline = true;';
      document.body.appendChild(script);
      await new Promise((r) => setTimeout(r, 100));
      let evaluated;
      try { evaluated = eval('"ran"'); } catch (e) { evaluated = e.name; }
      return [window.addedInline === true, evaluated];`);
    assert.deepEqual(blocked.value, [false, 'EvalError']);
  });
}

await runTests(tests, 'end-to-end tests', (test) => startSession(test.binary));
