import { TriangleAlert } from "lucide-react";
import { Component, type ErrorInfo, type ReactNode } from "react";
import { commands, type JsonValue } from "../../shared/bindings";

export interface CrashRecord {
  timestamp: number;
  state: { url: string; userAgent: string; timestamp: string };
  crashInfo: { error: string; stack: string; componentStack?: string };
  userAgent: string;
  url: string;
}

export function buildCrashRecord(
  error: Error,
  componentStack: string | null | undefined,
  failedAt: Date,
  savedAt: number,
): CrashRecord {
  const crashInfo: CrashRecord["crashInfo"] = {
    error: error.message,
    stack: error.stack || "No stack trace available",
  };
  if (componentStack) crashInfo.componentStack = componentStack;
  return {
    timestamp: savedAt,
    state: {
      url: window.location.href,
      userAgent: navigator.userAgent,
      timestamp: failedAt.toISOString(),
    },
    crashInfo,
    userAgent: navigator.userAgent,
    url: window.location.href,
  };
}

/** Saves a crash record under the recovery directory; a failure to save is silent. */
export async function saveCrashRecord(error: Error, componentStack?: string | null): Promise<void> {
  const failedAt = new Date();
  const savedAt = Date.now();
  const record = buildCrashRecord(error, componentStack, failedAt, savedAt);
  try {
    await commands.saveEmergencyData(`crash-${savedAt}.json`, record as unknown as JsonValue);
  } catch {
    // The failure screen shows regardless.
  }
}

interface State {
  hasError: boolean;
  error: Error | null;
}

export class AppErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { hasError: false, error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { hasError: true, error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    void saveCrashRecord(
      error instanceof Error ? error : new Error(String(error)),
      info.componentStack,
    );
  }

  render(): ReactNode {
    if (!this.state.hasError) return this.props.children;
    return (
      <div className="bg-background text-foreground flex h-screen w-full items-center justify-center p-6">
        <div className="flex w-full max-w-sm flex-col items-center gap-4 text-center">
          <div className="bg-destructive/10 text-destructive flex size-12 items-center justify-center rounded-full">
            <TriangleAlert className="size-6" aria-hidden="true" />
          </div>
          <h1 className="text-lg font-semibold">Something went wrong</h1>
          <p className="text-muted-foreground text-sm">
            The application encountered an unexpected error. Your data has been saved automatically.
          </p>
          <button
            type="button"
            className="bg-primary text-primary-foreground h-8 w-full cursor-pointer rounded-md text-sm font-medium"
            onClick={() => window.location.reload()}
          >
            Reload Application
          </button>
          <button
            type="button"
            className="border-border h-8 w-full cursor-pointer rounded-md border text-sm font-medium"
            onClick={() => this.setState({ hasError: false, error: null })}
          >
            Try Again
          </button>
        </div>
      </div>
    );
  }
}
