// Opening a task in the detail panel as the user does, shared by the suites that edit notes.

const ROWS = '[data-slot=task-list] [data-task-id]';

// Clicks the Inbox row whose text holds `title` (showing the Inbox first when no list is shown),
// then waits until `shown` (a script returning true, given `title`) says the panel has the task.
export async function chooseInInbox(s, title, shown, what = `the panel showing ${title}`) {
  if (!(await s.execute('return document.querySelector(arguments[0]) !== null;', ROWS))) {
    await s.waitFor('return document.querySelector("[data-slot=sidebar]") !== null;', 'sidebar');
    await s.click({ role: 'button', name: 'Inbox' });
  }
  const row = await s.waitFor(
    'return [...document.querySelectorAll(arguments[0])].find((row) => row.textContent.includes(arguments[1])) ?? null;',
    `the row of ${title}`,
    { args: [ROWS, title] },
  );
  await s.click(row);
  await s.waitFor(shown, what, { args: [title] });
}

// The panel's title field holds `arguments[0]`.
export const TITLE_SHOWN =
  'return document.querySelector("[data-slot=task-detail-panel] textarea")?.value === arguments[0];';
