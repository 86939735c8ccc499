import { QueryClientProvider } from "@tanstack/react-query";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../shared/i18n/i18n";
import "../../styles/main.css";
import { MainApp } from "./app";
import { queryClient } from "../data/query-client";

// A window driven by automation lets its tests read what the window holds.
if (navigator.webdriver) Object.assign(window, { __QUORLA_QUERY_CLIENT__: queryClient });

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
