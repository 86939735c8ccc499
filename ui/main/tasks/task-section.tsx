import { CirclePlus, Plus, type LucideIcon } from "lucide-react";
import { useState, type MouseEvent } from "react";
import type { Task } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { t } from "../../shared/i18n/i18n";
import { MaskIcon } from "../../shared/ui/mask-icon";
import { emptySectionDropId } from "./drag-ids";
import { EmptyDropTarget } from "./empty-drop-target";
import { SectionItemList, type HeadingCallbacks, type SectionItem } from "./section-item-list";
import { SortableTaskList, type TaskRowCallbacks } from "./sortable-task-list";

interface TaskSectionBase extends TaskRowCallbacks {
  /** The section's container id. */
  sectionId: string;
  title: string;
  icon: LucideIcon;
  defaultExpanded?: boolean;
  onAddTask?: () => void;
  autoEditItemId?: string | null;
  onAutoEditConsumed?: () => void;
}

interface TaskContent {
  tasks: readonly Task[];
  onTasksReorder: (tasks: Task[]) => void;
  /** The section's drags are those of the view's drag context. */
  useExternalDnd?: true;
}

interface ItemContent extends Partial<HeadingCallbacks> {
  orderedItems: readonly SectionItem[];
  onItemsReorder: (keys: string[]) => void;
  onAddHeading?: () => void;
}

export type TaskSectionProps = TaskSectionBase & (TaskContent | ItemContent);

const noop = () => {};

function AddButton({
  icon: Icon,
  tooltip,
  label,
  onClick,
}: {
  icon: LucideIcon;
  tooltip: string;
  label: string;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      title={tooltip}
      className="text-muted-foreground hover:text-foreground hover:bg-accent flex size-6 cursor-pointer items-center justify-center rounded-sm"
      onClick={(event: MouseEvent) => {
        event.stopPropagation();
        onClick();
      }}
    >
      <Icon className="size-3.5" aria-hidden="true" />
      <span className="sr-only">{label}</span>
    </button>
  );
}

function SectionList(props: TaskSectionProps) {
  const rows: TaskRowCallbacks = {
    onTaskTitleChange: props.onTaskTitleChange,
    onTaskStatusToggle: props.onTaskStatusToggle,
    onCreateTask: props.onCreateTask,
    onDeleteTask: props.onDeleteTask,
    getContextName: props.getContextName,
    showScheduled: props.showScheduled,
    showDue: props.showDue,
  };
  if ("orderedItems" in props) {
    return (
      <SectionItemList
        {...rows}
        items={props.orderedItems}
        containerId={props.sectionId}
        onItemsReorder={props.onItemsReorder}
        onHeadingTitleChange={props.onHeadingTitleChange ?? noop}
        onHeadingColorChange={props.onHeadingColorChange ?? noop}
        onHeadingDelete={props.onHeadingDelete ?? noop}
        autoEditItemId={props.autoEditItemId}
        onAutoEditConsumed={props.onAutoEditConsumed}
      />
    );
  }
  return (
    <SortableTaskList
      {...rows}
      tasks={props.tasks}
      projectId={props.sectionId}
      onTasksReorder={props.onTasksReorder}
      autoEditItemId={props.autoEditItemId}
      onAutoEditConsumed={props.onAutoEditConsumed}
    />
  );
}

/** A collapsible section of a list view: its header, then its list or an empty drop target. */
export function TaskSection(props: TaskSectionProps) {
  const { sectionId, title, icon: Icon, defaultExpanded = true, onAddTask } = props;
  const [expanded, setExpanded] = useState(defaultExpanded);
  const items = "orderedItems" in props ? props.orderedItems : null;
  const onAddHeading = "orderedItems" in props ? props.onAddHeading : undefined;
  const taskCount =
    "orderedItems" in props
      ? props.orderedItems.filter((item) => item.type === "task").length
      : props.tasks.length;
  const itemCount = items ? items.length : taskCount;

  return (
    <section data-slot="task-section" data-section-id={sectionId} className="flex flex-col">
      <div
        role="button"
        aria-expanded={expanded}
        className="hover:bg-accent/50 flex h-9 cursor-pointer items-center gap-2 border-b px-1 select-none"
        onClick={() => setExpanded((open) => !open)}
      >
        <MaskIcon
          name="chevron-right"
          className={cn(
            "text-muted-foreground size-4 shrink-0 transition-transform duration-200",
            expanded && "rotate-90",
          )}
        />
        <Icon className="size-4 shrink-0" aria-hidden="true" />
        <span className="min-w-0 flex-1 truncate text-sm font-semibold">{title}</span>
        {onAddHeading && (
          <AddButton
            icon={CirclePlus}
            tooltip={t("section.addHeading")}
            label={t("section.heading")}
            onClick={onAddHeading}
          />
        )}
        {onAddTask && (
          <AddButton
            icon={Plus}
            tooltip={t("section.addTask")}
            label={t("section.task")}
            onClick={onAddTask}
          />
        )}
        {taskCount > 0 && (
          <span className="text-muted-foreground text-xs tabular-nums">{taskCount}</span>
        )}
      </div>
      {expanded && (
        <div className="pt-1 pl-4">
          {itemCount === 0 ? (
            <EmptyDropTarget
              dropId={emptySectionDropId(sectionId)}
              containerId={sectionId}
              emptyText="No tasks"
            />
          ) : (
            <SectionList {...props} />
          )}
        </div>
      )}
    </section>
  );
}
