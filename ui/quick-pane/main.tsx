import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../shared/i18n/i18n";
import { applyStoredTheme } from "../shared/theme";
import "../styles/quick-pane.css";
import { QuickPaneErrorBoundary } from "./error-boundary";
import { QuickPaneForm } from "./quick-pane-form";

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <QuickPaneErrorBoundary>
        <QuickPaneForm />
      </QuickPaneErrorBoundary>
    </StrictMode>,
  );
}
applyStoredTheme();
