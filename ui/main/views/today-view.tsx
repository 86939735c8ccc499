import { Flag, Sun, Sunrise } from "lucide-react";
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { CreateTaskOptions, Task } from "../../shared/bindings";
import { useToday } from "../../shared/dates/use-today";
import { useEntityLookups, useVaultData } from "../data/lookups";
import { taskUpdate, useCreateTask } from "../data/tasks";
import {
  useDisplayOrderStore,
  type HeadingColor,
  type TodayHeading,
} from "../stores/display-order-store";
import { CrossListDragContext } from "../tasks/cross-list-context";
import { headingKey, TODAY_SECTION_IDS, type TodaySectionId } from "../tasks/drag-ids";
import { EmptyState } from "../tasks/empty-state";
import { sectionItemKey, type SectionItem } from "../tasks/section-item-list";
import { TaskSection } from "../tasks/task-section";
import { useMoveTask } from "../tasks/use-moves";
import { useTaskRowCallbacks } from "../tasks/use-task-row-callbacks";
import { todayContextName, todaySections } from "./membership";
import { insertAfter } from "./order-resolvers";
import { insertBefore, keysAfterDrag, sectionItems } from "./today-order";
import { useViewDefault } from "./use-view-default";

const FIRST: TodaySectionId = "scheduled-today";

/** The date field a task created in each section is given today's date in. */
const DATE_FIELD: Record<TodaySectionId, "scheduled" | "due" | "deferUntil"> = {
  "scheduled-today": "scheduled",
  "overdue-due-today": "due",
  "became-available-today": "deferUntil",
};

const SECTION_LOOKS = {
  "scheduled-today": { title: "Scheduled for Today", icon: Sun },
  "overdue-due-today": { title: "Overdue or Due Today", icon: Flag },
  "became-available-today": { title: "Became Available Today", icon: Sunrise },
} as const;

const keysIn = (items: Record<TodaySectionId, SectionItem[]>, sectionId: TodaySectionId) =>
  items[sectionId].map(sectionItemKey);

const taskOf = (items: readonly SectionItem[]): Task[] =>
  items.flatMap((item) => (item.type === "task" ? [item.data] : []));

/**
 * The open tasks that concern today: scheduled for it, overdue or due, or available from it.
 * The day follows the clock: after midnight the sections and every date written are the new
 * day's.
 */
export function TodayView() {
  const { tasks, projects, areas } = useVaultData();
  const lookups = useEntityLookups();
  const { today, readToday } = useToday();
  const rows = useTaskRowCallbacks();
  const { mutateAsync: createTask } = useCreateTask();
  const moveTo = useMoveTask();
  const stored = useDisplayOrderStore((s) => s.todaySectionOrder);
  const headings = useDisplayOrderStore((s) => s.todayHeadings);
  const setSectionOrder = useDisplayOrderStore((s) => s.setTodaySectionOrder);
  const setTodayHeading = useDisplayOrderStore((s) => s.setTodayHeading);
  const deleteTodayHeading = useDisplayOrderStore((s) => s.deleteTodayHeading);
  const [autoEditItemId, setAutoEditItemId] = useState<string | null>(null);

  const sections = useMemo(() => todaySections(tasks, today), [tasks, today]);
  const items = useMemo(
    () =>
      Object.fromEntries(
        TODAY_SECTION_IDS.map((id) => [
          id,
          sectionItems(sections[id], stored?.[id], id === FIRST ? headings : null),
        ]),
      ) as Record<TodaySectionId, SectionItem[]>,
    [sections, stored, headings],
  );
  const tasksBySection = useMemo(
    () =>
      Object.fromEntries(TODAY_SECTION_IDS.map((id) => [id, taskOf(items[id])])) as Record<
        TodaySectionId,
        Task[]
      >,
    [items],
  );

  // The keys shown when an add's answer or a drop arrives, which may be after other changes.
  const shownKeys = useRef(items);
  useLayoutEffect(() => {
    shownKeys.current = items;
  });
  const keysOf = (sectionId: TodaySectionId) => keysIn(shownKeys.current, sectionId);

  const create = useCallback(
    async (sectionId: TodaySectionId, afterKey: string | null) => {
      const options: CreateTaskOptions = {
        title: "",
        status: "ready",
        projectId: null,
        areaId: null,
        scheduled: null,
        due: null,
        deferUntil: null,
        [DATE_FIELD[sectionId]]: readToday(),
      };
      const task = await createTask(options);
      const keys = keysIn(shownKeys.current, sectionId);
      setSectionOrder(sectionId, insertAfter(keys, task.id, afterKey));
      setAutoEditItemId(task.id);
      return task.id;
    },
    [createTask, readToday, setSectionOrder],
  );
  const createScheduled = useCallback(
    (afterKey: string | null) => create(FIRST, afterKey),
    [create],
  );
  const createDue = useCallback(
    (afterKey: string | null) => create("overdue-due-today", afterKey),
    [create],
  );
  const createAvailable = useCallback(
    (afterKey: string | null) => create("became-available-today", afterKey),
    [create],
  );
  useViewDefault(createScheduled, setAutoEditItemId);
  const onAutoEditConsumed = useCallback(() => setAutoEditItemId(null), []);

  // Only the first section takes tasks from the others: a drop schedules the task for today.
  const onTaskMove = (taskId: string, _source: string, target: string, before: string | null) => {
    if (target !== FIRST) return;
    void moveTo(taskUpdate(taskId, { scheduled: readToday() }), () =>
      setSectionOrder(FIRST, insertBefore(keysOf(FIRST), taskId, before)),
    );
  };
  const onItemsReorder = (containerId: string, activeDragId: string, overDragId: string) => {
    const section = TODAY_SECTION_IDS.find((id) => id === containerId);
    if (!section) return;
    const keys = keysAfterDrag(keysOf(section), section, activeDragId, overDragId);
    if (keys) setSectionOrder(section, keys);
  };
  const onTasksReorder = (containerId: string, reordered: readonly Task[]) =>
    setSectionOrder(
      containerId,
      reordered.map((task) => task.id),
    );

  const addHeading = () => {
    const id = crypto.randomUUID();
    setTodayHeading(id, { id, title: "", color: "default" });
    setSectionOrder(FIRST, [...(stored?.[FIRST] ?? []), headingKey(id)]);
    setAutoEditItemId(id);
  };
  const changeHeading = (id: string, change: Partial<Omit<TodayHeading, "id">>) => {
    const heading = useDisplayOrderStore.getState().todayHeadings?.[id];
    if (heading) setTodayHeading(id, { ...heading, ...change });
  };
  const removeHeading = (id: string) => {
    deleteTodayHeading(id);
    const list = useDisplayOrderStore.getState().todaySectionOrder?.[FIRST];
    if (list)
      setSectionOrder(
        FIRST,
        list.filter((key) => key !== headingKey(id)),
      );
  };

  const getContextName = useCallback(
    (task: Task) => todayContextName(task, projects, areas),
    [projects, areas],
  );
  const shared = { ...rows, getContextName, autoEditItemId, onAutoEditConsumed };
  const nothing = TODAY_SECTION_IDS.every((id) => items[id].length === 0);

  return (
    <CrossListDragContext
      tasksByProject={tasksBySection}
      onTaskMove={onTaskMove}
      onTasksReorder={onTasksReorder}
      onItemsReorder={onItemsReorder}
      getTaskById={lookups.getTaskById}
      getHeadingById={(id) => headings?.[id]}
      canDropInContainer={(_source, target) => target === FIRST}
    >
      <div className="flex flex-col gap-3">
        <TaskSection
          {...shared}
          sectionId={FIRST}
          {...SECTION_LOOKS[FIRST]}
          orderedItems={items[FIRST]}
          onItemsReorder={(keys) => setSectionOrder(FIRST, keys)}
          onCreateTask={createScheduled}
          onAddTask={() => void createScheduled(null).catch(() => {})}
          onAddHeading={addHeading}
          onHeadingTitleChange={(id, title) => changeHeading(id, { title })}
          onHeadingColorChange={(id, color: HeadingColor) => changeHeading(id, { color })}
          onHeadingDelete={removeHeading}
          showScheduled={false}
          showDue
        />
        {nothing && (
          <EmptyState
            title="Nothing scheduled for today"
            description="Schedule tasks or set due dates to see them here."
          />
        )}
        {(["overdue-due-today", "became-available-today"] as const).map(
          (id) =>
            items[id].length > 0 && (
              <TaskSection
                key={id}
                {...shared}
                sectionId={id}
                {...SECTION_LOOKS[id]}
                tasks={tasksBySection[id]}
                onTasksReorder={(reordered) => onTasksReorder(id, reordered)}
                useExternalDnd
                onCreateTask={id === "overdue-due-today" ? createDue : createAvailable}
                showScheduled
                showDue
              />
            ),
        )}
      </div>
    </CrossListDragContext>
  );
}
