import { Component, type ReactNode } from "react";
import { commands } from "../shared/bindings";

/** Escape still hides the pane while the failure message shows. */
function dismissOnEscape(event: KeyboardEvent): void {
  if (event.key === "Escape") commands.dismissQuickPane().catch(() => {});
}

/** Shows a short failure message instead of the form; it stays for the page's life. */
export class QuickPaneErrorBoundary extends Component<
  { children: ReactNode },
  { failed: boolean }
> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(): void {
    window.addEventListener("keydown", dismissOnEscape);
  }

  componentWillUnmount(): void {
    window.removeEventListener("keydown", dismissOnEscape);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="flex h-screen w-full items-center justify-center">
        <div className="bg-background flex flex-col items-center gap-1 rounded-2xl px-8 py-5 text-center shadow-lg">
          <p className="text-destructive text-sm font-medium">Something went wrong</p>
          <p className="text-muted-foreground text-xs">Press Escape to close</p>
        </div>
      </div>
    );
  }
}
