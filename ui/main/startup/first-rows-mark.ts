/**
 * Marks the page's timeline with "first-task-rows" once the first task row is in the document,
 * for the start-up benchmark; the observer ends there.
 */
export function markFirstTaskRows(root: Node): void {
  if (typeof MutationObserver === "undefined") return;
  const observer = new MutationObserver(() => {
    if (!document.querySelector("[data-task-id]")) return;
    observer.disconnect();
    performance.mark("first-task-rows");
  });
  observer.observe(root, { childList: true, subtree: true });
}
