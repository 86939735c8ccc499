import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { Minus } from "lucide-react";
import { cn } from "../../shared/cn";
import type { HeadingColor, TodayHeading } from "../stores/display-order-store";
import type { HeadingDragData } from "./drag-ids";
import { headingColors } from "./heading-colors";
import { rowPointerHandlers } from "./row-pointer";
import { InlineTitleField, type EditEnd } from "./inline-title-field";
import { lazyPart } from "../../shared/lazy-part";

// Its pop-up's code is not needed for the first screen.
export const HeadingColorPicker = lazyPart(() =>
  import("./heading-color-picker").then((m) => m.HeadingColorPicker),
);

export interface HeadingRowProps {
  heading: TodayHeading;
  isSelected: boolean;
  isEditing: boolean;
  onSelect: () => void;
  onStartEdit: () => void;
  onEndEdit: (end: EditEnd) => void;
  onTitleChange: (title: string) => void;
  onColorChange: (color: HeadingColor) => void;
  onDelete: () => void;
  dragId: string;
  containerId: string;
}

/** A coloured heading between the tasks of a mixed list: rename, recolour, delete, drag. */
export function HeadingRow({
  heading,
  isSelected,
  isEditing,
  onSelect,
  onStartEdit,
  onEndEdit,
  onTitleChange,
  onColorChange,
  onDelete,
  dragId,
  containerId,
}: HeadingRowProps) {
  const data: HeadingDragData = { type: "heading", headingId: heading.id, containerId };
  const { setNodeRef, listeners, transform, transition, isDragging } = useSortable({
    id: dragId,
    data,
    disabled: isEditing,
  });
  const colour = headingColors[heading.color];
  return (
    <div
      ref={setNodeRef}
      data-heading-id={heading.id}
      data-selected={isSelected}
      data-editing={isEditing}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      className={cn(
        "group/heading mt-3 flex flex-col rounded-md px-2 pt-1 select-none",
        isDragging
          ? "bg-card relative z-10 opacity-50 shadow-md ring-1 ring-border"
          : isSelected && !isEditing
            ? "bg-primary/10"
            : "hover:bg-accent/50",
      )}
      {...rowPointerHandlers(onSelect, onStartEdit)}
      {...listeners}
    >
      <div className="flex h-8 min-w-0 items-center gap-2">
        {isEditing ? (
          <InlineTitleField
            title={heading.title}
            placeholder="Heading title..."
            label="Heading title"
            className={cn("font-semibold", colour.text)}
            onTitleChange={onTitleChange}
            onEndEdit={onEndEdit}
          />
        ) : (
          <span
            className={cn(
              "min-w-0 flex-1 truncate text-sm font-semibold",
              heading.title ? colour.text : "text-muted-foreground italic",
            )}
          >
            {heading.title || "Untitled"}
          </span>
        )}
        {!isEditing && (
          <button
            type="button"
            title="Delete heading"
            aria-label="Delete heading"
            className={cn(
              "text-muted-foreground hover:text-foreground flex size-5 cursor-pointer items-center justify-center rounded-sm",
              isSelected ? "opacity-100" : "opacity-0 group-hover/heading:opacity-100",
            )}
            onClick={(event) => {
              event.stopPropagation();
              onDelete();
            }}
            onPointerDown={(event) => event.stopPropagation()}
          >
            <Minus className="size-3.5" />
          </button>
        )}
        <HeadingColorPicker
          color={heading.color}
          onColorChange={onColorChange}
          disabled={isEditing}
        />
      </div>
      <div className={cn("border-b", isEditing ? "border-primary" : colour.border)} />
    </div>
  );
}
