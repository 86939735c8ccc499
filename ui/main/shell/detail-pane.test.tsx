import { act, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { useTaskDetailStore as Store } from "../stores/task-detail-store";

vi.mock("../tasks/task-detail-panel", () => ({ TaskDetailPanel: () => <p>the panel</p> }));

// Each case starts with the panel's code not fetched yet (and a store of its own).
async function freshPane() {
  vi.resetModules();
  const { useTaskDetailStore } = await import("../stores/task-detail-store");
  return { ...(await import("./detail-pane")), store: useTaskDetailStore };
}

type Ask = (store: typeof Store) => void;

describe("the detail pane", () => {
  it.each([
    ["a task is opened", (store) => store.getState().openTask("a")],
    ["a field is asked for", (store) => store.getState().focusField("due")],
  ] satisfies [string, Ask][])(
    "shows the hint without fetching the panel's code until %s",
    async (_, ask) => {
      const { DetailPane, TaskDetailPanel, store } = await freshPane();
      render(<DetailPane />);
      expect(screen.getByText("Select a task to view details")).toBeInTheDocument();
      await act(async () => {});
      expect(TaskDetailPanel.isLoaded()).toBe(false);
      act(() => ask(store));
      expect(await screen.findByText("the panel")).toBeInTheDocument();
      expect(TaskDetailPanel.isLoaded()).toBe(true);
    },
  );

  it("takes the panel once its code has come, loaded for something else", async () => {
    const { DetailPane, TaskDetailPanel } = await freshPane();
    render(<DetailPane />);
    await act(() => TaskDetailPanel.preload());
    expect(screen.getByText("the panel")).toBeInTheDocument();
    expect(screen.queryByText("Select a task to view details")).toBeNull();
  });
});
