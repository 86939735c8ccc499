// Runs the injected page interface in a bare JavaScript context with a fake message handler.
//   node page_interface_test.mjs SCRIPT_FILE
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createContext, runInContext } from 'node:vm';
import { webcrypto } from 'node:crypto';

const source = readFileSync(process.argv[2], 'utf8');

// `hold` takes each message the window posts to itself and says when it is delivered (by default
// in a task of its own).
function page({ protocol = 'quorla-app:', host = 'localhost', answer, json = JSON, hold = (deliver) => setTimeout(deliver, 0), clock = performance } = {}) {
  const posted = [];
  const listeners = [];
  const window = {
    location: { protocol, host },
    addEventListener: (type, listener) => listeners.push([type, listener]),
    postMessage(data, targetOrigin) {
      assert.equal(targetOrigin, '*');
      hold(() => dispatch({ source: window, data }));
    },
    webkit: {
      messageHandlers: {
        quorla: {
          postMessage(text) {
            posted.push(text);
            return Promise.resolve(answer(JSON.parse(text)));
          },
        },
      },
    },
  };
  // Listeners in the order they were added, as for a message at its target.
  const dispatch = (message) => {
    let stopped = false;
    const event = { ...message, stopImmediatePropagation: () => (stopped = true) };
    for (const [type, listener] of listeners) if (type === 'message' && !stopped) listener(event);
  };
  const context = createContext({ window, crypto: webcrypto, JSON: json, performance: clock, Object, Map, Promise, Error, Uint32Array, Array, String });
  runInContext(source, context);
  return { window, posted, dispatch, ipc: window.__QUORLA_IPC__ };
}

const cases = [];
const test = (name, body) => cases.push([name, body]);

test('defines a frozen interface with the window label and platform', () => {
  const { ipc, window } = page({ answer: () => '{"ok":null}' });
  assert.equal(ipc.metadata.currentWindow.label, 'main');
  assert.equal(ipc.os.platform, 'linux');
  assert.ok(Object.isFrozen(ipc) && Object.isFrozen(ipc.metadata) && Object.isFrozen(ipc.os));
  assert.equal(Object.getOwnPropertyDescriptor(window, '__QUORLA_IPC__').writable, false);
});

test('only pages of our origin get it', () => {
  for (const [protocol, host] of [['https:', 'localhost'], ['quorla-app:', 'evil'], ['about:', '']]) {
    assert.equal(page({ protocol, host, answer: () => '' }).ipc, undefined, `${protocol}//${host}`);
  }
});

test('invoke sends one JSON text and settles with the envelope', async () => {
  const { ipc, posted } = page({
    answer: (m) => (m.cmd === 'bad' ? '{"err":{"type":"notConfigured"}}' : JSON.stringify({ ok: m.args })),
  });
  assert.deepEqual(await ipc.invoke('echo', { a: [1, 'x'] }), { a: [1, 'x'] });
  assert.deepEqual(await ipc.invoke('echo'), {});
  await assert.rejects(ipc.invoke('bad', {}), (error) => {
    assert.deepEqual(error, { type: 'notConfigured' });
    return true;
  });
  const sent = JSON.parse(posted[0]);
  assert.deepEqual(Object.keys(sent), ['cmd', 'args', 'page']);
  assert.match(sent.page, /^[0-9a-f]{32}$/);
});

test('unserialisable arguments reject with an error and send nothing', async () => {
  const { ipc, posted } = page({ answer: () => '{"ok":null}' });
  const cyclic = {};
  cyclic.self = cyclic;
  await assert.rejects(ipc.invoke('echo', { n: 1n }), TypeError);
  await assert.rejects(ipc.invoke('echo', cyclic), TypeError);
  assert.equal(posted.length, 0);
});

test('a list answered in parts resolves with the whole list, each part asked for two ahead', async () => {
  const list = Array.from({ length: 10 }, (_, i) => ({ id: `t${i}`, title: i % 2 ? 'é 🚀' : 'plain' }));
  const runs = [list.slice(0, 4), list.slice(4, 5), list.slice(5, 8), list.slice(8)];
  const asked = [];
  let answered = 0;
  const { ipc, posted } = page({
    answer: (m) => {
      if (m.cmd) return '{"parts":[7,4]}';
      asked.push([m.part, answered]);
      // Parts come back later, each in a task of its own.
      return new Promise((r) => setTimeout(() => r([JSON.stringify(runs[m.part[1]]), '[]'], answered++), 0));
    },
  });
  // The joined list is an array of the script's own realm: compare its items.
  assert.deepEqual(Array.from(await ipc.invoke('list_tasks', {})), list);
  // Two at first, then the next one as each arrives.
  assert.deepEqual(asked, [[[7, 0], 0], [[7, 1], 0], [[7, 2], 1], [[7, 3], 2]]);
  assert.deepEqual(posted.slice(1), ['{"part":[7,0]}', '{"part":[7,1]}', '{"part":[7,2]}', '{"part":[7,3]}']);
});

test('long texts left out of a slice are decoded when first read, in their place', async () => {
  const note = 'a "long" note\n\\ é 🚀';
  const raw = JSON.stringify(note);
  const part = [
    JSON.stringify([{ id: 'a', body: 0, n: 1 }, { id: 'b', body: 'short' }, { id: 'c', body: 0, notes: 0 }]),
    '[[0,"body"],[2,"body"],[2,"notes"]]',
    raw,
    JSON.stringify(`${note} c`),
    JSON.stringify('notes of c'),
  ];
  const { ipc } = page({ answer: (m) => (m.cmd ? '{"parts":[4,1]}' : part) });
  const [a, b, c] = Array.from(await ipc.invoke('list_tasks', {}));
  assert.deepEqual(Object.keys(a), ['id', 'body', 'n']);
  assert.deepEqual({ ...ipc.undecodedMembers(c) }, { body: JSON.stringify(`${note} c`), notes: JSON.stringify('notes of c') });
  assert.deepEqual({ ...ipc.undecodedMembers(a) }, { body: raw });
  assert.equal(ipc.undecodedMembers(b), undefined);
  assert.equal(ipc.undecodedMembers(null), undefined);
  assert.equal(a.body, note);
  assert.equal(ipc.undecodedMembers(a), undefined, 'decoded once read');
  assert.equal(Object.getOwnPropertyDescriptor(a, 'body').value, note, 'a plain member from then on');
  // A copy, a write and the JSON text see the values too; a frozen record still answers.
  assert.deepEqual({ ...c }, { id: 'c', body: `${note} c`, notes: 'notes of c' });
  const d = Array.from(await ipc.invoke('list_tasks', {}));
  d[0].body = 'typed';
  assert.equal(d[0].body, 'typed');
  assert.equal(ipc.undecodedMembers(d[0]), undefined);
  Object.freeze(d[2]);
  assert.equal(d[2].notes, 'notes of c');
  assert.equal(d[2].notes, 'notes of c');
  assert.equal(JSON.stringify(d), JSON.stringify([
    { id: 'a', body: 'typed', n: 1 },
    { id: 'b', body: 'short' },
    { id: 'c', body: `${note} c`, notes: 'notes of c' },
  ]));
});

test('slices are parsed in runs of a few milliseconds, a turn of the event loop between runs', async () => {
  // The window's messages to itself, which the test hands over one turn at a time, and a clock
  // that each slice's parse moves on by 5 ms: two slices fit in a run.
  const turns = [];
  let time = 0;
  const parsed = [];
  const json = {
    stringify: JSON.stringify,
    parse: (text) => {
      if (text.startsWith('[') && text !== '[]') {
        parsed.push(text);
        time += 5;
      }
      return JSON.parse(text);
    },
  };
  // Three parts of two slices each (none with texts left out), all there at once.
  const runs = [['[1,2]', '[]', '[3]', '[]'], ['[4,5]', '[]', '[6]', '[]'], ['[7]', '[]', '[8,9]', '[]']];
  const { ipc } = page({
    json,
    hold: (deliver) => turns.push(deliver),
    clock: { now: () => time },
    answer: (m) => (m.cmd ? '{"parts":[3,3]}' : runs[m.part[1]]),
  });
  let list = null;
  ipc.invoke('list_tasks', {}).then((value) => (list = value));
  const settle = () => new Promise((r) => setTimeout(r, 0));
  await settle();
  assert.equal(parsed.length, 2);
  for (const expected of [4, 6]) {
    assert.equal(turns.length, 1, 'one turn asked for before each further run');
    assert.equal(list, null);
    turns.shift()();
    await settle();
    assert.equal(parsed.length, expected);
  }
  assert.deepEqual(Array.from(list), [1, 2, 3, 4, 5, 6, 7, 8, 9]);
  assert.equal(turns.length, 0);
});

test("a turn's message reaches no other listener, and no other message ends a turn", async () => {
  const turns = [];
  let time = 0;
  const json = { stringify: JSON.stringify, parse: (text) => ((time += text.startsWith('[') && text !== '[]' ? 10 : 0), JSON.parse(text)) };
  const { ipc, window, posted, dispatch } = page({
    json,
    hold: (deliver) => turns.push(deliver),
    clock: { now: () => time },
    answer: (m) => (m.cmd ? '{"parts":[5,1]}' : ['[1]', '[]', '[2]', '[]']),
  });
  const seen = [];
  window.addEventListener('message', (event) => seen.push(event.data));
  let list = null;
  ipc.invoke('list_tasks', {}).then((value) => (list = value));
  const settle = () => new Promise((r) => setTimeout(r, 0));
  await settle();
  assert.equal(turns.length, 1);
  const mark = `quorla-turn:${JSON.parse(posted[0]).page}`;
  // The same text from another window, and another text from this one, pass by.
  dispatch({ source: {}, data: mark });
  dispatch({ source: window, data: 'hello' });
  await settle();
  assert.equal(list, null);
  assert.deepEqual(seen, [mark, 'hello']);
  turns.shift()();
  await settle();
  assert.deepEqual(Array.from(list), [1, 2]);
  assert.deepEqual(seen, [mark, 'hello']);
});

test('a part that fails or is not an array rejects the call with an error', async () => {
  const cases = [
    [() => Promise.reject(new Error('no such part of an answer')), /no such part/],
    [() => '{"ok":[1]}', /malformed answer/],
    [() => '[1,', /malformed answer/],
    [() => ['[1,'], /malformed answer/],
    [() => ['[1]'], /malformed answer/],  // no names of texts left out
    [() => ['[{"a":0}]', '[[0,"a"]]'], /malformed answer/],  // a named text missing
    [() => ['[{"a":0}]', '[[1,"a"]]', '"x"'], /malformed answer/],  // no such item
    [() => ['[1]', '[[0,"a"]]', '"x"'], /malformed answer/],  // an item that is no record
    [() => ['[{"a":0}]', '[[0,1]]', '"x"'], /malformed answer/],  // a name that is no text
    [() => ['[{"a":0}]', '{}'], /malformed answer/],
  ];
  for (const [part, expected] of cases) {
    const { ipc } = page({ answer: (m) => (m.cmd ? '{"parts":[1,2]}' : m.part[1] === 0 ? ['[0]', '[]'] : part()) });
    await assert.rejects(ipc.invoke('list_tasks', {}), (error) => error instanceof Error && expected.test(error.message));
  }
  const { ipc } = page({ answer: () => '{"parts":"x"}' });
  await assert.rejects(ipc.invoke('list_tasks', {}), /malformed answer/);
});

test('a malformed answer rejects with an error', async () => {
  const { ipc } = page({ answer: () => 'not json' });
  await assert.rejects(ipc.invoke('x', {}), /malformed answer/);
});

test('deliveries reach registered callbacks of this page only; once callbacks go away', async () => {
  const { ipc, window, posted } = page({ answer: () => '{"ok":null}' });
  await ipc.invoke('x', {});
  const pageId = JSON.parse(posted[0]).page;
  const seen = [];
  const always = ipc.transformCallback((v) => seen.push(['always', v]));
  const once = ipc.transformCallback((v) => seen.push(['once', v]), true);
  assert.notEqual(always, once);
  const deliver = window.__QUORLA_IPC_DELIVER__;
  deliver(pageId, always, '{"n":1}');
  deliver('another-page', always, '{"n":2}');
  deliver(pageId, once, '3');
  deliver(pageId, once, '4');
  ipc.unregisterCallback(always);
  deliver(pageId, always, '5');
  deliver(pageId, 12345, '6');
  assert.deepEqual(seen, [['always', { n: 1 }], ['once', 3]]);
});

let failed = 0;
for (const [name, body] of cases) {
  try {
    await body();
    console.log(`ok   ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`FAIL ${name}\n${error.stack}`);
  }
}
process.exit(failed ? 1 : 0);
