import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { Task, TaskUpdate } from "../../shared/bindings";
import { installFakeIpc } from "../../test/fake-ipc";
import { task } from "../../test/fixtures";
import { queryWrapper } from "../../test/query-wrapper";
import { applyTaskUpdate } from "../data/tasks";
import { createQueryClient } from "../data/query-client";
import { vaultKeys } from "../data/keys";
import { TaskItem } from "./task-item";
import { useTaskEdits } from "./use-task-edits";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

function Card({ shown }: { shown: Task }) {
  const edits = useTaskEdits();
  return <TaskItem task={shown} {...edits(shown)} />;
}

// Every update names all nine keys; null keeps a field.
const kept = {
  title: null,
  status: null,
  project: null,
  area: null,
  scheduled: null,
  due: null,
  deferUntil: null,
  body: null,
};

describe("task card edits", () => {
  it("sends the card's changes as task updates, a cleared date as the empty text", async () => {
    const ipc = installFakeIpc();
    const stored = task("a", { title: "Plan", status: "ready", due: "2025-03-20" });
    ipc.on("update_task", (args) => applyTaskUpdate(stored, args.update as TaskUpdate));
    const client = createQueryClient();
    client.setQueryData(vaultKeys.tasks(), [stored]);
    render(<Card shown={stored} />, { wrapper: queryWrapper(client) });

    fireEvent.click(screen.getByRole("button", { name: "Ready" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Done" }));
    fireEvent.click(screen.getByRole("button", { name: /^Due: / }));
    fireEvent.click(await screen.findByRole("button", { name: "Clear" }));
    fireEvent.doubleClick(screen.getByText("Plan"));
    fireEvent.change(screen.getByRole("textbox", { name: "Task title" }), {
      target: { value: "Plan the week" },
    });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Task title" }), { key: "Enter" });

    await waitFor(() => expect(ipc.callsOf("update_task")).toHaveLength(3));
    expect(ipc.callsOf("update_task").map((args) => args.update)).toEqual([
      { ...kept, id: "a", status: "done" },
      { ...kept, id: "a", due: "" },
      { ...kept, id: "a", title: "Plan the week" },
    ]);
  });
});
