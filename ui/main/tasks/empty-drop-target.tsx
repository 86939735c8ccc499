import { useDroppable } from "@dnd-kit/core";
import { cn } from "../../shared/cn";
import { useCrossListDrag } from "./cross-list-context";
import type { EmptyTargetDragData } from "./drag-ids";

/**
 * What an empty list shows inside a drag context: a place to drop a task on, which reads
 * "Drop here" while a task from another list is over it.
 */
export function EmptyDropTarget({
  dropId,
  containerId,
  emptyText,
}: {
  dropId: string;
  containerId: string;
  emptyText: string;
}) {
  const data: EmptyTargetDragData = { type: "empty-project", projectId: containerId };
  const { setNodeRef } = useDroppable({ id: dropId, data });
  const { crossContainerHover } = useCrossListDrag();
  const active = crossContainerHover?.targetContainerId === containerId;
  return (
    <div
      ref={setNodeRef}
      data-slot="empty-drop-target"
      data-active={active}
      className={cn(
        "flex h-10 items-center justify-center rounded-md border border-dashed text-xs transition-colors",
        active ? "border-primary bg-primary/10 text-primary" : "text-muted-foreground",
      )}
    >
      {active ? "Drop here" : emptyText}
    </div>
  );
}
