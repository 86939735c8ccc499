// The vault the window benchmarks open: by default 2,000 tasks in 50 projects and 8 areas, dates
// around today, one body in ten of 1-20 KB, the rest short. Deterministic for a given day: the
// same seed gives the same files. Answers the files as tests/e2e/vault.mjs's writeVault takes
// them.
import { frontMatter } from '../../tests/e2e/vault.mjs';

// mulberry32: a small seeded generator, so that runs compare the same vault.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pad = (n) => String(n).padStart(2, '0');
// A local calendar day `offset` days from today, as the vault writes dates.
export function dayFromToday(offset) {
  const d = new Date();
  d.setHours(12, 0, 0, 0);
  d.setDate(d.getDate() + offset);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

const WORDS = (
  'plan note idea meeting draft review list budget design client team call email report week ' +
  'month day time task project area follow update check fix build test ship release write read ' +
  'send ask book pay move clean order prepare schedule research sketch outline question answer ' +
  'problem solution option decision risk cost price quote invoice contract deadline milestone ' +
  'goal priority context detail summary feedback change request issue feature user customer'
).split(' ');

// Markdown prose of `words` words in paragraphs of about 60.
export function prose(random, words) {
  const paragraphs = [];
  let left = words;
  while (left > 0) {
    const count = Math.min(left, 40 + Math.floor(random() * 40));
    const sentence = Array.from(
      { length: count },
      () => WORDS[Math.floor(random() * WORDS.length)],
    );
    sentence[0] = sentence[0][0].toUpperCase() + sentence[0].slice(1);
    paragraphs.push(`${sentence.join(' ')}.`);
    left -= count;
  }
  return `${paragraphs.join('\n\n')}\n`;
}

// A body of about `bytes` bytes: a heading, prose and a checklist.
function bodyOf(random, bytes) {
  let text = '## Notes\n\n';
  while (text.length < bytes) {
    text += prose(random, 40) + '\n- [ ] ' + WORDS[Math.floor(random() * WORDS.length)] + '\n\n';
  }
  return text;
}

const STATUSES = [
  ['inbox', 15],
  ['icebox', 10],
  ['ready', 25],
  ['in-progress', 15],
  ['blocked', 5],
  ['done', 25],
  ['dropped', 5],
];

function weighted(random, table) {
  let pick = random() * table.reduce((sum, [, weight]) => sum + weight, 0);
  for (const [value, weight] of table) {
    pick -= weight;
    if (pick < 0) return value;
  }
  return table.at(-1)[0];
}

export const areaTitle = (i) => `Area ${String.fromCharCode(65 + i)} ${WORDS[i * 7]}`;
export const projectTitle = (i) =>
  `Project ${String(i + 1).padStart(2, '0')} ${WORDS[(i * 5) % WORDS.length]}`;

// { tasks, projects, areas } of file name -> text. `options.longNote` adds one Inbox task titled
// "Long note" whose body is prose of that many words.
export function benchVault({
  tasks = 2000,
  projects = 50,
  areas = 8,
  seed = 1,
  longNote = 0,
} = {}) {
  const random = generator(seed);
  const files = { tasks: {}, projects: {}, areas: {} };
  for (let i = 0; i < areas; i++) {
    files.areas[`area-${i}.md`] = frontMatter({ title: areaTitle(i), status: 'active' });
  }
  for (let i = 0; i < projects; i++) {
    files.projects[`project-${String(i).padStart(2, '0')}.md`] = frontMatter({
      title: projectTitle(i),
      status: i % 10 === 9 ? 'planning' : 'in-progress',
      area: `[[${areaTitle(i % areas)}]]`,
    });
  }
  for (let i = 0; i < tasks; i++) {
    const status = weighted(random, STATUSES);
    const fields = {
      title: `${WORDS[i % WORDS.length]} the ${WORDS[(i * 3) % WORDS.length]} for task ${i}`,
      status,
    };
    // Most tasks belong to a project, a few to an area only, the Inbox's to neither.
    if (status !== 'inbox') {
      const r = random();
      if (r < 0.85) fields.projects = [`[[${projectTitle(Math.floor(random() * projects))}]]`];
      else if (r < 0.95) fields.area = `[[${areaTitle(Math.floor(random() * areas))}]]`;
    }
    if (random() < 0.6) fields.scheduled = dayFromToday(Math.floor(random() * 60) - 20);
    if (random() < 0.3) fields.due = dayFromToday(Math.floor(random() * 40) - 10);
    if (random() < 0.3) fields.tags = [WORDS[Math.floor(random() * WORDS.length)]];
    const body =
      random() < 0.1 ? bodyOf(random, 1000 + Math.floor(random() * 19000)) : prose(random, 12);
    files.tasks[`task-${String(i).padStart(4, '0')}.md`] = frontMatter(fields, body);
  }
  if (longNote) {
    files.tasks['long-note.md'] = frontMatter(
      { title: 'Long note', status: 'inbox' },
      prose(random, longNote),
    );
  }
  return files;
}
