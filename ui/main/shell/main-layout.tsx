import {
  lazy,
  Suspense,
  useCallback,
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type ReactNode,
} from "react";
import type { Layout } from "react-resizable-panels";
import { Toaster } from "sonner";
import { cn } from "../../shared/cn";
import { ResizableHandle, ResizablePanel, ResizablePanelGroup } from "../../shared/ui/layout";
import { TooltipProvider } from "../../shared/ui/tooltip";
import { useShortcutDispatcher } from "../commands/keyboard";
import { useTaskCreatedListener } from "../data/task-created";
import { useTheme } from "../startup/theme-provider";
import { useUIStore } from "../stores/ui-store";
import { DetailPane } from "./detail-pane";
import { SidebarPane } from "./sidebar-pane";
import { TitleBar } from "./title-bar";
import { ViewPane } from "./view-pane";

// Dialogs closed at start: their code loads, and they mount, when first opened.
const CommandPalette = lazy(() =>
  import("../palette/command-palette").then((m) => ({ default: m.CommandPalette })),
);
const QuickSearch = lazy(() =>
  import("../palette/quick-search").then((m) => ({ default: m.QuickSearch })),
);
const PreferencesDialog = lazy(() =>
  import("../preferences/preferences-dialog").then((m) => ({ default: m.PreferencesDialog })),
);

/** Renders `children` from the first time `open` is true on, and keeps them from then. */
function OnceOpened({ open, children }: { open: boolean; children: ReactNode }) {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return opened ? <Suspense fallback={null}>{children}</Suspense> : null;
}

/** Pane sizes in percent of the group's width; every page load starts from the defaults. */
export const PANE_SIZES = {
  left: { defaultSize: "20%", minSize: "15%", maxSize: "40%" },
  main: { defaultSize: "60%", minSize: "30%" },
  right: { defaultSize: "20%", minSize: "15%", maxSize: "40%" },
} as const;

// Sonner's own surface colours, taken from the theme.
const TOASTER_COLOURS = {
  "--normal-bg": "var(--background)",
  "--normal-text": "var(--foreground)",
  "--normal-border": "var(--border)",
} as CSSProperties;

/**
 * The library grows each pane by its share as a fraction of one, so that a hidden pane's share
 * would stay empty. The panes grow by their sizes instead (kept in custom properties of the
 * group, written as the layout changes, without rendering anything again): the shown panes then
 * share the whole width in proportion to their sizes.
 */
const GROWTH =
  "[&>[data-pane=left]]:grow-[var(--pane-left,20)]! [&>[data-pane=main]]:grow-[var(--pane-main,60)]! [&>[data-pane=right]]:grow-[var(--pane-right,20)]! [&>[data-pane-hidden]]:hidden!";

function usePaneGrowth() {
  const element = useRef<HTMLDivElement | null>(null);
  const onLayoutChange = useCallback((layout: Layout) => {
    const group = element.current;
    if (!group) return;
    for (const [id, size] of Object.entries(layout)) {
      group.style.setProperty(`--pane-${id}`, String(size));
    }
  }, []);
  return { element, onLayoutChange };
}

type Sidebar = "left" | "right";

/**
 * The sidebar whose border is being dragged, from the press on its handle to the release. The
 * library hands what a pane cannot give up on to the next pane along; a handle is to move only
 * the border between its two neighbours, so the other sidebar is held (disabled) meanwhile.
 */
function useDraggedBorder() {
  const [dragged, setDragged] = useState<Sidebar | null>(null);
  useEffect(() => {
    if (dragged === null) return;
    const release = () => setDragged(null);
    window.addEventListener("pointerup", release);
    window.addEventListener("pointercancel", release);
    return () => {
      window.removeEventListener("pointerup", release);
      window.removeEventListener("pointercancel", release);
    };
  }, [dragged]);
  return { dragged, press: setDragged };
}

/**
 * A transparent 1-pixel border between two panes with a 4-pixel grab area centred on it. A
 * hidden sidebar's handle stays in the group, undisplayed.
 */
function PaneHandle({ hidden, onPress }: { hidden: boolean; onPress: () => void }) {
  return (
    <ResizableHandle
      className={cn(
        "bg-transparent after:absolute after:inset-y-0 after:left-1/2 after:w-1 after:-translate-x-1/2",
        hidden && "hidden",
      )}
      onPointerDown={onPress}
    />
  );
}

/**
 * The main window's frame: the title bar over three resizable panes (sidebar, view, task
 * detail), the palette, quick search and preferences over them, and the toaster. A hidden
 * sidebar keeps its place in the group but is not displayed, so the visible panes share the
 * width in proportion to their sizes. It mounts the shortcut dispatcher and takes the tasks
 * that the quick pane creates.
 */
export function MainLayout() {
  useTaskCreatedListener();
  useShortcutDispatcher();
  const { theme } = useTheme();
  const leftVisible = useUIStore((state) => state.leftSidebarVisible);
  const rightVisible = useUIStore((state) => state.rightSidebarVisible);
  const paletteOpen = useUIStore((state) => state.commandPaletteOpen);
  const quickSearchOpen = useUIStore((state) => state.quickSearchOpen);
  const preferencesOpen = useUIStore((state) => state.preferencesOpen);
  const growth = usePaneGrowth();
  const border = useDraggedBorder();

  return (
    <TooltipProvider>
      <div className="bg-background text-foreground flex h-screen w-full flex-col overflow-hidden rounded-xl">
        <TitleBar />
        <main className="flex min-h-0 flex-1">
          <ResizablePanelGroup
            orientation="horizontal"
            elementRef={growth.element}
            onLayoutChange={growth.onLayoutChange}
            className={GROWTH}
          >
            <ResizablePanel
              id="left"
              data-pane="left"
              data-pane-hidden={leftVisible ? undefined : ""}
              disabled={border.dragged === "right"}
              {...PANE_SIZES.left}
            >
              <SidebarPane />
            </ResizablePanel>
            <PaneHandle hidden={!leftVisible} onPress={() => border.press("left")} />
            <ResizablePanel id="main" data-pane="main" {...PANE_SIZES.main}>
              <ViewPane />
            </ResizablePanel>
            <PaneHandle hidden={!rightVisible} onPress={() => border.press("right")} />
            <ResizablePanel
              id="right"
              data-pane="right"
              data-pane-hidden={rightVisible ? undefined : ""}
              disabled={border.dragged === "left"}
              {...PANE_SIZES.right}
            >
              <DetailPane />
            </ResizablePanel>
          </ResizablePanelGroup>
        </main>
        <OnceOpened open={paletteOpen}>
          <CommandPalette />
        </OnceOpened>
        <OnceOpened open={quickSearchOpen}>
          <QuickSearch />
        </OnceOpened>
        <OnceOpened open={preferencesOpen}>
          <PreferencesDialog />
        </OnceOpened>
        <Toaster
          position="bottom-right"
          theme={theme}
          style={TOASTER_COLOURS}
          toastOptions={{
            classNames: {
              // Important: the library's own shadow rule is the more specific one.
              toast: "shadow-lg!",
              description: "text-muted-foreground!",
              actionButton: "bg-primary! text-primary-foreground!",
              cancelButton: "bg-muted! text-muted-foreground!",
            },
          }}
        />
      </div>
    </TooltipProvider>
  );
}
