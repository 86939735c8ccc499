import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Dialog, DialogContent, DialogTitle } from "../../shared/ui/dialog";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { task } from "../../test/fixtures";
import { vaultKeys } from "../data/keys";
import { queryClient } from "../data/query-client";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { useUIStore } from "../stores/ui-store";
import { createCommandContext } from "./context";
import { installEscapeGuard } from "./escape-guard";
import { registerAllCommands } from "./index";
import { installShortcutDispatcher } from "./keyboard";
import { registerCommands } from "./registry";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

let ipc: FakeIpc;
let removeDispatcher: () => void;
let slowRuns = 0;
let finishSlow: () => void = () => {};

// Commands of this file only (each test file has its own registry): one that takes its time,
// and two that fail in every way a command can.
registerAllCommands();
registerCommands([
  {
    id: "test-slow",
    labelKey: "_dynamic:Slow",
    shortcut: "F9",
    execute: () => {
      slowRuns += 1;
      return new Promise<void>((resolve) => (finishSlow = resolve));
    },
  },
  {
    id: "test-throws",
    labelKey: "_dynamic:Throws",
    shortcut: "F8",
    execute: () => {
      throw new Error("broken");
    },
  },
  {
    id: "test-broken-predicate",
    labelKey: "_dynamic:Broken predicate",
    shortcut: "F7",
    isAvailable: () => {
      throw new Error("broken predicate");
    },
    execute: () => {},
  },
]);

/** Presses a key on the element; yields whether the press kept its default action. */
function press(target: Element | Document, key: string, modifiers: KeyboardEventInit = {}) {
  return fireEvent.keyDown(target, { key, bubbles: true, cancelable: true, ...modifiers });
}

beforeEach(() => {
  ipc = installFakeIpc();
  queryClient.clear();
  useTaskDetailStore.getState().closeTask();
  useNavigationStore.getState().resetNavigation();
  useUIStore.setState({ leftSidebarVisible: true, commandPaletteOpen: false });
  removeDispatcher = installShortcutDispatcher(createCommandContext());
  slowRuns = 0;
});

afterEach(() => {
  removeDispatcher();
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

function openTask(id: string, title: string) {
  queryClient.setQueryData(vaultKeys.tasks(), [task(id, { title })]);
  useTaskDetailStore.getState().setOpenTaskId(id);
}

describe("shortcut dispatcher", () => {
  it("runs the matching command and cancels the press", () => {
    expect(press(document.body, "1", { ctrlKey: true })).toBe(false);
    expect(useUIStore.getState().leftSidebarVisible).toBe(false);
    // A held key repeats: each press runs the command again.
    press(document.body, "1", { ctrlKey: true, repeat: true });
    expect(useUIStore.getState().leftSidebarVisible).toBe(true);
  });

  it("leaves a press in a text field alone: Ctrl+C keeps copying the selected text", () => {
    openTask("t", "Pay rent");
    const input = document.createElement("input");
    document.body.append(input);
    input.focus();
    expect(press(input, "c", { ctrlKey: true })).toBe(true);
    expect(press(input, "1", { ctrlKey: true })).toBe(true);
    expect(useUIStore.getState().leftSidebarVisible).toBe(true);
  });

  it("takes Ctrl+C for the open task's title only while a task is open", async () => {
    expect(press(document.body, "c", { ctrlKey: true })).toBe(true);
    openTask("t", "Pay rent");
    expect(press(document.body, "c", { ctrlKey: true })).toBe(false);
    await vi.waitFor(async () => expect(await navigator.clipboard.readText()).toBe("Pay rent"));
  });

  it("does not cancel Ctrl+[ with an empty history", () => {
    expect(press(document.body, "[", { ctrlKey: true })).toBe(true);
    useNavigationStore.getState().navigate({ type: "nav", id: "inbox" });
    expect(press(document.body, "[", { ctrlKey: true })).toBe(false);
    expect(useNavigationStore.getState().selection).toEqual({ type: "nav", id: "today" });
  });

  it("runs the first registered of two shortcuts that are one key press here", () => {
    openTask("t", "Pay rent");
    press(document.body, "D", { ctrlKey: true, shiftKey: true });
    expect(useTaskDetailStore.getState().pendingFocusField).toBe("due");
  });

  it("ignores the Windows key away from macOS: Meta+Ctrl+K opens the palette", () => {
    expect(press(document.body, "k", { ctrlKey: true, metaKey: true })).toBe(false);
    expect(useUIStore.getState().commandPaletteOpen).toBe(true);
  });

  it("on macOS toggles full screen with Control+Command+F, and Command+F matches nothing", async () => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue("MacIntel");
    ipc
      .on("plugin:window|is_fullscreen", () => false)
      .on("plugin:window|set_fullscreen", () => null);
    expect(press(document.body, "f", { metaKey: true })).toBe(true);
    expect(press(document.body, "f", { ctrlKey: true, metaKey: true })).toBe(false);
    await vi.waitFor(() =>
      expect(ipc.callsOf("plugin:window|set_fullscreen")).toEqual([{ label: "main", value: true }]),
    );
    // Control alone is not the primary modifier there.
    expect(press(document.body, "1", { ctrlKey: true })).toBe(true);
  });

  it("never runs a command for a press that an element has already handled", () => {
    const picker = document.createElement("div");
    picker.tabIndex = 0;
    picker.addEventListener("keydown", (event) => event.preventDefault());
    document.body.append(picker);
    picker.focus();
    press(picker, "1", { ctrlKey: true });
    expect(useUIStore.getState().leftSidebarVisible).toBe(true);
  });

  it("starts a command without waiting for it", () => {
    press(document.body, "F9");
    press(document.body, "F9");
    expect(slowRuns).toBe(2);
    finishSlow();
  });

  it("never lets a failure out of a key press", () => {
    expect(() => press(document.body, "F8")).not.toThrow();
    // A predicate that throws makes its command unavailable: the press keeps its default.
    expect(press(document.body, "F7")).toBe(true);
    expect(toast.error).not.toHaveBeenCalled();
  });

  it("stops listening when removed", () => {
    removeDispatcher();
    expect(press(document.body, "1", { ctrlKey: true })).toBe(true);
    expect(useUIStore.getState().leftSidebarVisible).toBe(true);
    removeDispatcher = () => {};
  });
});

describe("Escape guard", () => {
  let removeGuard: () => void;
  beforeEach(() => {
    removeGuard = installEscapeGuard();
  });
  afterEach(() => removeGuard());

  it("cancels the default action of Escape anywhere, and of nothing else", () => {
    const field = document.createElement("input");
    document.body.append(field);
    expect(press(field, "Escape")).toBe(false);
    expect(press(document.body, "Escape")).toBe(false);
    expect(press(document.body, "Enter")).toBe(true);
  });

  it("lets a dialog close on Escape before it cancels the press", () => {
    function Modal() {
      const [open, setOpen] = useState(true);
      return (
        <Dialog open={open} onOpenChange={setOpen}>
          <DialogContent aria-describedby={undefined}>
            <DialogTitle>Preferences</DialogTitle>
            <input aria-label="Name" />
          </DialogContent>
        </Dialog>
      );
    }
    render(<Modal />);
    const field = screen.getByLabelText("Name");
    field.focus();
    expect(press(field, "Escape")).toBe(false);
    expect(screen.queryByText("Preferences")).toBeNull();
  });
});
