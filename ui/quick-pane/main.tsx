import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../shared/i18n/i18n";
import { applyStoredTheme } from "../shared/theme";
import "../styles/quick-pane.css";

applyStoredTheme();

// The pane's content arrives with the capture form; until then the page starts an empty root.
const container = document.getElementById("root");
if (container) {
  createRoot(container).render(<StrictMode />);
}
