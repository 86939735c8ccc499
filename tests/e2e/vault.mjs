// Fixture vaults for the application's tests, and reading entity files back for assertions.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const IDENTIFIER = 'app.quorla.desktop';

// The application's data folder under a session's HOME (where preferences.json and logs live).
export const dataDir = (home) => join(home, '.local/share', IDENTIFIER);

// A plain scalar stays bare only when YAML reads it back as the same text; everything else is
// written double-quoted, which YAML reads as JSON reads it.
const PLAIN = /^\w[\w .\-/]*$/;
const TYPED_WORDS = /^(y|n|true|false|yes|no|on|off|null|nan|inf)$/i;
const NUMBER_LIKE = /^[-+]?(\.\d+|\d[\d_]*(\.\d*)?)([eE][-+]?\d+)?$|^0[xXoObB]/;

function scalar(value) {
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  const text = String(value);
  const plain = PLAIN.test(text) && text === text.trim();
  return plain && !TYPED_WORDS.test(text) && !NUMBER_LIKE.test(text) ? text : JSON.stringify(text);
}

// The text of an entity file: `fields` as front matter (arrays as block lists; undefined and
// null fields left out), then `body`.
export function frontMatter(fields, body = '') {
  const lines = ['---'];
  for (const [key, value] of Object.entries(fields)) {
    if (value === undefined || value === null) continue;
    if (Array.isArray(value)) {
      lines.push(`${key}:`, ...value.map((item) => `  - ${scalar(item)}`));
    } else {
      lines.push(`${key}: ${scalar(value)}`);
    }
  }
  lines.push('---');
  return `${lines.join('\n')}\n${body}`;
}

// Writes the preferences.json under `home` that names a vault's three folders (`dirs.tasks`,
// `dirs.projects`, `dirs.areas`), so that the application opens it at start-up; `overrides`
// replaces fields.
export function writePreferences(home, dirs, overrides = {}) {
  const preferences = {
    theme: 'system',
    quickPaneShortcut: null,
    language: 'en',
    tasksDir: dirs.tasks,
    areasDir: dirs.areas,
    projectsDir: dirs.projects,
    ignore: null,
    showObsidianFeatures: null,
    permanentDeleteTasks: null,
    ...overrides,
  };
  mkdirSync(dataDir(home), { recursive: true, mode: 0o700 });
  writeFileSync(join(dataDir(home), 'preferences.json'), JSON.stringify(preferences, null, 2));
}

// Writes a vault under `home` (its tasks/, projects/ and areas/ folders with the given files,
// name -> text) and its preferences (`options.preferences` overrides fields). Answers the paths.
export function writeVault(home, { tasks = {}, projects = {}, areas = {} } = {}, options = {}) {
  const root = join(home, options.dir ?? 'vault');
  const dirs = {
    root,
    tasks: join(root, 'tasks'),
    projects: join(root, 'projects'),
    areas: join(root, 'areas'),
  };
  for (const [kind, files] of Object.entries({ tasks, projects, areas })) {
    mkdirSync(dirs[kind], { recursive: true });
    for (const [name, text] of Object.entries(files)) {
      mkdirSync(join(dirs[kind], name, '..'), { recursive: true });
      writeFileSync(join(dirs[kind], name), text);
    }
  }
  writePreferences(home, dirs, options.preferences);
  return dirs;
}

function unquote(text) {
  if (text.startsWith('"') && text.endsWith('"') && text.length >= 2) {
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  }
  if (text.startsWith("'") && text.endsWith("'") && text.length >= 2) {
    return text.slice(1, -1).replaceAll("''", "'");
  }
  return text;
}

// Splits an entity file's text into its front matter, read as top-level `key: value` lines
// (values as text, quotes removed; a key followed by `- item` lines answers the list of
// items; a key with nothing after it answers ''), and its body. Enough for assertions, not a
// YAML reader: nested maps and flow lists come back as their raw text.
export function parseFrontMatter(text) {
  const match = /^---\r?\n([\s\S]*?)\r?\n---(?:\r?\n|$)/.exec(text);
  if (!match) return { fields: {}, body: text };
  const fields = {};
  let list;
  for (const line of match[1].split(/\r?\n/)) {
    const item = /^\s*-\s+(.*)$/.exec(line);
    if (item && list) {
      list.push(unquote(item[1].trim()));
      continue;
    }
    const pair = /^([^\s:#][^:]*):(?:\s+(.*))?$/.exec(line);
    if (!pair) continue;
    const key = pair[1].trim();
    const value = (pair[2] ?? '').trim();
    if (value === '') {
      list = [];
      fields[key] = list;
    } else {
      list = undefined;
      fields[key] = unquote(value);
    }
  }
  // A key with no items after it is an empty value, not an empty list.
  for (const [key, value] of Object.entries(fields)) {
    if (Array.isArray(value) && value.length === 0) fields[key] = '';
  }
  return { fields, body: text.slice(match[0].length) };
}

// Reads an entity file: { fields, body, text }.
export function readEntityFile(path) {
  const text = readFileSync(path, 'utf8');
  return { ...parseFrontMatter(text), text };
}
