import { useQueryClient } from "@tanstack/react-query";
import type { Task } from "../../shared/bindings";
import { useEventListener } from "../../shared/platform/use-event";
import { appendTaskToCache } from "./cache";

export const TASK_CREATED_EVENT = "task-created";

/** Tasks captured in the quick pane join the main window's lists. */
export function useTaskCreatedListener(): void {
  const client = useQueryClient();
  useEventListener<Task>(TASK_CREATED_EVENT, (event) => appendTaskToCache(event.payload, client));
}
