import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Task } from "../../shared/bindings";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { area, task } from "../../test/fixtures";
import { registerAllCommands } from "../commands";
import { vaultKeys } from "../data/keys";
import { queryClient } from "../data/query-client";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { useUIStore } from "../stores/ui-store";
import { CommandPalette } from "./command-palette";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

let ipc: FakeIpc;
const ui = () => useUIStore.getState();

registerAllCommands();

beforeEach(() => {
  ipc = installFakeIpc();
  queryClient.clear();
  useNavigationStore.getState().resetNavigation();
  useTaskDetailStore.getState().closeTask();
  ui().setCommandPaletteOpen(false);
  vi.mocked(toast.error).mockClear();
});

afterEach(() => {
  act(() => ui().setCommandPaletteOpen(false));
  document.body.replaceChildren();
});

const openPalette = () => act(() => ui().toggleCommandPalette());
const rows = () => screen.queryAllByRole("option").map((row) => row.getAttribute("data-value"));
const headings = () =>
  [...document.querySelectorAll("[cmdk-group-heading]")].map((heading) => heading.textContent);
const input = () => screen.getByPlaceholderText("Type a command or search...");

describe("the command palette", () => {
  it("lists the available commands in groups, the first row highlighted, without its own toggles", async () => {
    queryClient.setQueryData(vaultKeys.areas(), [area("w", { title: "Work" })]);
    render(<CommandPalette />);
    expect(screen.queryByRole("dialog")).toBeNull();
    openPalette();
    expect(await screen.findByRole("dialog", { name: "Command Palette" })).toBeInTheDocument();
    expect(headings()).toEqual([
      "Navigation",
      "Areas",
      "Tasks",
      "View",
      "Settings",
      "Help",
      "Other",
    ]);
    expect(rows()).not.toContain("toggle-command-palette");
    expect(rows()).not.toContain("quick-search");
    await waitFor(() =>
      expect(screen.getAllByRole("option")[0]).toHaveAttribute("data-selected", "true"),
    );
    const today = screen.getAllByRole("option")[0];
    expect(within(today).getByText("Today")).toBeInTheDocument();
    expect(within(today).getByText("Navigate to Today view")).toBeInTheDocument();
    expect(within(today).getByText("Ctrl+3")).toBeInTheDocument();
  });

  it("narrows the rows by label, description and keywords; says when nothing matches", async () => {
    const user = userEvent.setup();
    queryClient.setQueryData(vaultKeys.areas(), [area("w", { title: "Work" })]);
    render(<CommandPalette />);
    openPalette();
    await user.type(input(), "go");
    // The navigation commands and every area keep "go" among their keywords.
    expect(headings()).toEqual(["Navigation", "Areas"]);
    expect(rows()).toContain("navigate-area-w");
    await user.clear(input());
    await user.type(input(), "zzzz");
    expect(rows()).toEqual([]);
    expect(screen.getByText("No results found.")).toBeInTheDocument();
  });

  it("runs the task commands after a query is typed, judging by the focus from before it opened", async () => {
    const user = userEvent.setup();
    queryClient.setQueryData<Task[]>(vaultKeys.tasks(), [task("t", { title: "Call Bob" })]);
    useTaskDetailStore.getState().openTask("t");
    ipc.on("create_task", () => task("copy", { title: "Call Bob" }));
    render(<CommandPalette />);
    openPalette();
    await user.type(input(), "duplicate");
    expect(rows()).toEqual(["duplicate-task"]);
    await user.keyboard("{Enter}");
    await waitFor(() => expect(ipc.callsOf("create_task")).toHaveLength(1));
    expect(toast.error).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(ui().commandPaletteOpen).toBe(false);
    await waitFor(() => expect(useTaskDetailStore.getState().openTaskId).toBe("copy"));

    // It opens again with a blank query.
    openPalette();
    expect(await screen.findByPlaceholderText("Type a command or search...")).toHaveValue("");
  });

  it("leaves the task commands out when the focus was in a text field before it opened", async () => {
    queryClient.setQueryData<Task[]>(vaultKeys.tasks(), [task("t")]);
    useTaskDetailStore.getState().openTask("t");
    const field = document.createElement("input");
    document.body.append(field);
    field.focus();
    render(<CommandPalette />);
    openPalette();
    await screen.findByRole("dialog");
    expect(rows()).toContain("create-task");
    expect(rows()).not.toContain("duplicate-task");
  });

  it("shows a picked command's failure as an error toast once the palette has closed", async () => {
    const user = userEvent.setup();
    ipc.on("plugin:window|is_fullscreen", () => {
      throw new Error("refused by the window manager");
    });
    render(<CommandPalette />);
    openPalette();
    await user.type(input(), "toggle fullscreen");
    await user.click(screen.getByRole("option", { name: /Toggle Fullscreen/ }));
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith(
        "Failed to execute command 'toggle-fullscreen': refused by the window manager",
        {},
      ),
    );
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("clears its query when closed, however it closes", async () => {
    const user = userEvent.setup();
    render(<CommandPalette />);
    openPalette();
    await user.type(input(), "inbox");
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    openPalette();
    await user.type(await screen.findByPlaceholderText("Type a command or search..."), "week");
    // The toggle command from another surface (the menu bar) closes it too.
    act(() => ui().toggleCommandPalette());
    openPalette();
    expect(await screen.findByPlaceholderText("Type a command or search...")).toHaveValue("");
  });
});
