/*
 * Builds the script that gives a page its side of the request channel, and checks the window label
 * written into it. In the page, invoke posts one JSON text and settles its promise from the
 * envelope that comes back; an envelope with parts goes to gather, which keeps up to two further
 * parts on request while takeSlice appends the current one's items in order. In the other
 * direction, deliver finds a callback by the random nonzero id transformCallback gave out. Each
 * run of the script draws a new page id, so a delivery addressed to an earlier document is
 * dropped.
 */
#include "platform/shell/page_interface.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quorla::shell {

namespace {

// Requests are JSON texts (a value that cannot be serialised rejects here, instead of never
// settling); answers are envelope texts {"ok": value} | {"err": value}, or {"parts": [id, count]}
// for a large list, whose parts are asked for a few ahead of the one being parsed and joined in
// order. A part is an array of JSON texts, for each of its slices: the array of its next items,
// with 0 for each long text left out; an array of [item, name] pairs naming those; then each
// left-out text's own JSON text. Those are decoded when first read (`undecodedMembers` gives the
// ones still waiting, for comparisons that need no decoding). The shell calls
// __QUORLA_IPC_DELIVER__(page, callbackId, jsonText) with arguments, never with spliced source.
constexpr std::string_view kScript = R"js(
(function (LABEL) {
  'use strict';
  if (window.location.protocol !== 'quorla-app:' || window.location.host !== 'localhost') return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.quorla;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const hasOwn = Object.prototype.hasOwnProperty;
  const isArray = Array.isArray;
  const now = () => performance.now();
  const randomWords = (n) => crypto.getRandomValues(new Uint32Array(n));
  const page = Array.from(randomWords(4), (w) => w.toString(16).padStart(8, '0')).join('');
  const callbacks = new Map();
  const asError = (e) => (e instanceof Error ? e : new Error(String(e)));

  function transformCallback(callback, once) {
    let id;
    do {
      id = randomWords(1)[0];
    } while (id === 0 || callbacks.has(id));
    callbacks.set(id, { callback, once: once === true });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  const malformed = () => new Error('malformed answer from the native side');
  const ignore = () => {};

  // A turn of the page's event loop: rendering and input run between two runs of slices'
  // parses. A turn can cost a frame, so slices are parsed back to back until a run has taken
  // `budget` ms, each run staying well short of a long task.
  const budget = 8;
  // The turn is a message the window posts to itself, a task of this process alone: a message
  // channel's message goes through another process and back, milliseconds a turn, and more
  // while the native side is busy sending the next parts. Only this script sees its messages.
  const turnMark = 'quorla-turn:' + page;
  const turnsWaiting = [];
  window.addEventListener(
    'message',
    (event) => {
      if (event.source !== window || event.data !== turnMark) return;
      event.stopImmediatePropagation();
      const next = turnsWaiting.shift();
      if (next) next();
    },
    true,
  );
  const turn = () => new Promise((resolve) => {
    turnsWaiting.push(resolve);
    window.postMessage(turnMark, '*');
  });

  // Parts asked for ahead of the one being parsed. Each answer is built and taken in by a task
  // of its own on either side; asking for all at once would keep the native side's main thread
  // (and with it the page's frames) busy with them back to back, and land them on the page in
  // one batch.
  const ahead = 2;

  // A record's members whose JSON texts wait to be decoded, by name, until each is first read
  // (or written): then it becomes a plain data member.
  const waiting = new WeakMap();
  const defineProperty = Object.defineProperty;
  function defer(record, name, text) {
    let members = waiting.get(record);
    if (!members) waiting.set(record, (members = Object.create(null)));
    members[name] = text;
    let settled = false;
    let value;
    const settle = (given) => {
      settled = true;
      value = given;
      delete members[name];
      try {
        defineProperty(record, name, { value, writable: true, enumerable: true, configurable: true });
      } catch (e) {
        // A record frozen meanwhile keeps the accessor, which answers the value from here.
      }
    };
    defineProperty(record, name, {
      enumerable: true,
      configurable: true,
      get() {
        if (!settled) settle(parse(text));
        return value;
      },
      set(given) {
        settle(given);
      },
    });
  }

  function undecodedMembers(record) {
    if (record === null || typeof record !== 'object') return undefined;
    const members = waiting.get(record);
    if (!members) return undefined;
    for (const name in members) return members;
    return undefined;
  }

  // The items of one slice of a part (its texts from `at`), their left-out texts deferred;
  // answers where the next slice starts.
  function takeSlice(texts, at, items) {
    let slice, names;
    try {
      slice = parse(texts[at]);
      names = parse(texts[at + 1]);
    } catch (e) {
      throw malformed();
    }
    const next = at + 2 + (isArray(names) ? names.length : 0);
    if (!isArray(slice) || !isArray(names) || next > texts.length) throw malformed();
    for (let k = 0; k < names.length; k++) {
      const pair = names[k];
      const record = isArray(pair) ? slice[pair[0]] : undefined;
      const text = texts[at + 2 + k];
      if (record === null || typeof record !== 'object' || typeof pair[1] !== 'string' || typeof text !== 'string') {
        throw malformed();
      }
      defer(record, pair[1], text);
    }
    for (let k = 0; k < slice.length; k++) items[items.length] = slice[k];
    return next;
  }

  // Each part is parsed as it arrives, in runs of slices between turns, while the next ones are
  // on their way.
  async function gather(parts) {
    if (!isArray(parts) || parts.length !== 2) throw malformed();
    const [id, count] = parts;
    const pending = [];
    const arrived = [];
    const ask = (i) => {
      if (i >= count || pending[i]) return;
      const next = post(stringify({ part: [id, i] }));
      // A failure is reported once, by the part awaited first.
      next.then(() => (arrived[i] = true), ignore);
      pending[i] = next;
    };
    for (let i = 0; i < ahead; i++) ask(i);
    const items = [];
    let since = 0;
    try {
      for (let i = 0; i < count; i++) {
        const waited = !arrived[i];
        const answer = await pending[i];
        // Its texts go as soon as they are parsed rather than all together at the end, a
        // collection of megabytes at once; only that it was asked for stays.
        pending[i] = true;
        if (waited) since = now();  // a task of its own, the one that took the part in
        ask(i + ahead);
        if (!isArray(answer)) throw malformed();
        for (let j = 0; j < answer.length; ) {
          if (now() - since >= budget) {
            await turn();
            since = now();
          }
          j = takeSlice(answer, j, items);
        }
      }
    } catch (e) {
      // The native side lets an answer go once each of its parts was taken.
      for (let i = 0; i < count; i++) ask(i);
      throw e;
    }
    return items;
  }

  function invoke(cmd, args = {}, options) {
    return new Promise((resolve, reject) => {
      let text;
      try {
        text = stringify({ cmd, args, page });
      } catch (e) {
        reject(asError(e));
        return;
      }
      post(text).then(
        (answer) => {
          let envelope;
          try {
            envelope = parse(answer);
          } catch (e) {
            reject(new Error('malformed answer from the native side'));
            return;
          }
          if (hasOwn.call(envelope, 'parts')) gather(envelope.parts).then(resolve, (e) => reject(asError(e)));
          else if (hasOwn.call(envelope, 'ok')) resolve(envelope.ok);
          else reject(envelope.err);
        },
        (e) => reject(asError(e)),
      );
    });
  }

  function deliver(pageId, id, message) {
    if (pageId !== page) return;
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    if (typeof entry.callback === 'function') entry.callback(parse(message));
  }

  Object.defineProperty(window, '__QUORLA_IPC_DELIVER__', { value: deliver });
  Object.defineProperty(window, '__QUORLA_IPC__', {
    enumerable: true,
    value: Object.freeze({
      invoke,
      transformCallback,
      unregisterCallback,
      undecodedMembers,
      metadata: Object.freeze({ currentWindow: Object.freeze({ label: LABEL }) }),
      os: Object.freeze({ platform: 'linux' }),
    }),
  });
})()js";

}  // namespace

// The character set matters to page_interface_script: it has no quote, backslash or control
// character, so a label's JSON text is the label between two quotes with nothing to escape. Before
// widening the set, look at how the label is written into the script. The same characters are
// accepted by is_valid_event_name, but there the limit is 256 instead of 64. Only length and
// characters are judged here; whether another window already has the label is not.
bool is_valid_label(std::string_view label) {
  // The size is in bytes: 64 letters pass, 65 fail. The empty test has to stand on its own,
  // because all_of answers true for an empty range. The lambda takes unsigned char since isalnum
  // is undefined for negative values other than EOF, which a plain char holding a byte above 127
  // can give. As examples, "main" and "doc/2:a" pass, while "my window" fails at the space and
  // "a.b" at the dot.
  return !label.empty() && label.size() <= 64 && std::ranges::all_of(label, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '/' || c == ':';
  });
}

// kScript stops in the middle of a call, at "})(", and the label's JSON text followed by ");"
// completes it: for the label main the text ends in })("main"); and LABEL is that string, which
// the page reads as metadata.currentWindow.label. An edit of the script must keep this tail or the
// whole text no longer parses. Outside the quorla-app scheme and the localhost host, or without
// the message handler, the function returns early and defines no globals. Where it does run, the
// two globals are not configurable, so running it again in the same document throws. dump also
// throws on invalid UTF-8.
std::string page_interface_script(std::string_view label) {
  // The label is checked by is_valid_label before a window exists, so its JSON text is inert.
  return std::string(kScript) + nlohmann::json(std::string(label)).dump() + ");\n";
}

}  // namespace quorla::shell
