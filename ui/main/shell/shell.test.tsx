import { QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetPlatformForTests } from "../../shared/platform/os";
import { WINDOW_EVENTS } from "../../shared/platform/window";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { registerAllCommands } from "../commands";
import { queryClient } from "../data/query-client";
import { useUIStore } from "../stores/ui-store";
import { MainLayout } from "./main-layout";
import { TitleBar } from "./title-bar";
import { zoomWindow } from "./traffic-lights";
import { WindowControls } from "./window-controls";

vi.mock("sonner", async () => ({
  toast: (await import("../../test/toast-mock")).toastMock(),
  Toaster: () => null,
}));

registerAllCommands();

let ipc: FakeIpc;

function install(platform: string) {
  ipc = installFakeIpc("main", platform);
  resetPlatformForTests();
  for (const command of ["start_dragging", "minimize", "close", "maximize", "toggle_maximize"]) {
    ipc.on(`plugin:window|${command}`, () => null);
  }
  ipc.on("plugin:window|is_maximized", () => false);
  ipc.on("plugin:window|set_fullscreen", () => null);
}

beforeEach(() => {
  install("linux");
  useUIStore.setState({ leftSidebarVisible: true, rightSidebarVisible: true });
});

afterEach(() => {
  resetPlatformForTests();
});

// The bar's buttons by their names, in document order.
const barButtons = () =>
  screen.getAllByRole("button").map((button) => button.getAttribute("aria-label"));

describe("the title bar", () => {
  it.each(["linux", "windows"])(
    "on %s: a bordered drag region, the toggles and the window buttons at the right",
    (platform) => {
      install(platform);
      render(<TitleBar />);
      const bar = document.querySelector("[data-slot=title-bar]");
      expect(bar).toHaveAttribute("data-drag-region");
      expect(bar).toHaveClass("border-b");
      expect(barButtons()).toEqual([
        "Hide Left Sidebar",
        "Hide Right Sidebar",
        "Minimize window",
        "Maximize window",
        "Close window",
      ]);
      expect(screen.getByText("Tasks")).toBeInTheDocument();
    },
  );

  it("on macOS: the traffic lights before the left toggle, no border", () => {
    install("macos");
    render(<TitleBar title="Inbox" />);
    expect(document.querySelector("[data-slot=title-bar]")).not.toHaveClass("border-b");
    expect(barButtons()).toEqual([
      "Close window",
      "Minimize window",
      "Enter fullscreen",
      "Hide Left Sidebar",
      "Hide Right Sidebar",
    ]);
    expect(screen.getByText("Inbox")).toBeInTheDocument();
  });

  it("toggles the sidebars and names what the next press does", async () => {
    const user = userEvent.setup();
    render(<TitleBar />);
    await user.click(screen.getByRole("button", { name: "Hide Left Sidebar" }));
    expect(useUIStore.getState().leftSidebarVisible).toBe(false);
    await user.click(screen.getByRole("button", { name: "Hide Right Sidebar" }));
    expect(useUIStore.getState().rightSidebarVisible).toBe(false);
    await user.click(screen.getByRole("button", { name: "Show Left Sidebar" }));
    expect(useUIStore.getState().leftSidebarVisible).toBe(true);
    expect(screen.getByRole("button", { name: "Show Right Sidebar" })).toBeInTheDocument();
  });

  it("moves the window on a primary press of the bar itself, not of its buttons", () => {
    render(<TitleBar />);
    const bar = document.querySelector("[data-slot=title-bar]")!;
    fireEvent.mouseDown(screen.getByText("Tasks"), { button: 0 });
    fireEvent.mouseDown(bar, { button: 2 });
    fireEvent.mouseDown(screen.getByRole("button", { name: "Hide Left Sidebar" }), { button: 0 });
    fireEvent.mouseDown(screen.getByRole("button", { name: "Close window" }), { button: 0 });
    expect(ipc.callsOf("plugin:window|start_dragging")).toEqual([{ label: "main" }]);
  });
});

describe("the window buttons", () => {
  it("maximise, then restore through the toggle, since unmaximize is refused", async () => {
    const user = userEvent.setup();
    let maximized = false;
    ipc
      .on("plugin:window|is_maximized", () => maximized)
      .on("plugin:window|maximize", () => {
        maximized = true;
        return null;
      })
      .on("plugin:window|unmaximize", () => {
        throw "Command plugin:window|unmaximize not allowed by ACL";
      })
      .on("plugin:window|toggle_maximize", () => {
        maximized = !maximized;
        return null;
      });
    render(<WindowControls />);
    await user.click(screen.getByRole("button", { name: "Maximize window" }));
    expect(await screen.findByRole("button", { name: "Restore window" })).toBeInTheDocument();
    expect(ipc.callsOf("plugin:window|maximize")).toHaveLength(1);

    await user.click(screen.getByRole("button", { name: "Restore window" }));
    expect(await screen.findByRole("button", { name: "Maximize window" })).toBeInTheDocument();
    expect(ipc.callsOf("plugin:window|unmaximize")).toHaveLength(1);
    expect(ipc.callsOf("plugin:window|toggle_maximize")).toHaveLength(1);
    expect(maximized).toBe(false);
  });

  it("follows the window's state on each resize", async () => {
    let maximized = false;
    ipc.on("plugin:window|is_maximized", () => maximized);
    render(<WindowControls />);
    await waitFor(() => expect(ipc.listenerCount(WINDOW_EVENTS.resized)).toBe(1));
    maximized = true;
    act(() => ipc.emit(WINDOW_EVENTS.resized, { width: 1600, height: 1000 }));
    expect(await screen.findByRole("button", { name: "Restore window" })).toBeInTheDocument();
  });

  it("minimise and close through the window commands", async () => {
    const user = userEvent.setup();
    render(<WindowControls />);
    await user.click(screen.getByRole("button", { name: "Minimize window" }));
    await user.click(screen.getByRole("button", { name: "Close window" }));
    await waitFor(() => expect(ipc.callsOf("plugin:window|close")).toHaveLength(1));
    expect(ipc.callsOf("plugin:window|minimize")).toHaveLength(1);
  });
});

describe("the traffic lights' green button", () => {
  it.each([
    ["in full screen, with Alt", true, true, ["set_fullscreen", { label: "main", value: false }]],
    ["in full screen", true, false, ["set_fullscreen", { label: "main", value: false }]],
    ["with Alt", false, true, ["toggle_maximize", { label: "main" }]],
    ["without Alt", false, false, ["set_fullscreen", { label: "main", value: true }]],
    [
      "when the window cannot tell",
      "fails",
      false,
      ["set_fullscreen", { label: "main", value: true }],
    ],
  ] as const)("%s", async (_case, fullscreen, alt, [command, args]) => {
    ipc.on("plugin:window|is_fullscreen", () => {
      if (fullscreen === "fails") throw "gone";
      return fullscreen;
    });
    await zoomWindow(alt);
    const calls = ipc.calls.filter((call) => call.cmd !== "plugin:window|is_fullscreen");
    expect(calls).toEqual([{ cmd: `plugin:window|${command}`, args }]);
  });

  it("says Maximize while Alt is held, and greys out while the window is unfocused", () => {
    install("macos");
    render(<TitleBar />);
    fireEvent.keyDown(window, { key: "Alt" });
    const zoom = screen.getByRole("button", { name: "Maximize window" });
    fireEvent.keyUp(window, { key: "Alt" });
    expect(zoom).toHaveAccessibleName("Enter fullscreen");
    expect(zoom).toHaveClass("bg-[#28c93f]");
    fireEvent.blur(window);
    expect(zoom).toHaveClass("bg-foreground/20");
    fireEvent.mouseEnter(document.querySelector("[data-slot=traffic-lights]")!);
    expect(zoom).toHaveClass("bg-[#28c93f]");
  });
});

describe("the main layout", () => {
  it("renders the frame first and the view once the frame has painted", async () => {
    render(
      <QueryClientProvider client={queryClient}>
        <MainLayout />
      </QueryClientProvider>,
    );
    const view = document.querySelector("[data-slot=view-pane]");
    expect(screen.getByRole("button", { name: "Hide Left Sidebar" })).toBeInTheDocument();
    expect(document.querySelector("[data-slot=sidebar-pane]")).not.toBeNull();
    expect(view).toBeEmptyDOMElement();
    await waitFor(() => expect(view?.querySelector("h1")).toHaveTextContent("Today"));
  });

  it("keeps a hidden sidebar's pane and handle in the group, undisplayed", async () => {
    render(
      <QueryClientProvider client={queryClient}>
        <MainLayout />
      </QueryClientProvider>,
    );
    const pane = (name: string) => document.querySelector(`[data-pane=${name}]`);
    const handles = () =>
      [...document.querySelectorAll("[data-slot=resizable-handle]")].map((h) =>
        h.classList.contains("hidden"),
      );
    expect(
      ["left", "main", "right"].map((name) => pane(name)?.hasAttribute("data-pane-hidden")),
    ).toEqual([false, false, false]);
    act(() => useUIStore.getState().toggleLeftSidebar());
    expect(pane("left")).toHaveAttribute("data-pane-hidden");
    expect(handles()).toEqual([true, false]);
    act(() => useUIStore.getState().toggleRightSidebar());
    expect(pane("right")).toHaveAttribute("data-pane-hidden");
    expect(handles()).toEqual([true, true]);
    expect(pane("main")).not.toHaveAttribute("data-pane-hidden");
    await waitFor(() =>
      expect(document.querySelector("[data-slot=view-pane] h1")).toHaveTextContent("Today"),
    );
  });

  it.each([
    { dialog: "Command Palette", open: "setCommandPaletteOpen" },
    { dialog: "Quick Search", open: "setQuickSearchOpen" },
    { dialog: "Preferences", open: "setPreferencesOpen" },
  ] as const)("mounts the $dialog when it first opens, and keeps it", async ({ dialog, open }) => {
    const setOpen = (value: boolean) => act(() => useUIStore.getState()[open](value));
    render(
      <QueryClientProvider client={queryClient}>
        <MainLayout />
      </QueryClientProvider>,
    );
    try {
      expect(screen.queryByRole("dialog")).toBeNull();
      setOpen(true);
      expect(await screen.findByRole("dialog", { name: dialog })).toBeInTheDocument();
      setOpen(false);
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
      setOpen(true);
      expect(await screen.findByRole("dialog", { name: dialog })).toBeInTheDocument();
    } finally {
      setOpen(false);
    }
  });
});
