import { beforeEach, describe, expect, it, vi } from "vitest";
import { useTaskCreationStore, type ActiveListRegistration } from "./task-creation-store";

const store = () => useTaskCreationStore.getState();

function list(handler: ActiveListRegistration["handler"], selectedTaskId = "sel") {
  const setEditingTaskId = vi.fn();
  return { handler, selectedTaskId, setEditingTaskId, taskCount: 3 };
}

describe("task-creation-store", () => {
  beforeEach(() => {
    store().registerViewDefault(null);
    const { activeListId } = store();
    if (activeListId) store().deactivateList(activeListId);
  });

  it("hands the list's selected task to its action and then edits the new task's title", async () => {
    const viewHandler = vi.fn(() => "from-view");
    store().registerViewDefault({ handler: viewHandler });
    const handler = vi.fn(async (after: string | null) => `after-${after}`);
    const registration = list(handler);
    store().activateList("inbox", registration);
    await expect(store().triggerCreate()).resolves.toBe("after-sel");
    expect(handler).toHaveBeenCalledWith("sel");
    expect(registration.setEditingTaskId).toHaveBeenCalledWith("after-sel");
    expect(viewHandler).not.toHaveBeenCalled();

    store().updateActiveListSelection("other");
    await store().triggerCreate();
    expect(handler).toHaveBeenLastCalledWith("other");
  });

  it("uses the view's default without a list selection, with nothing after", async () => {
    const onTaskCreated = vi.fn();
    const handler = vi.fn(() => Promise.resolve("new"));
    store().registerViewDefault({ handler, onTaskCreated });
    await expect(store().triggerCreate()).resolves.toBe("new");
    expect(handler).toHaveBeenCalledWith(null);
    expect(onTaskCreated).toHaveBeenCalledWith("new");
  });

  it("does nothing in a view that registers no action and has no list selection", async () => {
    await expect(store().triggerCreate()).resolves.toBeUndefined();
  });

  it.each([[null], [undefined], [""]])(
    "does not follow up when the action yields %j",
    async (result) => {
      const onTaskCreated = vi.fn();
      store().registerViewDefault({ handler: () => result, onTaskCreated });
      await expect(store().triggerCreate()).resolves.toBeUndefined();
      expect(onTaskCreated).not.toHaveBeenCalled();
    },
  );

  it("keeps the list that most recently gained a selection, and lets only the active one go", async () => {
    const first = list(() => "one", "a");
    const second = list(() => "two", "b");
    store().activateList("first", first);
    store().activateList("second", second);
    expect(store()).toMatchObject({ activeListId: "second", activeListSelectedTaskId: "b" });

    // The first list losing its selection leaves the second active.
    store().deactivateList("first");
    await expect(store().triggerCreate()).resolves.toBe("two");

    store().deactivateList("second");
    expect(store()).toMatchObject({
      activeListId: null,
      activeListHandler: null,
      activeListSelectedTaskId: null,
      activeListCallbacks: null,
    });
  });

  it("clears both view fields when null is registered, and a missing follow-up is stored as null", () => {
    store().registerViewDefault({ handler: () => "x", onTaskCreated: () => {} });
    store().registerViewDefault({ handler: () => "y" });
    expect(store().viewDefaultOnTaskCreated).toBeNull();
    store().registerViewDefault(null);
    expect(store()).toMatchObject({ viewDefaultHandler: null, viewDefaultOnTaskCreated: null });
  });

  it("passes a failing action's rejection on", async () => {
    store().activateList(
      "l",
      list(() => Promise.reject(new Error("Creating task failed"))),
    );
    await expect(store().triggerCreate()).rejects.toThrow("Creating task failed");
  });
});
