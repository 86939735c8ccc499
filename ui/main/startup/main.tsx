import { QueryClientProvider } from "@tanstack/react-query";
import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import "../../shared/i18n/i18n";
import "../../styles/main.css";
import { MainApp } from "./app";
import { markFirstTaskRows } from "./first-rows-mark";
import { finishWritesBeforeClose } from "../data/pending-writes";
import { queryClient } from "../data/query-client";
import { areasQuery } from "../data/areas";
import { projectsQuery } from "../data/projects";
import { tasksQuery } from "../data/tasks";
import { flushBeforeClose } from "../../shared/before-close";

// The start-up benchmark's timeline: the page's script has loaded and run up to here, and (below)
// the first render is done.
performance.mark("main-script");

// Every close of the window waits for the last edit and the writes on their way; a reload
// sends the editor's waiting edit at least.
finishWritesBeforeClose().catch(() => {});
window.addEventListener("pagehide", flushBeforeClose);

// The vault's lists are fetched before the first render: their answers, the longest wait of a
// start, travel while the shell renders and paints (the first ones were asked for once the
// document was parsed, by public/startup/lists.js). The small lists first: the sidebar's names,
// the first text of the window, then do not wait behind the tasks' parts.
void queryClient.prefetchQuery(projectsQuery());
void queryClient.prefetchQuery(areasQuery());
void queryClient.prefetchQuery(tasksQuery());

const container = document.getElementById("root");
if (container) {
  markFirstTaskRows(container);
  // Rendered at once, in the same task as the script: handed to React's scheduler, the render
  // would wait a turn behind a rendering update of the still empty page.
  const root = createRoot(container);
  flushSync(() =>
    root.render(
      <StrictMode>
        <QueryClientProvider client={queryClient}>
          <MainApp />
        </QueryClientProvider>
      </StrictMode>,
    ),
  );
  performance.mark("first-render");
}
