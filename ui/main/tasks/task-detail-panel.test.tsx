import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { QueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Area, Project, Task, TaskUpdate } from "../../shared/bindings";
import { DatePickerPopover } from "../../shared/dates/date-picker-popover";
import { bodyBase } from "../../shared/note-body";
import { resetPlatformForTests } from "../../shared/platform/os";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { area, project, task } from "../../test/fixtures";
import { editable, typeAtEnd } from "../../test/prosemirror";
import { queryWrapper } from "../../test/query-wrapper";
import { openTaskContextMenu } from "../commands/context-menu";
import { vaultKeys } from "../data/keys";
import { createQueryClient } from "../data/query-client";
import { applyTaskUpdate, taskUpdate } from "../data/tasks";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { TaskDetailPanel } from "./task-detail-panel";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

// The date pop-up's code loads on first use; fetched here, its first opening does not race the
// test runner compiling it (which can outlast a find's second on a busy machine).
beforeAll(async () => {
  await DatePickerPopover.preload();
});
vi.mock("../commands/context-menu", () => ({
  openTaskContextMenu: vi.fn(() => Promise.resolve()),
}));

let ipc: FakeIpc;
let client: QueryClient;
/** The tasks as the native side holds them; each answer is the updated file's task. */
let files: Map<string, Task>;
/** Answers held back until released, in the order the requests came. */
let held: (() => void)[] | null;
/** Whether the vault fails every write (the disk is full, the file was made read-only). */
let writesFail: boolean;

function seed(tasks: Task[], projects: Project[] = [], areas: Area[] = []) {
  files = new Map(tasks.map((t) => [t.id, t]));
  client.setQueryData(vaultKeys.tasks(), tasks);
  client.setQueryData(vaultKeys.projects(), projects);
  client.setQueryData(vaultKeys.areas(), areas);
}

function renderPanel(openTaskId: string | null) {
  useTaskDetailStore.setState({ openTaskId, pendingFocusField: null });
  return render(<TaskDetailPanel />, { wrapper: queryWrapper(client) });
}

/** The updates sent, as the native side received them. */
const sent = () => ipc.callsOf("update_task").map((args) => args.update as TaskUpdate);
const sentTo = (id: string) => sent().filter((update) => update.id === id);
const lastBodyOf = (id: string) => sentTo(id).findLast((u) => u.body !== null)?.body;
const titleField = () => screen.getByRole("textbox", { name: "Task title" });

/** Answers held updates, and those sent after them, in order until `done`. */
async function answerHeld(done: () => boolean) {
  while (!done()) {
    await waitFor(() => expect(held!.length).toBeGreaterThan(0));
    await act(async () => held!.shift()!());
  }
}

/** A change from outside: the file and the cached list both hold `fields` now. */
function changeOutside(id: string, fields: Partial<Task>) {
  const next = { ...files.get(id)!, ...fields };
  files.set(id, next);
  act(() =>
    client.setQueryData<Task[]>(vaultKeys.tasks(), (list) =>
      list?.map((t) => (t.id === id ? next : t)),
    ),
  );
}

beforeEach(() => {
  ipc = installFakeIpc("main", "linux");
  resetPlatformForTests();
  client = createQueryClient();
  held = null;
  writesFail = false;
  ipc.on("update_task", (args) => {
    const update = args.update as TaskUpdate;
    const answer = () => {
      const file = files.get(update.id)!;
      // As the vault does: a body made from a text the file no longer holds is not written.
      if (
        typeof update.body === "string" &&
        update.bodyBase &&
        bodyBase(file.body) !== update.bodyBase
      )
        throw { type: "changedOutside", path: file.path, body: file.body };
      if (writesFail) throw { type: "writeError", path: file.path, message: "disk full" };
      const next = applyTaskUpdate(file, update);
      files.set(update.id, next);
      return next;
    };
    if (!held) return answer();
    return new Promise<Task>((resolve, reject) =>
      held!.push(() => {
        try {
          resolve(answer());
        } catch (error) {
          reject(error);
        }
      }),
    );
  });
  vi.mocked(openTaskContextMenu).mockClear();
  vi.mocked(toast.error).mockClear();
});

afterEach(() => {
  client.clear();
  useTaskDetailStore.setState({ openTaskId: null, pendingFocusField: null });
});

describe("the shown task", () => {
  it.each([
    ["no open task", null],
    ["an id that is not cached", "gone"],
  ])("with %s shows the hint only", (_, id) => {
    seed([task("a")]);
    renderPanel(id);
    expect(screen.getByText("Select a task to view details")).toBeInTheDocument();
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("falls back to the hint when the task leaves the cached list", async () => {
    seed([task("a", { title: "Leaving" })]);
    renderPanel("a");
    expect(titleField()).toHaveValue("Leaving");
    act(() => client.setQueryData(vaultKeys.tasks(), []));
    expect(await screen.findByText("Select a task to view details")).toBeInTheDocument();
  });

  it("shows the footer's times and the file's name", () => {
    const year = new Date().getFullYear();
    seed([
      task("a", {
        path: "/vault/tasks/sub/Water the plants.md",
        createdAt: `${year}-03-01T10:00:00`,
        updatedAt: "2023-11-20T08:30:00",
        completedAt: null,
      }),
    ]);
    const { container } = renderPanel("a");
    const footer = within(container.querySelector("footer")!);
    expect(footer.getByText("Created 1 Mar")).toBeInTheDocument();
    expect(footer.getByText("Updated 20 Nov 23")).toBeInTheDocument();
    expect(footer.queryByText(/Completed/)).toBeNull();
    expect(footer.getByText("Water the plants.md")).toBeInTheDocument();
  });

  it.each([
    ["done", true],
    ["dropped", true],
    ["ready", false],
    ["in-progress", false],
  ] as const)("shows the completion time of a %s task: %s", (status, shown) => {
    const year = new Date().getFullYear();
    seed([task("a", { status, completedAt: `${year}-12-16T09:00:00` })]);
    const { container } = renderPanel("a");
    const footer = within(container.querySelector("footer")!);
    expect(footer.queryByText("Completed 16 Dec") !== null).toBe(shown);
  });
});

describe("references", () => {
  const projects = [
    project("p1", { title: "Launch", status: "in-progress" }),
    project("p2", { title: "Old launch", status: "done" }),
    project("p3", { title: "Later", status: "paused" }),
    project("p4", { title: "Plain" }),
  ];
  const areas = [area("a1", { title: "Work" }), area("a2", { title: "Home", status: "archived" })];

  it.each([
    ["a wikilink with an alias", "[[Launch|the launch]]", "Launch"],
    ["a wikilink with a heading", "[[Launch#Notes]]", "Launch"],
    ["a plain title", "Launch", "Launch"],
    ["a project's id", "[[p4]]", "Plain"],
    ["a title of another case", "[[launch]]", null],
    ["nothing known", "[[Nowhere]]", null],
  ])("%s (%j) shows %j", (_, reference, shown) => {
    seed([task("t", { project: reference })], projects, areas);
    renderPanel("t");
    const combobox = screen.getAllByRole("combobox")[0];
    expect(combobox).toHaveTextContent(shown ?? "Project...");
  });

  it("offers a done project the task references first, other done and paused ones not", async () => {
    const user = userEvent.setup();
    seed([task("t", { project: "[[Old launch]]" })], projects, areas);
    renderPanel("t");
    await user.click(screen.getAllByRole("combobox")[0]);
    const options = screen.getAllByRole("option").map((option) => option.textContent);
    expect(options).toEqual(["Clear selection", "Old launch", "Launch", "Plain"]);
  });

  it("sends the chosen entity's title, and the empty text when cleared", async () => {
    const user = userEvent.setup();
    seed([task("t", { area: "[[Home]]" })], projects, areas);
    renderPanel("t");
    const [projectBox, areaBox] = screen.getAllByRole("combobox");
    await user.click(projectBox);
    await user.click(screen.getByRole("option", { name: "Launch" }));
    await user.click(areaBox);
    await user.click(screen.getByRole("option", { name: "Clear selection" }));
    expect(sent()).toEqual([taskUpdate("t", { project: "Launch" }), taskUpdate("t", { area: "" })]);
  });
});

describe("fields", () => {
  it.each([
    ["done", "ready"],
    ["dropped", "done"],
    ["blocked", "done"],
    ["inbox", "done"],
    ["icebox", "done"],
    ["in-progress", "done"],
  ] as const)("the checkbox of a %s task sends %s", async (status, next) => {
    seed([task("t", { status })]);
    renderPanel("t");
    await userEvent.setup().click(screen.getByRole("button", { name: /Mark as/ }));
    expect(sent()).toEqual([taskUpdate("t", { status: next })]);
  });

  it("sends a chosen status, a committed date and a cleared one", async () => {
    const user = userEvent.setup();
    seed([task("t", { status: "ready", due: "2030-05-17" })]);
    renderPanel("t");
    await user.click(screen.getByRole("button", { name: /Ready/ }));
    await user.click(await screen.findByRole("menuitem", { name: "Blocked" }));
    await user.click(screen.getByTitle("Due"));
    await user.click(await screen.findByRole("button", { name: "Clear" }));
    expect(sent()).toEqual([taskUpdate("t", { status: "blocked" }), taskUpdate("t", { due: "" })]);
  });

  it("keeps one pop-up open: the status menu closes an open date picker", async () => {
    const user = userEvent.setup();
    seed([task("t", { status: "ready" })]);
    renderPanel("t");
    await user.click(screen.getByTitle("Scheduled"));
    expect(await screen.findByPlaceholderText("Scheduled")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: /Ready/ }));
    expect(await screen.findByRole("menuitem", { name: "Blocked" })).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByPlaceholderText("Scheduled")).toBeNull());
  });
});

describe("focus requests", () => {
  it("'due' opens the due date's picker with its search focused, and is cleared", async () => {
    seed([task("t")]);
    renderPanel("t");
    act(() => useTaskDetailStore.getState().focusField("due"));
    const search = await screen.findByPlaceholderText("Due");
    await waitFor(() => expect(search).toHaveFocus());
    expect(useTaskDetailStore.getState().pendingFocusField).toBeNull();
  });

  it("'title' focuses the title with its whole text selected, and is cleared", () => {
    seed([task("t", { title: "Call the bank" })]);
    renderPanel("t");
    act(() => useTaskDetailStore.getState().openTask("t", "title"));
    const field = titleField() as HTMLTextAreaElement;
    expect(field).toHaveFocus();
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, "Call the bank".length]);
    expect(useTaskDetailStore.getState().pendingFocusField).toBeNull();
  });

  it("'title' for a task that has just joined the cache focuses its title", async () => {
    seed([task("a")]);
    renderPanel(null);
    act(() => {
      client.setQueryData<Task[]>(vaultKeys.tasks(), (list) => [...list!, task("new")]);
      useTaskDetailStore.getState().openTask("new", "title");
    });
    await waitFor(() => expect(titleField()).toHaveFocus());
    expect(titleField()).toHaveValue("Task new");
  });

  it("is cleared without effect while no task is shown", () => {
    seed([]);
    renderPanel(null);
    act(() => useTaskDetailStore.getState().focusField("status"));
    expect(useTaskDetailStore.getState().pendingFocusField).toBeNull();
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

describe("the title", () => {
  it("sends the whole untrimmed text on each keystroke, and the empty text when emptied", async () => {
    const user = userEvent.setup();
    seed([task("t", { title: "ab" })]);
    renderPanel("t");
    await user.type(titleField(), " c");
    await user.clear(titleField());
    expect(sent().map((u) => u.title)).toEqual(["ab ", "ab c", ""]);
    expect(sent()[0]).toEqual(taskUpdate("t", { title: "ab " }));
  });

  it("keeps what is typed while answers to earlier keystrokes arrive", async () => {
    const user = userEvent.setup();
    seed([task("t", { title: "" })]);
    held = [];
    renderPanel("t");
    await user.type(titleField(), "abc");
    // One update of a task at a time: "ab" and "abc" wait while "a" is on its way.
    expect(sent().map((update) => update.title)).toEqual(["a"]);
    await act(async () => held!.shift()!());
    await waitFor(() => expect(sent().map((update) => update.title)).toEqual(["a", "ab"]));
    expect(files.get("t")?.title).toBe("a");
    expect(titleField()).toHaveValue("abc");
    await user.type(titleField(), "d");
    await answerHeld(() => files.get("t")?.title === "abcd");
    expect(sent().map((update) => update.title)).toEqual(["a", "ab", "abc", "abcd"]);
    expect(titleField()).toHaveValue("abcd");
    await user.tab();
    await waitFor(() => expect(titleField()).toHaveValue("abcd"));
  });

  it("shows the restored title after the update's last failure", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      seed([task("t", { title: "Kept" })]);
      ipc.on("update_task", () => {
        throw { type: "writeError", path: "/vault/tasks/t.md", message: "disk full" };
      });
      renderPanel("t");
      fireEvent.focus(titleField());
      fireEvent.change(titleField(), { target: { value: "Keptx" } });
      expect(titleField()).toHaveValue("Keptx");
      await act(() => vi.advanceTimersByTimeAsync(1_500));
      await waitFor(() => expect(titleField()).toHaveValue("Kept"));
      expect(ipc.callsOf("update_task")).toHaveLength(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it("takes no line break from Enter", async () => {
    const user = userEvent.setup();
    seed([task("t", { title: "One" })]);
    renderPanel("t");
    await user.type(titleField(), "{Enter}");
    expect(titleField()).toHaveValue("One");
    expect(sent()).toEqual([]);
  });
});

describe("the body", () => {
  it("sends each reported change to the task shown", async () => {
    seed([task("a", { body: "Notes [[A]]" })]);
    const { container } = renderPanel("a");
    await typeAtEnd(await editable(container), " more");
    await waitFor(() => expect(lastBodyOf("a")).toBe("Notes [[A]] more"));
    expect(sentTo("a").at(-1)).toEqual(
      taskUpdate("a", { body: "Notes [[A]] more", bodyBase: bodyBase("Notes [[A]]") }),
    );
  });

  it("200 characters typed fast, then another task: the first gets them whole, the second nothing", async () => {
    const typed = "Fast typing with [[Links]] and #tags, quickly. ".repeat(5).slice(0, 200);
    seed([task("a", { body: "Start" }), task("b", { body: "Other [[B]]" })]);
    const { container } = renderPanel("a");
    await typeAtEnd(await editable(container), typed);
    act(() => useTaskDetailStore.getState().setOpenTaskId("b"));

    await waitFor(() => expect(lastBodyOf("a")).toBe("Start" + typed));
    expect(sentTo("b")).toEqual([]);
    await waitFor(() =>
      expect(container.querySelector(".ProseMirror")?.textContent).toBe("Other [[B]]"),
    );
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(sentTo("b")).toEqual([]);
    expect(files.get("a")?.body).toBe("Start" + typed);
  });

  it.each([
    ["the panel goes away", "unmount"],
    ["the task is closed", "close"],
  ] as const)("an edit still waiting when %s is sent to its task", async (_, how) => {
    seed([task("a", { body: "x" })]);
    const { container, unmount } = renderPanel("a");
    await typeAtEnd(await editable(container), "yz");
    expect(sent()).toEqual([]);
    if (how === "unmount") unmount();
    else act(() => useTaskDetailStore.getState().closeTask());
    await waitFor(() => expect(files.get("a")?.body).toBe("xyz"));
    expect(sent()).toEqual([taskUpdate("a", { body: "xyz", bodyBase: bodyBase("x") })]);
  });

  it("loads a body changed from outside when no edit is waiting", async () => {
    seed([task("a", { body: "first" })]);
    const { container } = renderPanel("a");
    await editable(container);
    changeOutside("a", { body: "changed [[elsewhere]]" });
    await waitFor(() =>
      expect(container.querySelector(".ProseMirror")?.textContent).toBe("changed [[elsewhere]]"),
    );
    expect(sent()).toEqual([]);
  });

  it("keeps the user's text over a body changed from outside while an edit waits", async () => {
    seed([task("a", { body: "mine" })]);
    const { container } = renderPanel("a");
    const element = await editable(container);
    await typeAtEnd(element, "!");
    changeOutside("a", { body: "theirs" });
    expect(await screen.findByRole("status")).toHaveTextContent("changed outside the editor");
    await waitFor(() => expect(lastBodyOf("a")).toBe("mine!"));
    expect(element.textContent).toBe("mine!");
    // Sent from the text before, it is refused: the other text stays until the user chooses.
    expect(files.get("a")?.body).toBe("theirs");
    expect(toast.error).not.toHaveBeenCalled();
  });

  // The file changed on disk, and the page sends a keystroke before it has loaded the change.
  it.each([
    ["rendered", "Keep mine", "mine!"],
    ["rendered", "Use outside version", "theirs"],
    ["source", "Keep mine", "mine!"],
    ["source", "Use outside version", "theirs"],
  ] as const)(
    "in %s mode, a keystroke before an outside change is loaded writes nothing; %s then writes %j",
    async (mode, choice, chosen) => {
      const user = userEvent.setup({ delay: null });
      seed([task("a", { body: "mine" })]);
      const { container } = renderPanel("a");
      const rendered = await editable(container);
      const shown = () =>
        mode === "source"
          ? container.querySelector<HTMLTextAreaElement>("textarea:not([aria-label])")!.value
          : rendered.textContent;
      if (mode === "source") await user.click(screen.getByRole("button", { name: "Source mode" }));
      files.set("a", { ...files.get("a")!, body: "theirs" });

      if (mode === "source")
        await user.type(container.querySelector("textarea:not([aria-label])")!, "!");
      else await typeAtEnd(rendered, "!");
      expect(await screen.findByRole("status")).toHaveTextContent("Your text is kept");
      expect(lastBodyOf("a")).toBe("mine!");
      expect(files.get("a")?.body).toBe("theirs");
      expect(shown()).toBe("mine!");
      expect(toast.error).not.toHaveBeenCalled();

      // The list catches up with the file: the notice stays, and so does the user's text.
      changeOutside("a", { body: "theirs" });
      await new Promise((resolve) => setTimeout(resolve, 50));
      expect(screen.getByRole("status")).toBeInTheDocument();
      expect(shown()).toBe("mine!");

      await user.click(screen.getByRole("button", { name: choice }));
      await waitFor(() => expect(files.get("a")?.body).toBe(chosen));
      expect(screen.queryByRole("status")).toBeNull();
      if (mode === "source") expect(shown()).toBe(chosen);
      else
        await waitFor(() =>
          expect(container.querySelector(".ProseMirror")?.textContent).toBe(chosen),
        );

      // Typing goes on from the chosen text and is written.
      if (mode === "source")
        await user.type(container.querySelector("textarea:not([aria-label])")!, "?");
      else await typeAtEnd(await editable(container), "?");
      await waitFor(() => expect(files.get("a")?.body).toBe(chosen + "?"));
      expect(screen.queryByRole("status")).toBeNull();
    },
  );

  it.each(["rendered", "source"] as const)(
    "in %s mode, writes that fail show that saving failed, no outside change, and typing on saves it all once writing works",
    async (mode) => {
      vi.useFakeTimers({ shouldAdvanceTime: true });
      const user = userEvent.setup({ delay: null, advanceTimers: vi.advanceTimersByTime });
      seed([task("a", { body: "mine" })]);
      const { container } = renderPanel("a");
      const rendered = await editable(container);
      const source = () =>
        container.querySelector<HTMLTextAreaElement>("textarea:not([aria-label])")!;
      if (mode === "source") await user.click(screen.getByRole("button", { name: "Source mode" }));
      const type = async (text: string) => {
        if (mode === "source") await user.type(source(), text);
        else await typeAtEnd(await editable(container), text);
      };
      const failures = () =>
        vi.mocked(toast.error).mock.calls.filter(([title]) => title === "Updating task failed");

      // Two keystrokes, the second while the first is still being tried (the rendered editor
      // reports both as one edit after its pause), then one more.
      const first = mode === "source" ? 2 : 1;
      writesFail = true;
      await type("!");
      await type("?");
      await vi.advanceTimersByTimeAsync(5_000);
      await waitFor(() => expect(failures()).toHaveLength(first));
      expect(failures()[0][1]).toEqual({ description: "Failed to write file: disk full" });
      await type("#");
      await vi.advanceTimersByTimeAsync(5_000);
      await waitFor(() => expect(failures()).toHaveLength(first + 1));
      expect(files.get("a")?.body).toBe("mine");
      expect(screen.queryByRole("status")).toBeNull();
      if (mode === "source") expect(source().value).toBe("mine!?#");
      else expect(rendered.textContent).toBe("mine!?#");

      writesFail = false;
      await type(".");
      await vi.advanceTimersByTimeAsync(5_000);
      await waitFor(() => expect(files.get("a")?.body).toBe("mine!?#."));
      expect(screen.queryByRole("status")).toBeNull();
      expect(failures()).toHaveLength(first + 1);
      // The chain goes on from the written text.
      await type("-");
      await waitFor(() => expect(files.get("a")?.body).toBe("mine!?#.-"));
      expect(sentTo("a").at(-1)?.bodyBase).toBe(bodyBase("mine!?#."));
      vi.useRealTimers();
    },
  );

  it("in source mode, answers to older keystrokes arriving late leave the text as typed", async () => {
    const user = userEvent.setup({ delay: null });
    seed([task("a", { body: "" })]);
    // The first answer puts the task's own entry in the cache, so later updates show at once.
    const { container } = renderPanel("a");
    await user.click(screen.getByRole("button", { name: "Source mode" }));
    const source = container.querySelector<HTMLTextAreaElement>("textarea:not([aria-label])")!;
    await user.type(source, "s");
    await waitFor(() => expect(files.get("a")?.body).toBe("s"));

    held = [];
    const typed = "abcdefghij".repeat(10);
    await user.type(source, typed);
    expect(source).toHaveValue("s" + typed);
    // Answers come back one by one, long after the keystrokes.
    await answerHeld(() => files.get("a")?.body === "s" + typed);
    expect(source).toHaveValue("s" + typed);
    await user.type(source, "!");
    await waitFor(() => expect(lastBodyOf("a")).toBe("s" + typed + "!"));
  });

  it("keeps no settled body write but the last in the mutation cache, each holding the whole note, while a title change stays", async () => {
    const user = userEvent.setup({ delay: null });
    const note = "A long note.".repeat(200);
    seed([task("a", { title: "Title", body: note })]);
    const { container } = renderPanel("a");
    await user.click(await screen.findByRole("button", { name: "Source mode" }));
    const source = container.querySelector<HTMLTextAreaElement>("textarea:not([aria-label])")!;
    await user.type(source, "abcdefghij");
    await waitFor(() => expect(files.get("a")?.body).toBe(note + "abcdefghij"));
    await user.type(titleField(), "!");
    await user.tab();
    await waitFor(() => expect(files.get("a")?.title).toBe("Title!"));
    expect(sentTo("a").filter((update) => update.body !== null)).toHaveLength(10);

    const kept = () =>
      client
        .getMutationCache()
        .getAll()
        .map((mutation) => mutation.state.variables as TaskUpdate);
    // The last one stays while the panel's mutation still shows it.
    await waitFor(() =>
      expect(kept().filter((update) => update.body !== null).length).toBeLessThanOrEqual(1),
    );
    expect(kept().flatMap((update) => (update.title === null ? [] : [update.title]))).toEqual([
      "Title!",
    ]);
  });
});

describe("right-click", () => {
  it.each([
    ["the footer", (root: HTMLElement) => root.querySelector("footer")!, true],
    ["the rendered body", (root: HTMLElement) => root.querySelector(".ProseMirror p")!, true],
    ["the title", () => titleField(), false],
    ["the status button", () => screen.getByRole("button", { name: /Ready/ }), false],
    ["a combobox", () => screen.getAllByRole("combobox")[0], false],
  ])("on %s opens the task's menu: %s", async (_, target, opens) => {
    const shown = task("t", { status: "ready", body: "Body text" });
    seed([shown]);
    const { container: root } = renderPanel("t");
    await editable(root);
    await waitFor(() => expect(root.querySelector(".ProseMirror p")).not.toBeNull());
    const notCancelled = fireEvent.contextMenu(target(root));
    expect(notCancelled).toBe(!opens);
    expect(vi.mocked(openTaskContextMenu).mock.calls.map(([t]) => t.id)).toEqual(
      opens ? ["t"] : [],
    );
  });

  it("in the source-mode text area leaves the web view's own menu", async () => {
    const user = userEvent.setup();
    seed([task("t")]);
    const { container: root } = renderPanel("t");
    await user.click(screen.getByRole("button", { name: "Source mode" }));
    expect(fireEvent.contextMenu(root.querySelector("textarea:not([aria-label])")!)).toBe(true);
    expect(openTaskContextMenu).not.toHaveBeenCalled();
  });
});
