import { QueryClientProvider } from "@tanstack/react-query";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../shared/i18n/i18n";
import "../../styles/main.css";
import { MainApp } from "./app";
import { markFirstTaskRows } from "./first-rows-mark";
import { finishWritesBeforeClose } from "../data/pending-writes";
import { queryClient } from "../data/query-client";
import { flushBeforeClose } from "../../shared/before-close";

// Every close of the window waits for the last edit and the writes on their way; a reload
// sends the editor's waiting edit at least.
finishWritesBeforeClose().catch(() => {});
window.addEventListener("pagehide", flushBeforeClose);

const container = document.getElementById("root");
if (container) {
  markFirstTaskRows(container);
  createRoot(container).render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <MainApp />
      </QueryClientProvider>
    </StrictMode>,
  );
}
