import {
  PanelLeft,
  PanelLeftClose,
  PanelRight,
  PanelRightClose,
  type LucideIcon,
} from "lucide-react";
import type { MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { cn } from "../../shared/cn";
import { getPlatform, type Platform } from "../../shared/platform/os";
import { getCurrentWindow } from "../../shared/platform/window";
import { Button } from "../../shared/ui/button";
import { Tooltip, TooltipContent, TooltipTrigger } from "../../shared/ui/tooltip";
import { useUIStore } from "../stores/ui-store";
import { TrafficLights } from "./traffic-lights";
import { WindowControls } from "./window-controls";

/**
 * What the bar holds on each platform. Linux draws the same row as Windows: the main window has
 * no system frame there either, so without the page's drag region and buttons it could be
 * neither moved nor closed.
 */
const ROWS: Record<Platform, { border: boolean; controls: "traffic-lights" | "window" }> = {
  macos: { border: false, controls: "traffic-lights" },
  windows: { border: true, controls: "window" },
  linux: { border: true, controls: "window" },
};

/**
 * A press on the bar itself (not on one of its buttons) moves the window while the button is
 * held: the shell has no drag-region attribute, so the page asks for the move.
 */
function startWindowDrag(event: MouseEvent<HTMLElement>): void {
  if (event.button !== 0) return;
  if (event.target instanceof Element && event.target.closest("button")) return;
  event.preventDefault();
  getCurrentWindow()
    .startDragging()
    .catch(() => {});
}

function SidebarToggle({
  label,
  icon: Icon,
  onToggle,
}: {
  label: string;
  icon: LucideIcon;
  onToggle: () => void;
}) {
  return (
    <Tooltip>
      <TooltipTrigger
        render={
          <Button variant="ghost" size="icon-xs" aria-label={label} onClick={onToggle}>
            <Icon className="size-3" aria-hidden="true" />
          </Button>
        }
      />
      <TooltipContent side="bottom">{label}</TooltipContent>
    </Tooltip>
  );
}

/** The window's own 32-pixel title bar: window buttons, the two sidebar toggles, the title. */
export function TitleBar({ title }: { title?: string }) {
  const { t } = useTranslation();
  const platform = getPlatform();
  const row = ROWS[platform];
  const leftVisible = useUIStore((state) => state.leftSidebarVisible);
  const rightVisible = useUIStore((state) => state.rightSidebarVisible);
  const toggleLeft = useUIStore((state) => state.toggleLeftSidebar);
  const toggleRight = useUIStore((state) => state.toggleRightSidebar);

  return (
    <header
      data-drag-region
      data-slot="title-bar"
      onMouseDown={startWindowDrag}
      className={cn(
        "bg-background relative flex h-8 w-full shrink-0 items-center justify-between select-none",
        row.border && "border-border border-b",
      )}
    >
      <div className="flex h-full items-center gap-1 pl-2">
        {row.controls === "traffic-lights" && <TrafficLights />}
        <SidebarToggle
          label={t(leftVisible ? "titlebar.hideLeftSidebar" : "titlebar.showLeftSidebar")}
          icon={leftVisible ? PanelLeftClose : PanelLeft}
          onToggle={toggleLeft}
        />
      </div>
      <span
        data-slot="title-bar-title"
        className="text-foreground/80 pointer-events-none absolute left-1/2 -translate-x-1/2 truncate text-sm font-medium"
      >
        {title ?? t("titlebar.default")}
      </span>
      <div className={cn("flex h-full items-center gap-1", row.controls !== "window" && "pr-2")}>
        <SidebarToggle
          label={t(rightVisible ? "titlebar.hideRightSidebar" : "titlebar.showRightSidebar")}
          icon={rightVisible ? PanelRightClose : PanelRight}
          onToggle={toggleRight}
        />
        {row.controls === "window" && <WindowControls />}
      </div>
    </header>
  );
}
