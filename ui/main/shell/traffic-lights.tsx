import { Maximize2, Minus, Plus, X, type LucideIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { cn } from "../../shared/cn";
import { holdSubscription } from "../../shared/platform/use-event";
import { getCurrentWindow } from "../../shared/platform/window";
import { getCommandContext } from "../commands/context";
import { executeCommand } from "../commands/registry";

const run = (id: string) => executeCommand(id, getCommandContext());

/**
 * The green button: leaves full screen when the window is in it (whatever Alt says), else
 * maximises while Alt is held and enters full screen otherwise. A window that cannot tell
 * counts as not in full screen.
 */
export async function zoomWindow(altHeld: boolean): Promise<void> {
  const fullscreen = await getCurrentWindow()
    .isFullscreen()
    .catch(() => false);
  if (fullscreen) await run("window-exit-fullscreen");
  else await run(altHeld ? "window-toggle-maximize" : "window-fullscreen");
}

/** Whether the window has the focus: the page's focus events and the shell's agree on it. */
function useWindowFocused(): boolean {
  const [focused, setFocused] = useState(true);
  useEffect(() => {
    const onFocus = () => setFocused(true);
    const onBlur = () => setFocused(false);
    window.addEventListener("focus", onFocus);
    window.addEventListener("blur", onBlur);
    const stopShell = holdSubscription(() =>
      getCurrentWindow().onFocusChanged((event) => setFocused(event.payload)),
    );
    return () => {
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("blur", onBlur);
      stopShell();
    };
  }, []);
  return focused;
}

function useAltHeld(): boolean {
  const [held, setHeld] = useState(false);
  useEffect(() => {
    const down = (event: KeyboardEvent) => {
      if (event.key === "Alt") setHeld(true);
    };
    const up = (event: KeyboardEvent) => {
      if (event.key === "Alt") setHeld(false);
    };
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    return () => {
      window.removeEventListener("keydown", down);
      window.removeEventListener("keyup", up);
    };
  }, []);
  return held;
}

function Light({
  label,
  colour,
  icon: Icon,
  showGlyph,
  onClick,
}: {
  label: string;
  colour: string;
  icon: LucideIcon;
  showGlyph: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      onClick={onClick}
      className={cn(
        "inline-flex size-3 cursor-pointer items-center justify-center rounded-full outline-none",
        colour,
      )}
    >
      <Icon
        className={cn("size-2 text-black opacity-0", showGlyph && "opacity-60")}
        strokeWidth={3}
        aria-hidden="true"
      />
    </button>
  );
}

// Grey while the window is unfocused, unless the pointer is over the group.
const GREY = "bg-foreground/20";

/** Close, minimise and zoom as round coloured buttons. */
export function TrafficLights() {
  const focused = useWindowFocused();
  const altHeld = useAltHeld();
  const [hovered, setHovered] = useState(false);
  const coloured = focused || hovered;
  const colour = (normal: string) => (coloured ? normal : GREY);

  return (
    <div
      data-slot="traffic-lights"
      className="flex items-center gap-2 px-3"
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <Light
        label="Close window"
        colour={colour("bg-[#ff544d] active:bg-[#bf403a]")}
        icon={X}
        showGlyph={hovered}
        onClick={() => void run("window-close")}
      />
      <Light
        label="Minimize window"
        colour={colour("bg-[#ffbd2e] active:bg-[#bf9122]")}
        icon={Minus}
        showGlyph={hovered}
        onClick={() => void run("window-minimize")}
      />
      <Light
        label={altHeld ? "Maximize window" : "Enter fullscreen"}
        colour={colour("bg-[#28c93f] active:bg-[#1e9930]")}
        icon={altHeld ? Plus : Maximize2}
        showGlyph={hovered}
        onClick={() => void zoomWindow(altHeld)}
      />
    </div>
  );
}
