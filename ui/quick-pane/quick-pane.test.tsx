import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CreateTaskOptions, Task } from "../shared/bindings";
import { formatShortDate, todayValue } from "../shared/dates/dates";
import { installFakeIpc, type FakeIpc } from "../test/fake-ipc";
import { area, project, task } from "../test/fixtures";
import { QuickPaneErrorBoundary } from "./error-boundary";
import { QuickPaneForm } from "./quick-pane-form";

const CREATED = task("new1", { title: "Buy milk", path: "/vault/tasks/buy-milk.md" });

function deferred<T>() {
  let resolve: (value: T) => void = () => {};
  let reject: (error: unknown) => void = () => {};
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("quick pane", () => {
  let ipc: FakeIpc;
  let created: Task[];
  let events: unknown[];

  beforeEach(() => {
    ipc = installFakeIpc("quick-pane");
    created = [];
    events = [];
    localStorage.clear();
    ipc
      .on("list_projects", () => [
        project("p1", { title: "Kitchen", status: "ready" }),
        project("p2", { title: "Old", status: "done" }),
      ])
      .on("list_areas", () => [area("a1", { title: "Home", status: "active" })])
      .on("create_task", (args) => {
        const options = args.options as CreateTaskOptions;
        const made = { ...CREATED, title: options.title ?? "" };
        created.push(made);
        return made;
      })
      .on("update_task", (args) => ({ ...CREATED, body: (args.update as Task).body }))
      .on("dismiss_quick_pane", () => null)
      .on("show_quick_pane", () => null);
  });
  afterEach(() => {
    document.documentElement.classList.remove("light", "dark");
  });

  const title = () => screen.getByRole("textbox", { name: "Title" });
  const notes = () => screen.getByRole("textbox", { name: "Notes" });
  const saveButton = () => screen.getByRole("button", { name: "Save" });
  const cmds = () => ipc.calls.map((call) => call.cmd).filter((cmd) => !cmd.startsWith("plugin:"));
  const focusPane = () => act(() => ipc.emit("quorla://focus", null));
  const blurPane = () => act(() => ipc.emit("quorla://blur", null));
  const key = (keyName: string, init: KeyboardEventInit = {}) =>
    fireEvent.keyDown(document.activeElement ?? document.body, { key: keyName, ...init });

  async function shown() {
    render(
      <QuickPaneErrorBoundary>
        <QuickPaneForm />
      </QuickPaneErrorBoundary>,
    );
    // Listening to the window's focus and the theme.
    await waitFor(() => expect(ipc.listenerCount("quorla://blur")).toBe(1));
    ipc.on("plugin:event|emit", (args) => {
      events.push(args);
      ipc.emit(args.event as string, args.payload);
      return null;
    });
    focusPane();
    await waitFor(() => expect(title()).toHaveFocus());
  }

  async function typeTaskWithNotes(text: string, body: string) {
    fireEvent.change(title(), { target: { value: text } });
    key("Enter", { ctrlKey: true, shiftKey: true });
    await waitFor(() => expect(notes()).toHaveFocus());
    fireEvent.change(notes(), { target: { value: body } });
  }

  it("loads the lists on focus and focuses the title with a fresh form", async () => {
    await shown();
    expect(cmds()).toEqual(["list_areas", "list_projects"]);
    expect(title()).toHaveValue("");
    expect(title()).toHaveAttribute("placeholder", "New task...");
    expect(screen.queryByRole("textbox", { name: "Notes" })).toBeNull();
    expect(screen.getByRole("button", { name: /Inbox/ })).toBeInTheDocument();
    expect(saveButton()).toBeDisabled();
  });

  it("starts as focused when the window had the focus before the pane listened, and only once", async () => {
    ipc.on("plugin:window|is_focused", () => true);
    render(<QuickPaneForm />);
    await waitFor(() => expect(title()).toHaveFocus());
    expect(cmds()).toEqual(["list_areas", "list_projects"]);
  });

  it("waits for the focus event when the window is not focused yet", async () => {
    ipc.on("plugin:window|is_focused", () => false);
    render(<QuickPaneForm />);
    await waitFor(() => expect(ipc.callsOf("plugin:window|is_focused")).toHaveLength(1));
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(cmds()).toEqual([]);
    focusPane();
    await waitFor(() => expect(title()).toHaveFocus());
    expect(cmds()).toEqual(["list_areas", "list_projects"]);
  });

  it("keeps Save off for a blank title, and Ctrl+Enter does nothing with it", async () => {
    await shown();
    fireEvent.change(title(), { target: { value: "   " } });
    expect(saveButton()).toBeDisabled();
    key("Enter", { ctrlKey: true });
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(cmds()).not.toContain("create_task");
    fireEvent.change(title(), { target: { value: " Buy milk " } });
    expect(saveButton()).toBeEnabled();
  });

  it("saves with Ctrl+Enter: creates, writes the notes, tells the windows and hides", async () => {
    await shown();
    await typeTaskWithNotes("  Buy milk ", "  2 litres\n");
    key("Enter", { ctrlKey: true });
    await waitFor(() => expect(cmds()).toContain("dismiss_quick_pane"));
    expect(cmds()).toEqual([
      "list_areas",
      "list_projects",
      "create_task",
      "update_task",
      "dismiss_quick_pane",
    ]);
    expect(ipc.callsOf("create_task")[0]).toEqual({
      options: {
        title: "Buy milk",
        status: "inbox",
        projectId: null,
        areaId: null,
        scheduled: null,
        due: null,
        deferUntil: null,
      },
    });
    expect(ipc.callsOf("update_task")[0]).toEqual({
      update: {
        id: "new1",
        title: null,
        status: null,
        project: null,
        area: null,
        scheduled: null,
        due: null,
        deferUntil: null,
        body: "2 litres",
      },
    });
    expect(events).toEqual([{ event: "task-created", payload: created[0] }]);
    await waitFor(() => expect(title()).toHaveValue(""));
    expect(screen.queryByRole("textbox", { name: "Notes" })).toBeNull();
  });

  it("saves notes that were hidden again, and sends no update for blank notes", async () => {
    await shown();
    await typeTaskWithNotes("A", "kept");
    key("Enter", { ctrlKey: true, shiftKey: true });
    await waitFor(() => expect(screen.queryByRole("textbox", { name: "Notes" })).toBeNull());
    fireEvent.click(saveButton());
    await waitFor(() => expect(cmds()).toContain("dismiss_quick_pane"));
    expect(ipc.callsOf("update_task").map((a) => (a.update as Task).body)).toEqual(["kept"]);

    focusPane();
    await waitFor(() => expect(title()).toHaveFocus());
    await typeTaskWithNotes("B", "   ");
    fireEvent.click(saveButton());
    await waitFor(() => expect(ipc.callsOf("dismiss_quick_pane")).toHaveLength(2));
    expect(ipc.callsOf("update_task")).toHaveLength(1);
  });

  it("leaves the pane open as typed with the reason when create_task fails, and Save retries once", async () => {
    let failures = 1;
    ipc.on("create_task", (args) => {
      if (failures-- > 0) {
        throw { type: "writeError", path: "/vault/tasks/a.md", message: "Disk full" };
      }
      const made = { ...CREATED, title: (args.options as CreateTaskOptions).title ?? "" };
      created.push(made);
      return made;
    });
    await shown();
    fireEvent.change(title(), { target: { value: "Buy milk" } });
    fireEvent.click(saveButton());
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "The task could not be created (Disk full).",
    );
    expect(ipc.callsOf("create_task")).toHaveLength(1);
    expect(saveButton()).toBeEnabled();
    expect(title()).toHaveValue("Buy milk");
    expect(cmds()).not.toContain("dismiss_quick_pane");
    expect(events).toEqual([]);

    // A focus loss keeps the form and the reason.
    blurPane();
    await act(() => new Promise((r) => setTimeout(r, 150)));
    expect(cmds()).not.toContain("dismiss_quick_pane");
    focusPane();
    await waitFor(() => expect(title()).toHaveFocus());
    expect(title()).toHaveValue("Buy milk");

    // Save pressed twice while the retry is out creates the task once.
    fireEvent.click(saveButton());
    key("Enter", { ctrlKey: true });
    await waitFor(() => expect(cmds()).toContain("dismiss_quick_pane"));
    expect(ipc.callsOf("create_task")).toHaveLength(2);
    expect(created.map((t) => t.title)).toEqual(["Buy milk"]);
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });

  it("brings the pane back with the form when create_task fails after it was dismissed", async () => {
    const answer = deferred<Task>();
    ipc.on("create_task", () => answer.promise);
    await shown();
    fireEvent.change(title(), { target: { value: "Buy milk" } });
    key("Enter", { ctrlKey: true });
    await waitFor(() => expect(ipc.callsOf("create_task")).toHaveLength(1));
    blurPane();
    await waitFor(() => expect(title()).toHaveValue(""));
    await act(async () => answer.reject("Vault not initialized"));
    await waitFor(() => expect(ipc.callsOf("show_quick_pane")).toHaveLength(1));
    expect(title()).toHaveValue("Buy milk");
    expect(screen.getByRole("alert")).toHaveTextContent("Vault not initialized");
  });

  it("keeps notes that could not be written and saves only them again", async () => {
    let failures = 1;
    ipc.on("update_task", (args) => {
      if (failures-- > 0) throw { type: "writeError", path: CREATED.path, message: "Disk full" };
      return { ...CREATED, body: (args.update as Task).body };
    });
    await shown();
    await typeTaskWithNotes("Buy milk", "2 litres");
    key("Enter", { ctrlKey: true });
    expect(await screen.findByRole("alert")).toHaveTextContent("Disk full");
    // The task exists: every window knows of it, and the pane stays with the notes.
    expect(events).toEqual([{ event: "task-created", payload: created[0] }]);
    expect(notes()).toHaveValue("2 litres");
    expect(title()).toHaveValue("Buy milk");
    expect(cmds()).not.toContain("dismiss_quick_pane");

    // Losing the focus does not throw the notes away.
    blurPane();
    await act(() => new Promise((r) => setTimeout(r, 150)));
    expect(cmds()).not.toContain("dismiss_quick_pane");
    focusPane();
    await waitFor(() => expect(notes()).toHaveFocus());
    expect(notes()).toHaveValue("2 litres");

    fireEvent.change(notes(), { target: { value: "2 litres, semi-skimmed" } });
    key("Enter", { ctrlKey: true });
    await waitFor(() => expect(cmds()).toContain("dismiss_quick_pane"));
    expect(ipc.callsOf("create_task")).toHaveLength(1);
    expect(ipc.callsOf("update_task").map((a) => (a.update as Task).body)).toEqual([
      "2 litres",
      "2 litres, semi-skimmed",
    ]);
    expect(events).toHaveLength(1);
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    expect(title()).toHaveValue("");
  });

  it("keeps the task without its notes when the user cancels after a failed write", async () => {
    ipc.on("update_task", () => {
      throw { type: "entityNotFound", entity_type: "Task", id: "new1" };
    });
    await shown();
    await typeTaskWithNotes("Buy milk", "2 litres");
    fireEvent.click(saveButton());
    expect(await screen.findByRole("alert")).toHaveTextContent("no longer in the vault");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(cmds()).toContain("dismiss_quick_pane"));
    await waitFor(() => expect(title()).toHaveValue(""));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(ipc.callsOf("create_task")).toHaveLength(1);
  });

  it("saves what was typed when the pane loses the focus during the save", async () => {
    const answer = deferred<Task>();
    ipc.on("create_task", () => answer.promise);
    await shown();
    fireEvent.click(screen.getByText("Project"));
    fireEvent.click(await screen.findByRole("option", { name: /Kitchen/ }));
    await typeTaskWithNotes("Buy milk", "2 litres");
    key("Enter", { ctrlKey: true });
    await waitFor(() => expect(ipc.callsOf("create_task")).toHaveLength(1));
    expect(saveButton()).toBeDisabled();
    blurPane();
    // The dismiss sequence resets the form while create_task is still out.
    await waitFor(() => expect(title()).toHaveValue(""));
    await act(async () => answer.resolve(CREATED));
    await waitFor(() => expect(ipc.callsOf("dismiss_quick_pane")).toHaveLength(2));
    expect(ipc.callsOf("create_task")[0].options).toMatchObject({
      title: "Buy milk",
      projectId: "Kitchen",
    });
    expect(ipc.callsOf("update_task").map((a) => (a.update as Task).body)).toEqual(["2 litres"]);
    expect(events).toEqual([{ event: "task-created", payload: CREATED }]);
  });

  it("brings the pane back with the notes when they fail after it was dismissed", async () => {
    const answer = deferred<Task>();
    ipc
      .on("create_task", () => answer.promise)
      .on("update_task", () => {
        throw { type: "writeError", path: CREATED.path, message: "Disk full" };
      });
    await shown();
    await typeTaskWithNotes("Buy milk", "2 litres");
    key("Enter", { ctrlKey: true });
    blurPane();
    await waitFor(() => expect(ipc.callsOf("dismiss_quick_pane")).toHaveLength(1));
    await act(async () => answer.resolve(CREATED));
    await waitFor(() => expect(ipc.callsOf("show_quick_pane")).toHaveLength(1));
    expect(notes()).toHaveValue("2 litres");
    expect(title()).toHaveValue("Buy milk");
    expect(screen.getByRole("alert")).toHaveTextContent("Disk full");
  });

  it("closes an open picker with Escape first, and dismisses with the second", async () => {
    await shown();
    key("D", { ctrlKey: true, shiftKey: true });
    expect(await screen.findByPlaceholderText("Due")).toBeInTheDocument();
    key("Escape");
    await waitFor(() => expect(screen.queryByPlaceholderText("Due")).toBeNull());
    await waitFor(() => expect(title()).toHaveFocus());
    expect(cmds()).not.toContain("dismiss_quick_pane");
    key("Escape");
    await waitFor(() => expect(cmds()).toContain("dismiss_quick_pane"));
  });

  it("sets scheduled to today with Ctrl+T", async () => {
    await shown();
    key("t", { ctrlKey: true });
    await waitFor(() =>
      expect(screen.getByTitle("Scheduled")).toHaveTextContent(formatShortDate(todayValue())),
    );
    fireEvent.change(title(), { target: { value: "Today's" } });
    key("Enter", { ctrlKey: true });
    await waitFor(() => expect(ipc.callsOf("create_task")).toHaveLength(1));
    expect(ipc.callsOf("create_task")[0].options).toMatchObject({ scheduled: todayValue() });
  });

  it("applies the stored theme when another window changes it", async () => {
    await shown();
    localStorage.setItem("ui-theme", "dark");
    act(() => ipc.emit("theme-changed", { theme: "dark" }, "main"));
    expect(document.documentElement).toHaveClass("dark");
    expect(document.documentElement).not.toHaveClass("light");
  });

  it("shows a short message when the form fails, and Escape still hides the pane", () => {
    const Broken = () => {
      throw new Error("render failed");
    };
    // React reports the caught failure on the console.
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <QuickPaneErrorBoundary>
        <Broken />
      </QuickPaneErrorBoundary>,
    );
    expect(screen.getByText("Something went wrong")).toHaveClass("text-destructive");
    expect(screen.getByText("Press Escape to close")).toBeVisible();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(ipc.callsOf("dismiss_quick_pane")).toHaveLength(1);
  });
});
