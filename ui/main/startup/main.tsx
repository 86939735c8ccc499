import { QueryClientProvider } from "@tanstack/react-query";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../shared/i18n/i18n";
import "../../styles/main.css";
import { MainApp } from "./app";
import { queryClient } from "../data/query-client";
import { flushBeforeClose } from "../../shared/before-close";

// A reload or the page's end starts the editor's waiting edit at least; a close through the
// window's own command also waits for the write.
window.addEventListener("pagehide", flushBeforeClose);

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <MainApp />
      </QueryClientProvider>
    </StrictMode>,
  );
}
