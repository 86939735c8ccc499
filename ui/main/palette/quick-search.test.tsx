import { QueryClientProvider } from "@tanstack/react-query";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Task } from "../../shared/bindings";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { area, project, task } from "../../test/fixtures";
import { vaultKeys } from "../data/keys";
import { queryClient } from "../data/query-client";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { useUIStore } from "../stores/ui-store";
import { QuickSearch, taskPlaceName } from "./quick-search";
import { QUICK_SEARCH_LIMIT, recentTasks } from "./recent-tasks";

const at = (minute: number) => `2025-03-01T10:${String(minute).padStart(2, "0")}:00Z`;

describe("quick search's tasks", () => {
  it("offers the 50 most recently changed, newest first", () => {
    const tasks = Array.from({ length: 55 }, (_, i) => task(`t${i}`, { updatedAt: at(i) }));
    const recent = recentTasks(tasks);
    expect(QUICK_SEARCH_LIMIT).toBe(50);
    expect(recent).toHaveLength(50);
    expect(recent[0].id).toBe("t54");
    expect(recent.at(-1)?.id).toBe("t5");
  });

  it("keeps the cache order for equal times and puts tasks without a time last", () => {
    const tasks = [
      task("none", { updatedAt: null }),
      task("b", { updatedAt: at(1) }),
      task("garbled", { updatedAt: "yesterday" }),
      task("c", { updatedAt: at(1) }),
      task("new", { updatedAt: "2025-03-01T12:30:00+02:00" }),
      task("newest", { updatedAt: at(40) }),
    ];
    expect(recentTasks(tasks).map((t) => t.id)).toEqual([
      "newest",
      "new",
      "b",
      "c",
      "none",
      "garbled",
    ]);
  });

  const alpha = project("a", { title: "Alpha" });
  const home = area("h", { title: "Home" });
  it.each([
    ["a project through folder and alias", { project: "[[Projects/Alpha|A]]" }, "Alpha"],
    ["a reference of another case as it names it", { project: "[[alpha]]" }, "alpha"],
    ["a project not cached, without brackets", { project: "[[Beta]]", area: "[[Home]]" }, "Beta"],
    ["the area without a project", { area: "[[Home#Plans]]" }, "Home"],
    ["an area not cached", { area: "Garden" }, "Garden"],
    ["nothing without references", {}, null],
  ])("names %s", (_case, references, name) => {
    expect(taskPlaceName(task("t", references), [alpha], [home])).toBe(name);
  });
});

let ipc: FakeIpc;

beforeEach(() => {
  ipc = installFakeIpc();
  queryClient.clear();
  useNavigationStore.getState().resetNavigation();
  useTaskDetailStore.getState().closeTask();
});

afterEach(() => {
  act(() => useUIStore.getState().setQuickSearchOpen(false));
});

function renderSearch(tasks: Task[]) {
  queryClient.setQueryData(vaultKeys.tasks(), tasks);
  queryClient.setQueryData(vaultKeys.projects(), [project("g", { title: "Garden" })]);
  queryClient.setQueryData(vaultKeys.areas(), [area("w", { title: "Work" })]);
  render(
    <QueryClientProvider client={queryClient}>
      <QuickSearch />
    </QueryClientProvider>,
  );
  act(() => useUIStore.getState().setQuickSearchOpen(true));
  return screen.getByPlaceholderText("Search tasks...");
}

const rowTitles = () =>
  screen.queryAllByRole("option").map((row) => row.querySelector("span")?.textContent);
const selected = () =>
  screen.getAllByRole("option").filter((row) => row.dataset.selected === "true");

describe("quick search", () => {
  it("shows nothing for a blank query, neither rows nor the empty text", async () => {
    const user = userEvent.setup();
    const input = renderSearch([task("t", { title: "Call Bob" })]);
    expect(screen.getByRole("dialog", { name: "Quick Search" })).toBeInTheDocument();
    expect(rowTitles()).toEqual([]);
    await user.type(input, "   ");
    expect(rowTitles()).toEqual([]);
    expect(screen.queryByText("No tasks found.")).toBeNull();
    await user.type(input, "zz");
    expect(screen.getByText("No tasks found.")).toBeInTheDocument();
  });

  it("reaches each of two tasks with the same title and opens the one picked in its view", async () => {
    const user = userEvent.setup();
    const input = renderSearch([
      task("inbox-bob", {
        title: "Call Bob",
        status: "inbox",
        project: "[[Garden]]",
        updatedAt: at(2),
      }),
      task("garden-bob", {
        title: "Call Bob",
        status: "ready",
        project: "[[Projects/Garden]]",
        updatedAt: at(1),
      }),
      task("other", { title: "Water plants", updatedAt: at(3) }),
    ]);
    await user.type(input, "call");
    expect(rowTitles()).toEqual(["Call Bob", "Call Bob"]);
    await waitFor(() => expect(selected()).toHaveLength(1));
    await user.keyboard("{ArrowDown}");
    expect(selected()).toHaveLength(1);
    expect(selected()[0]).toHaveAttribute("data-value", "garden-bob");
    await user.keyboard("{Enter}");
    expect(useNavigationStore.getState().selection).toEqual({ type: "project", id: "g" });
    expect(useTaskDetailStore.getState().openTaskId).toBe("garden-bob");
    expect(useUIStore.getState().quickSearchOpen).toBe(false);
    expect(ipc.calls).toEqual([]);
  });

  it("goes to the Inbox for an inbox task whatever its project, else to the area or No Area", async () => {
    const user = userEvent.setup();
    const input = renderSearch([
      task("a", { title: "Inbox one", status: "inbox", project: "[[Garden]]" }),
      task("b", { title: "Area one", status: "ready", project: "[[Nowhere]]", area: "[[Work]]" }),
      task("c", { title: "Loose one", status: "ready", area: "[[Nowhere]]" }),
    ]);
    const pick = async (title: string) => {
      act(() => useUIStore.getState().setQuickSearchOpen(true));
      await user.type(await screen.findByPlaceholderText("Search tasks..."), title);
      await user.click(screen.getByRole("option", { name: new RegExp(title) }));
      return useNavigationStore.getState().selection;
    };
    await user.type(input, "Inbox one");
    await user.keyboard("{Enter}");
    expect(useNavigationStore.getState().selection).toEqual({ type: "nav", id: "inbox" });
    expect(await pick("Area one")).toEqual({ type: "area", id: "w" });
    expect(await pick("Loose one")).toEqual({ type: "no-area" });
  });

  it("cannot find a task changed before the 50 most recent", async () => {
    const user = userEvent.setup();
    const input = renderSearch([
      task("old", { title: "Ancient", updatedAt: "2020-01-01T00:00:00Z" }),
      ...Array.from({ length: 50 }, (_, i) => task(`t${i}`, { updatedAt: at(i) })),
    ]);
    await user.type(input, "Ancient");
    expect(screen.getByText("No tasks found.")).toBeInTheDocument();
  });

  it("shows a row's status, place and dates", async () => {
    const user = userEvent.setup();
    const input = renderSearch([
      task("t", {
        title: "Plant roses",
        status: "ready",
        project: "[[Garden|G]]",
        due: "2000-01-02",
        deferUntil: "2000-01-01",
      }),
    ]);
    await user.type(input, "roses");
    const row = screen.getByRole("option");
    expect(row.textContent).toBe("Plant rosesReady·Garden·2 Jan 00·1 Jan 00");
    expect(row.querySelector(".text-date-overdue")).not.toBeNull();
  });
});
