// A small W3C WebDriver client over plain HTTP, the start of one isolated app session (its own
// WebKitWebDriver with HOME and every XDG directory in a fresh temporary folder), the helpers
// that drive the window as a user does, and the test runner.
import { execFileSync, spawn } from 'node:child_process';
import {
  mkdtempSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  realpathSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';

import { writeVault } from './vault.mjs';

const REQUEST_TIMEOUT_MS = 30000;
const FIND_TIMEOUT_MS = 5000;
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function request(base, method, path, body, timeoutMs = REQUEST_TIMEOUT_MS) {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const json = await response.json();
  if (json.value && json.value.error) {
    throw new Error(`${method} ${path}: ${json.value.error}: ${json.value.message}`);
  }
  return json.value;
}

const isElement = (value) => typeof value === 'object' && value !== null && ELEMENT in value;

function elementId(element) {
  if (!isElement(element)) throw new Error(`not an element reference: ${JSON.stringify(element)}`);
  return element[ELEMENT];
}

// Text matchers travel to the page as { text } or { regex, flags }.
const encodeText = (value) =>
  value instanceof RegExp ? { regex: value.source, flags: value.flags } : { text: String(value) };

function encodeLocator(locator) {
  const kinds = ['text', 'role', 'label', 'placeholder', 'css'].filter((kind) => kind in locator);
  if (kinds.length !== 1)
    throw new Error(`a locator names one of text, role, label, placeholder, css`);
  const [by] = kinds;
  if (by === 'css' || by === 'role') {
    return {
      by,
      value: locator[by],
      name: locator.name === undefined ? null : encodeText(locator.name),
    };
  }
  return { by, value: encodeText(locator[by]) };
}

function describeLocator(locator) {
  const show = (value) => (value instanceof RegExp ? String(value) : JSON.stringify(value));
  const [by] = ['text', 'role', 'label', 'placeholder', 'css'].filter((kind) => kind in locator);
  const named = by === 'role' && locator.name !== undefined ? ` named ${show(locator.name)}` : '';
  return `${by} ${show(locator[by])}${named}`;
}

// Runs in the page: arguments[0] is an encoded locator, arguments[1] the element to search
// within (or null for the whole body). Roles and names follow the accessibility rules closely
// enough for tests: an explicit role or the element's implicit one; the name from
// aria-labelledby, aria-label, the control's labels, alt, the content (for roles named by it),
// title or placeholder.
const QUERY_SCRIPT = `
const [locator, within] = arguments;
const root = within ?? document.body;
const collapse = (text) => (text ?? '').replace(/\\s+/g, ' ').trim();
const test = (matcher, text) =>
  matcher.regex !== undefined
    ? new RegExp(matcher.regex, matcher.flags).test(text)
    : text === matcher.text;
const all = [root, ...root.querySelectorAll('*')];
if (locator.by === 'css') return all.filter((el) => el.matches(locator.value));
const rendered = (el) =>
  el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
const skipped = new Set(['script', 'style', 'template', 'noscript', 'head']);
const textOf = (el) => collapse(el.textContent);

if (locator.by === 'text') {
  const found = all.filter((el) =>
    !skipped.has(el.localName) && rendered(el) && test(locator.value, textOf(el)));
  // The innermost: a button's label matches in the button and in its span; the span is meant.
  return found.filter((el) => !found.some((other) => other !== el && el.contains(other)));
}
if (locator.by === 'placeholder') {
  return all.filter((el) => el.hasAttribute('placeholder') && rendered(el) &&
    test(locator.value, collapse(el.getAttribute('placeholder'))));
}

const labelledByText = (el) => {
  const ids = (el.getAttribute('aria-labelledby') ?? '').split(/\\s+/).filter(Boolean);
  const parts = ids.map((id) => document.getElementById(id)).filter(Boolean).map(textOf);
  return parts.length ? parts.join(' ') : null;
};
const labelTexts = (el) => (el.labels ? [...el.labels].map(textOf) : []);

if (locator.by === 'label') {
  return all.filter((el) => {
    if (!rendered(el)) return false;
    const names = [labelledByText(el), collapse(el.getAttribute('aria-label')), ...labelTexts(el)];
    return names.some((name) => name && test(locator.value, name));
  });
}

const type = (el) => (el.getAttribute('type') ?? '').toLowerCase();
const implicitRole = (el) => {
  const tag = el.localName;
  if (tag === 'input') {
    const t = type(el);
    if (['button', 'submit', 'reset', 'image'].includes(t)) return 'button';
    if (['checkbox', 'radio'].includes(t)) return t;
    if (t === 'range') return 'slider';
    if (t === 'number') return 'spinbutton';
    if (el.hasAttribute('list')) return 'combobox';
    if (t === 'search') return 'searchbox';
    return ['', 'text', 'email', 'tel', 'url'].includes(t) ? 'textbox' : null;
  }
  if (/^h[1-6]$/.test(tag)) return 'heading';
  if ((tag === 'a' || tag === 'area') && el.hasAttribute('href')) return 'link';
  if (tag === 'select') return el.multiple || el.size > 1 ? 'listbox' : 'combobox';
  if (tag === 'img') return el.getAttribute('alt') === '' ? 'presentation' : 'img';
  return {
    button: 'button', textarea: 'textbox', option: 'option', ul: 'list', ol: 'list', menu: 'list',
    li: 'listitem', dialog: 'dialog', nav: 'navigation', main: 'main', aside: 'complementary',
    form: 'form', article: 'article', table: 'table', tr: 'row', td: 'cell', th: 'columnheader',
    hr: 'separator', progress: 'progressbar',
  }[tag] ?? null;
};
const roleOf = (el) => collapse(el.getAttribute('role')).split(' ')[0] || implicitRole(el);
const namedByContent = new Set(['button', 'link', 'heading', 'menuitem', 'menuitemcheckbox',
  'menuitemradio', 'option', 'tab', 'checkbox', 'radio', 'switch', 'cell', 'gridcell',
  'columnheader', 'rowheader', 'row', 'treeitem', 'tooltip']);
const nameOf = (el, role) => {
  const byId = labelledByText(el);
  if (byId) return byId;
  const aria = collapse(el.getAttribute('aria-label'));
  if (aria) return aria;
  const labels = labelTexts(el).filter(Boolean);
  if (labels.length) return labels.join(' ');
  if (el.localName === 'img' || (el.localName === 'input' && type(el) === 'image')) {
    const alt = collapse(el.getAttribute('alt'));
    if (alt) return alt;
  }
  if (el.localName === 'input' && ['button', 'submit', 'reset'].includes(type(el))) {
    return collapse(el.value);
  }
  if (namedByContent.has(role)) {
    const content = textOf(el);
    if (content) return content;
  }
  return collapse(el.getAttribute('title')) || collapse(el.getAttribute('placeholder'));
};
const ariaHidden = (el) => el.closest('[aria-hidden="true"]') !== null;
return all.filter((el) => {
  const role = roleOf(el);
  if (role !== locator.value || !rendered(el) || ariaHidden(el)) return false;
  return locator.name === null || test(locator.name, nameOf(el, role));
});`;

// Runs in the page with an element: its centre in the viewport (scrolling it into view when it
// is not wholly in it), and what covers that point if it is another element.
const POINT_SCRIPT = `
const el = arguments[0];
const inView = (r) => r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
if (!inView(el.getBoundingClientRect())) el.scrollIntoView({ block: 'center', inline: 'center' });
const r = el.getBoundingClientRect();
const x = r.left + r.width / 2;
const y = r.top + r.height / 2;
const hit = document.elementFromPoint(x, y);
const name = (node) => {
  const classes = typeof node.className === 'string' ? node.className.trim().split(/\\s+/) : [];
  const id = node.id ? '#' + node.id : '';
  return node.localName + id + classes.map((c) => c && '.' + c).join('');
};
return { x: Math.round(x), y: Math.round(y), viewHeight: innerHeight, ratio: devicePixelRatio,
         coveredBy: hit && hit !== el && !el.contains(hit) ? name(hit) : null };`;

// Resolves after two animation frames (or after half a second in a window that draws none),
// and keeps a transparent pixel changing every frame for a few seconds or until
// __quorlaStopPainting(): the driver takes a screenshot at the page's next presentation update,
// and a page at rest has none (the request then waits for ever).
const PAINTING_SCRIPT = `
const done = arguments[arguments.length - 1];
const tick = document.createElement('div');
tick.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;' +
  'z-index:2147483647;background:rgba(0,0,0,0)';
document.documentElement.appendChild(tick);
window.__quorlaStopPainting = () => tick.remove();
const until = Date.now() + 5000;
let odd = false;
const paint = () => {
  if (!tick.isConnected) return;
  if (Date.now() > until) return tick.remove();
  odd = !odd;
  tick.style.background = odd ? 'rgba(255,255,255,0)' : 'rgba(0,0,0,0)';
  requestAnimationFrame(paint);
};
requestAnimationFrame(paint);
setTimeout(done, 500);
requestAnimationFrame(() => requestAnimationFrame(() => done()));`;

// W3C key codes of the keys chords name (in any case); Mod and CmdOrCtrl are Ctrl here.
const KEYS = new Map(
  [
    ['\uE009', 'ctrl control mod cmdorctrl commandorcontrol'],
    ['\uE008', 'shift'],
    ['\uE00A', 'alt option'],
    ['\uE03D', 'meta super cmd command'],
    ['\uE007', 'enter return'],
    ['\uE00C', 'escape esc'],
    ['\uE004', 'tab'],
    ['\uE003', 'backspace'],
    ['\uE017', 'delete del'],
    ['\uE016', 'insert'],
    ['\uE00D', 'space'],
    ['\uE012', 'arrowleft left'],
    ['\uE013', 'arrowup up'],
    ['\uE014', 'arrowright right'],
    ['\uE015', 'arrowdown down'],
    ['\uE011', 'home'],
    ['\uE010', 'end'],
    ['\uE00E', 'pageup'],
    ['\uE00F', 'pagedown'],
    ['+', 'plus'],
    ...Array.from({ length: 12 }, (_, i) => [String.fromCharCode(0xe031 + i), `f${i + 1}`]),
  ].flatMap(([code, names]) => names.split(' ').map((name) => [name, code])),
);

// 'Ctrl+Shift+P' -> the codes of Control, Shift and 'p'; a trailing '+' is the plus key.
function parseChord(chord) {
  if (chord === '+') return ['+'];
  const parts = chord.endsWith('++') ? [...chord.slice(0, -2).split('+'), '+'] : chord.split('+');
  return parts.map((part) => {
    const code = KEYS.get(part.toLowerCase());
    if (code) return code;
    if ([...part].length === 1) return part.toLowerCase();
    throw new Error(`unknown key "${part}" in "${chord}"`);
  });
}

function xdotool(...args) {
  return execFileSync('xdotool', args, { timeout: 10000 }).toString().trim();
}

function childrenOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8')
      .trim()
      .split(/\s+/)
      .filter(Boolean);
  } catch {
    // Without the children list: every process whose parent is `pid`.
    return readdirSync('/proc').filter((entry) => {
      try {
        return (
          /^\d+$/.test(entry) &&
          readFileSync(`/proc/${entry}/stat`, 'utf8')
            .replace(/^.*\) /s, '')
            .split(' ')[1] === String(pid)
        );
      } catch {
        return false;
      }
    });
  }
}

export class Session {
  constructor(base, id, driver, binary, home, env, keepHome) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    this.binary = binary;
    this.home = home;
    this.env = env;
    this.keepHome = keepHome;
    // The paths of the fixture vault when the session was started with one.
    this.vault = undefined;
  }

  command(method, path, body, timeoutMs = undefined) {
    return request(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  // Runs `body` (a function body) in the current page with `args`.
  execute(body, ...args) {
    return this.command('POST', '/execute/sync', { script: body, args });
  }

  // Runs an async function body whose result the page resolves; its error comes back as
  // {thrown: value}.
  run(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ value }), (error) => done({
          thrown: error instanceof Error ? { errorName: error.name, message: error.message } : error,
        }));`;
    return this.command('POST', '/execute/async', { script, args });
  }

  url() {
    return this.command('GET', '/url');
  }

  handles() {
    return this.command('GET', '/window/handles');
  }

  switchTo(handle) {
    return this.command('POST', '/window', { handle });
  }

  // Polls `body` (sync, run with `options.args`) until it returns a truthy value; returns it.
  // Errors while polling (a page being replaced) count as not yet. `options` may be the time
  // limit alone.
  async waitFor(body, what, options = {}) {
    const { timeoutMs = 10000, args = [] } =
      typeof options === 'number' ? { timeoutMs: options } : options;
    const deadline = Date.now() + timeoutMs;
    let lastError;
    for (;;) {
      try {
        const value = await this.execute(body, ...args);
        if (value) return value;
      } catch (error) {
        lastError = error;
      }
      if (Date.now() > deadline) {
        throw new Error(
          `timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`,
        );
      }
      await sleep(100);
    }
  }

  // --- Finding elements. A locator is { text }, { role, name? }, { label }, { placeholder } or
  // { css }; text values match exactly after white space is collapsed, or are regular
  // expressions. Only rendered elements count (css excepted). Answers are W3C element
  // references, usable as top-level script arguments and with the helpers below.

  // The elements matching `locator` now (within `options.within`), in document order.
  async findAll(locator, options = {}) {
    return this.execute(QUERY_SCRIPT, encodeLocator(locator), options.within ?? null);
  }

  // Waits until exactly one element matches `locator` and answers it.
  async find(locator, options = {}) {
    encodeLocator(locator); // A malformed locator fails at once.
    const deadline = Date.now() + (options.timeoutMs ?? FIND_TIMEOUT_MS);
    let found = [];
    let lastError;
    for (;;) {
      try {
        found = await this.findAll(locator, options);
        lastError = undefined;
        if (found.length === 1) return found[0];
      } catch (error) {
        lastError = error;
      }
      if (Date.now() > deadline) {
        const seen = lastError
          ? `: ${lastError.message}`
          : found.length
            ? ` (${found.length} match)`
            : '';
        throw new Error(`no single element by ${describeLocator(locator)}${seen}`);
      }
      await sleep(50);
    }
  }

  findByText(text, options) {
    return this.find({ text }, options);
  }

  findByRole(role, options = {}) {
    return this.find({ role, name: options.name }, options);
  }

  findByLabel(label, options) {
    return this.find({ label }, options);
  }

  findByPlaceholder(placeholder, options) {
    return this.find({ placeholder }, options);
  }

  // Waits until no element matches `locator`.
  async waitForGone(locator, options = {}) {
    // An element that leaves the document while it is being looked at is stale: look again.
    const none = async () => {
      try {
        return (await this.findAll(locator, options)).length === 0;
      } catch (error) {
        if (String(error.message).includes('stale element')) return false;
        throw error;
      }
    };
    await waitUntil(
      none,
      `no element by ${describeLocator(locator)}`,
      options.timeoutMs ?? FIND_TIMEOUT_MS,
    );
  }

  // An element reference as it is, or the single element a locator finds.
  async element(target) {
    return isElement(target) ? target : this.find(target);
  }

  // --- Acting on elements (each takes an element reference or a locator).

  // WebDriver's element click: scrolls the element into view and refuses one that is covered.
  async click(target) {
    await this.command('POST', `/element/${elementId(await this.element(target))}/click`, {});
  }

  // Types `text` into the element as key presses (after emptying it when `options.clear`).
  async type(target, text, options = {}) {
    const id = elementId(await this.element(target));
    if (options.clear) await this.command('POST', `/element/${id}/clear`, {});
    await this.command('POST', `/element/${id}/value`, { text });
  }

  // The element's rendered text, as WebDriver reads it.
  async text(target) {
    return this.command('GET', `/element/${elementId(await this.element(target))}/text`);
  }

  // A DOM property of the element (for example 'value' or 'checked').
  async property(target, name) {
    return this.command(
      'GET',
      `/element/${elementId(await this.element(target))}/property/${name}`,
    );
  }

  // Presses each chord in turn through the actions API, for example 'Ctrl+K', 'Ctrl+Shift+P',
  // 'Escape', 'ArrowDown', 'Enter', 'Mod+,' (Mod and CmdOrCtrl are Ctrl here). The keys go to
  // the focused element; every key is released afterwards.
  async press(...chords) {
    const actions = chords.flatMap((chord) => {
      const keys = parseChord(chord);
      return [
        ...keys.map((value) => ({ type: 'keyDown', value })),
        ...[...keys].reverse().map((value) => ({ type: 'keyUp', value })),
      ];
    });
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.command('DELETE', '/actions');
  }

  // Drags from the centre of `source` to the centre of `target` with the primary button held,
  // through `options.steps` pointer moves `options.pauseMs` apart, so that a drag library sees
  // the pointer travel past its activation distance and across the drop targets.
  async drag(source, target, options = {}) {
    const { steps = 12, pauseMs = 25 } = options;
    const from = await this.pointAt(await this.element(source));
    const to = await this.pointAt(await this.element(target), { hit: false });
    const move = (x, y) => ({ type: 'pointerMove', origin: 'viewport', x, y, duration: 0 });
    const actions = [
      move(from.x, from.y),
      { type: 'pointerDown', button: 0 },
      { type: 'pause', duration: pauseMs },
    ];
    for (let step = 1; step <= steps; step += 1) {
      const x = Math.round(from.x + ((to.x - from.x) * step) / steps);
      const y = Math.round(from.y + ((to.y - from.y) * step) / steps);
      actions.push(move(x, y), { type: 'pause', duration: pauseMs });
    }
    actions.push({ type: 'pause', duration: pauseMs * 4 }, { type: 'pointerUp', button: 0 });
    await this.command('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
    await this.command('DELETE', '/actions');
  }

  // A right click at the element's centre with the real X pointer (xdotool): WebDriver's own
  // right click leaves later pointer presses without pointerdown.
  async rightClick(target) {
    const screen = await this.screenPoint(await this.pointAt(await this.element(target)));
    xdotool('mousemove', String(screen.x), String(screen.y), 'sleep', '0.05', 'click', '3');
  }

  // Chooses the item at `position` (1 for the first; separators and disabled items are
  // skipped) of the application's open native pop-up menu, by keyboard, and waits for the
  // menu to close.
  async chooseMenuItem(position, options = {}) {
    const timeoutMs = options.timeoutMs ?? FIND_TIMEOUT_MS;
    await waitUntil(() => this.openMenus().length > 0, 'a native pop-up menu', timeoutMs);
    const downs = Array.from({ length: position - 1 }, () => 'Down');
    xdotool('key', '--delay', '40', 'Home', ...downs, 'Return');
    await waitUntil(() => this.openMenus().length === 0, 'the pop-up menu to close', timeoutMs);
  }

  // Closes the application's open native pop-up menu without choosing.
  async dismissMenu(options = {}) {
    const timeoutMs = options.timeoutMs ?? FIND_TIMEOUT_MS;
    await waitUntil(() => this.openMenus().length > 0, 'a native pop-up menu', timeoutMs);
    xdotool('key', 'Escape');
    await waitUntil(() => this.openMenus().length === 0, 'the pop-up menu to close', timeoutMs);
  }

  // Writes a PNG of the current window's page to `path` (when given) and answers its bytes.
  // Taken after two animation frames, so that what the last change drew is on screen.
  async screenshot(path = undefined, options = {}) {
    const timeoutMs = options.timeoutMs ?? REQUEST_TIMEOUT_MS;
    await this.command('POST', '/execute/async', { script: PAINTING_SCRIPT, args: [] }, timeoutMs);
    const data = await this.command('GET', '/screenshot', undefined, timeoutMs);
    const stop = { script: 'window.__quorlaStopPainting?.();', args: [] };
    await this.command('POST', '/execute/sync', stop, timeoutMs).catch(() => {});
    const png = Buffer.from(data, 'base64');
    if (path) {
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, png);
    }
    return png;
  }

  // --- The window on the X screen.

  // The centre of the element in the viewport (scrolled into view first when it is not in
  // it); refuses an element another one covers there unless `options.hit` is false.
  async pointAt(element, options = {}) {
    const point = await this.execute(POINT_SCRIPT, element);
    if (options.hit !== false && point.coveredBy) {
      throw new Error(`the element's centre is covered by ${point.coveredBy}`);
    }
    return point;
  }

  // The process of the application this session drives (the driver's child).
  appPid() {
    const target = realpathSync(this.binary);
    const children = childrenOf(this.driver.pid);
    const pid = children.find((child) => {
      try {
        return readlinkSync(`/proc/${child}/exe`) === target;
      } catch {
        return false;
      }
    });
    if (!pid) throw new Error(`the application is not running under the driver (${children})`);
    return pid;
  }

  // The application's mapped X windows: [{ id, x, y, width, height, type }].
  appWindows() {
    let ids;
    try {
      ids = xdotool('search', '--onlyvisible', '--pid', String(this.appPid())).split('\n');
    } catch {
      return [];
    }
    return ids.filter(Boolean).flatMap((id) => {
      try {
        const shell = xdotool('getwindowgeometry', '--shell', id);
        const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, 'm').exec(shell)[1]);
        const property = execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'], {
          timeout: 5000,
        }).toString();
        const type = /_NET_WM_WINDOW_TYPE_(\w+)/.exec(property)?.[1] ?? null;
        const [x, y, width, height] = ['X', 'Y', 'WIDTH', 'HEIGHT'].map(value);
        return [{ id, x, y, width, height, type }];
      } catch {
        return []; // Unmapped between the search and the question.
      }
    });
  }

  // The application's open pop-up and drop-down menus.
  openMenus() {
    return this.appWindows().filter((w) => w.type === 'POPUP_MENU' || w.type === 'DROPDOWN_MENU');
  }

  // Screen coordinates of a viewport point of the current window (from pointAt): the
  // application's X window of the size WebDriver reports for it, with what lies above the page
  // (a menu bar) added.
  async screenPoint(point) {
    const rect = await this.command('GET', '/window/rect');
    const windows = this.appWindows().filter(
      (w) => w.width === rect.width && w.height === rect.height,
    );
    const window =
      windows.find((w) => w.x === rect.x && w.y === rect.y) ??
      (windows.length === 1 ? windows[0] : undefined);
    if (!window)
      throw new Error(`no X window of the application is ${rect.width} x ${rect.height}`);
    const above = Math.max(0, window.height - Math.round(point.viewHeight * point.ratio));
    return {
      x: window.x + Math.round(point.x * point.ratio),
      y: window.y + above + Math.round(point.y * point.ratio),
    };
  }

  async close() {
    try {
      await request(this.base, 'DELETE', `/session/${this.id}`);
    } catch {
      // The app may already be gone; the driver's process group goes below.
    }
    await stopGroup(this.driver);
    if (!this.keepHome) rmSync(this.home, { recursive: true, force: true });
  }
}

// Starts WebKitWebDriver with `env` on a free port, in a process group of its own, and waits
// until it answers. Answers the process and the driver's address.
export async function startWebDriver(env) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env,
    detached: true,
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 10000;
  for (;;) {
    try {
      await request(base, 'GET', '/status');
      return { driver, base };
    } catch (error) {
      if (Date.now() > deadline) {
        await stopGroup(driver);
        throw new Error(`WebKitWebDriver did not start: ${error.message}`);
      }
      await sleep(100);
    }
  }
}

async function stopGroup(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {
    return;
  }
  const timer = setTimeout(() => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // Already gone.
    }
  }, 3000);
  await exited;
  clearTimeout(timer);
}

// Starts WebKitWebDriver and the app binary under it (with --automation). `options.home` reuses
// the home folder of an earlier session (kept when this one closes); `options.vault` (the
// files of writeVault, with `preferences` overrides) is written into the home before the app
// starts, and its paths are the session's `vault`.
export async function startSession(binary, extraEnv = {}, options = {}) {
  const keepHome = options.home !== undefined;
  const home = options.home ?? mkdtempSync(join(tmpdir(), 'quorla-e2e-'));
  let vault;
  if (options.vault) {
    const { preferences, ...files } = options.vault;
    try {
      vault = writeVault(home, files, { preferences });
    } catch (error) {
      if (!keepHome) rmSync(home, { recursive: true, force: true });
      throw error;
    }
  }
  const env = { ...process.env, ...extraEnv, HOME: home };
  for (const [name, dir] of [
    ['XDG_CONFIG_HOME', '.config'],
    ['XDG_DATA_HOME', '.local/share'],
    ['XDG_CACHE_HOME', '.cache'],
    ['XDG_STATE_HOME', '.local/state'],
    ['XDG_RUNTIME_DIR', 'run'],
  ]) {
    env[name] = join(home, dir);
    mkdirSync(env[name], { recursive: true, mode: 0o700 });
  }
  const { driver, base } = await startWebDriver(env);
  try {
    // When the app was asked for: the start-up benchmark times the first navigation from here.
    const requestedAt = Date.now();
    const created = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: 'quorla-desktop',
          'webkitgtk:browserOptions': { binary, args: ['--automation', ...(options.args ?? [])] },
        },
      },
    });
    const session = new Session(base, created.sessionId, driver, binary, home, env, keepHome);
    session.vault = vault;
    session.requestedAt = requestedAt;
    return session;
  } catch (error) {
    await stopGroup(driver);
    if (!keepHome) rmSync(home, { recursive: true, force: true });
    throw error;
  }
}

// Polls `check` (async) until it returns a truthy value; returns it.
export async function waitUntil(check, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Where screenshots of failed tests go: $E2E_ARTIFACTS, or a temporary folder made at the first
// failure (and kept).
let artifacts;
function artifactsDir() {
  if (!artifacts) {
    artifacts = process.env.E2E_ARTIFACTS
      ? resolve(process.env.E2E_ARTIFACTS)
      : mkdtempSync(join(tmpdir(), 'quorla-e2e-artifacts-'));
    mkdirSync(artifacts, { recursive: true });
  }
  return artifacts;
}

const fileName = (text) =>
  text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '')
    .slice(0, 100);

// Saves what the failed test's window showed; a window that is gone or hung gives none.
async function screenshotOfFailure(session, suite, test) {
  const path = join(artifactsDir(), `${fileName(`${suite} ${test.name}`)}.png`);
  try {
    await session.screenshot(path, { timeoutMs: 10000 });
    console.log(`     screenshot: ${path}`);
  } catch (error) {
    console.log(`     no screenshot: ${error.message}`);
  }
}

// Runs each test of a suite with the session `start(test)` gives (it may give none), within a
// time limit; prints a line per test (and a screenshot's path for each failure) and the
// closing count, then ends the process with its status. `after(session)` runs once a test's
// session is closed.
export async function runTests(tests, suite, start, after = undefined) {
  const TEST_TIMEOUT_MS = 60000;
  let failed = 0;
  for (const test of tests) {
    const started = Date.now();
    let session;
    try {
      session = await start(test);
      await Promise.race([
        test.body(session),
        sleep(TEST_TIMEOUT_MS).then(() => {
          throw new Error(`timed out after ${TEST_TIMEOUT_MS} ms`);
        }),
      ]);
      console.log(`ok   ${test.name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${test.name}\n     ${error.stack ?? error}`);
      if (session) await screenshotOfFailure(session, suite, test);
    } finally {
      if (session) {
        await session.close();
        if (after) after(session);
      }
    }
  }
  console.log(
    failed ? `${failed} of ${tests.length} ${suite} failed` : `${tests.length} ${suite} passed`,
  );
  if (artifacts) console.log(`screenshots of the failed ${suite}: ${artifacts}`);
  process.exit(failed ? 1 : 0);
}
