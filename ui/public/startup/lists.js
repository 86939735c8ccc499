// The vault's lists, asked for once the document is parsed and before the page's own script
// runs (deferred, it runs first among the deferred scripts, and the frame's styles and the
// script were asked for before it): the native side builds their answers, and the page takes in
// the tasks' parts, while the page's own script still loads. The data
// layer's first fetch of each list takes its answer here (main/data/early-answers.ts). The
// small lists first, as the page's own fetches go: the sidebar's names do not wait behind the
// tasks' parts.
(() => {
  const ipc = window.__QUORLA_IPC__;
  if (!ipc) return;
  const asked = {};
  for (const command of ["list_projects", "list_areas", "list_tasks"]) {
    const answer = ipc.invoke(command, {});
    // Taken later: a failure is no unhandled rejection meanwhile.
    answer.catch(() => {});
    asked[command] = answer;
  }
  window.__QUORLA_EARLY_ANSWERS__ = asked;
})();
