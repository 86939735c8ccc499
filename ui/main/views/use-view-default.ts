import { useEffect } from "react";
import { useTaskCreationStore, type CreateTaskHandler } from "../stores/task-creation-store";

/**
 * Makes a view's creating action (called with no anchor) the default of "Create Task" while the
 * view is shown; the new task's id goes to `onTaskCreated`, as a rule to start its edit.
 */
export function useViewDefault(
  handler: CreateTaskHandler,
  onTaskCreated: (taskId: string) => void,
): void {
  useEffect(() => {
    const store = useTaskCreationStore.getState();
    store.registerViewDefault({ handler, onTaskCreated });
    return () => {
      // A view that replaced this one has registered its own by now.
      if (useTaskCreationStore.getState().viewDefaultHandler === handler)
        useTaskCreationStore.getState().registerViewDefault(null);
    };
  }, [handler, onTaskCreated]);
}
