import { Copy, Minus, Square, X, type LucideIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { cn } from "../../shared/cn";
import { holdSubscription } from "../../shared/platform/use-event";
import { getCurrentWindow } from "../../shared/platform/window";
import { Tooltip, TooltipContent, TooltipTrigger } from "../../shared/ui/tooltip";
import { getCommandContext } from "../commands/context";
import { executeCommand } from "../commands/registry";

const run = (id: string) => void executeCommand(id, getCommandContext());

/**
 * Maximises or restores the window and yields the state it asked for, or null when it could
 * not tell. The permission set refuses `unmaximize`, so a refused call (or a window that cannot
 * answer) falls back to the toggle command, which restores a maximised window as well.
 */
export async function toggleMaximized(): Promise<boolean | null> {
  const window = getCurrentWindow();
  let maximized: boolean | null = null;
  try {
    maximized = await window.isMaximized();
    if (maximized) await window.unmaximize();
    else await window.maximize();
    return !maximized;
  } catch {
    await executeCommand("window-toggle-maximize", getCommandContext());
    return maximized === null ? null : !maximized;
  }
}

/** Whether the page's window is maximised, following its resizes. */
function useMaximized(): [boolean, (maximized: boolean) => void] {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    const window = getCurrentWindow();
    const ask = () => {
      window.isMaximized().then(setMaximized, () => {});
    };
    ask();
    return holdSubscription(() => window.onResized(ask));
  }, []);
  return [maximized, setMaximized];
}

function ControlButton({
  tooltip,
  label,
  icon: Icon,
  destructive = false,
  onClick,
}: {
  tooltip: string;
  label: string;
  icon: LucideIcon;
  destructive?: boolean;
  onClick: () => void;
}) {
  return (
    <Tooltip>
      <TooltipTrigger
        render={
          <button
            type="button"
            aria-label={label}
            onClick={onClick}
            className={cn(
              "text-foreground/80 inline-flex h-8 w-12 cursor-pointer items-center justify-center transition-colors outline-none focus-visible:bg-foreground/10",
              destructive ? "hover:bg-destructive hover:text-white" : "hover:bg-foreground/10",
            )}
          >
            <Icon className="size-3.5" aria-hidden="true" />
          </button>
        }
      />
      <TooltipContent side="bottom">{tooltip}</TooltipContent>
    </Tooltip>
  );
}

/** Minimise, maximise or restore, and close: the window buttons drawn by the page. */
export function WindowControls() {
  const [maximized, setMaximized] = useMaximized();
  const onMaximize = () => {
    void toggleMaximized().then((next) => {
      if (next !== null) setMaximized(next);
    });
  };
  return (
    <div data-slot="window-controls" className="flex h-full items-stretch">
      <ControlButton
        tooltip="Minimize"
        label="Minimize window"
        icon={Minus}
        onClick={() => run("window-minimize")}
      />
      <ControlButton
        tooltip={maximized ? "Restore" : "Maximize"}
        label={maximized ? "Restore window" : "Maximize window"}
        icon={maximized ? Copy : Square}
        onClick={onMaximize}
      />
      <ControlButton
        tooltip="Close"
        label="Close window"
        icon={X}
        destructive
        onClick={() => run("window-close")}
      />
    </div>
  );
}
