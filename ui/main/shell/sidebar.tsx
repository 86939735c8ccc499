import {
  DndContext,
  DragOverlay,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { restrictToVerticalAxis } from "@dnd-kit/modifiers";
import {
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { Calendar, CalendarDays, Inbox, Sun, type LucideIcon } from "lucide-react";
import {
  memo,
  useDeferredValue,
  useMemo,
  useState,
  type MouseEvent,
  type PointerEvent,
} from "react";
import type { Area, Project } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { MaskIcon } from "../../shared/ui/mask-icon";
import { entityContextMenuHandler } from "../commands/context-menu";
import { useAreas } from "../data/areas";
import { useEntityLookups, type EntityLookups } from "../data/lookups";
import { useProjects } from "../data/projects";
import { useTasks } from "../data/tasks";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { useNavigationStore, type NavView, type Selection } from "../stores/navigation-store";
import { useUIStore } from "../stores/ui-store";
import { DRAG_ACTIVATION, dropAnimation } from "../tasks/cross-list-context";
import { useRevealedCount } from "../tasks/progressive";
import { useMoveProject } from "../tasks/use-moves";
import { isQuietProject, ProjectStatusIcon } from "./project-progress";
import {
  ORPHAN_DROP_ID,
  areaDragId,
  asSidebarDragData,
  projectDragId,
  sidebarDragOver,
  sidebarDrop,
  type SidebarDragData,
} from "./sidebar-drag";
import {
  ORPHAN_GROUP,
  projectAreaUpdate,
  projectMoveOrders,
  reorderedIds,
  useSidebarOrderValue,
  type SidebarOrder,
} from "./sidebar-order";
import { dragAccessibility } from "../tasks/drag-announcements";

const NAV_ENTRIES: { id: NavView; text: string; icon: LucideIcon; iconClass: string }[] = [
  { id: "today", text: "Today", icon: Sun, iconClass: "text-icon-today" },
  { id: "this-week", text: "This Week", icon: CalendarDays, iconClass: "text-icon-week" },
  { id: "inbox", text: "Inbox", icon: Inbox, iconClass: "text-icon-inbox" },
  { id: "calendar", text: "Calendar", icon: Calendar, iconClass: "text-icon-calendar" },
];

const rowClasses = (active: boolean) =>
  cn(
    "flex h-8 w-full min-w-0 items-center gap-2 rounded-md px-2 text-left text-sm outline-none select-none",
    "hover:bg-sidebar-accent hover:text-sidebar-accent-foreground focus-visible:ring-2 focus-visible:ring-sidebar-ring",
    active && "bg-sidebar-accent text-sidebar-accent-foreground font-medium",
  );

// The chevron toggles its group without selecting it or starting a drag.
const swallow = (event: MouseEvent | PointerEvent) => event.stopPropagation();

function Chevron({
  open,
  onToggle,
  label,
}: {
  open: boolean;
  onToggle: () => void;
  label: string;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      aria-expanded={open}
      className="text-muted-foreground hover:text-foreground ml-auto flex size-5 shrink-0 cursor-pointer items-center justify-center rounded-sm"
      onPointerDown={swallow}
      onClick={(event) => {
        swallow(event);
        onToggle();
      }}
    >
      <MaskIcon
        name="chevron-right"
        className={cn("size-3.5 transition-transform duration-200", open && "rotate-90")}
      />
    </button>
  );
}

interface ProjectRowProps {
  project: Project;
  groupKey: string;
  completion: number;
  navigate: (selection: Selection) => void;
}

function ProjectRowContent({ project, completion }: { project: Project; completion: number }) {
  return (
    <>
      <ProjectStatusIcon status={project.status} completion={completion} />
      <span
        className={cn(
          "min-w-0 truncate",
          isQuietProject(project.status) && "text-muted-foreground",
        )}
      >
        {project.title}
      </span>
    </>
  );
}

// Each entry follows the selection on its own and the rest of the sidebar does not, so that a
// switch of views renders just the two entries whose highlight changes.
const useIsSelected = (type: Selection["type"], id?: string) =>
  useNavigationStore(
    ({ selection }) => selection.type === type && (!("id" in selection) || selection.id === id),
  );

const SortableProjectRow = memo(function SortableProjectRow({
  project,
  groupKey,
  completion,
  navigate,
}: ProjectRowProps) {
  const active = useIsSelected("project", project.id);
  const data: SidebarDragData = { type: "project", id: project.id, containerId: groupKey };
  const { setNodeRef, attributes, listeners, transform, transition, isDragging } = useSortable({
    id: projectDragId(groupKey, project.id),
    data,
  });
  return (
    <li
      ref={setNodeRef}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      className={cn("relative", isDragging && "z-10 opacity-50")}
    >
      <button
        type="button"
        data-slot="sidebar-project"
        data-project-id={project.id}
        data-active={active}
        className={cn(rowClasses(active), "pl-7")}
        {...attributes}
        {...listeners}
        onClick={() => navigate({ type: "project", id: project.id })}
        onContextMenu={entityContextMenuHandler("project", project)}
      >
        <ProjectRowContent project={project} completion={completion} />
      </button>
    </li>
  );
});

interface ProjectListProps {
  groupKey: string;
  members: readonly Project[];
  getProjectCompletion: (projectId: string) => number;
  navigate: (selection: Selection) => void;
}

const ProjectList = memo(function ProjectList({
  groupKey,
  members,
  getProjectCompletion,
  navigate,
}: ProjectListProps) {
  const items = useMemo(
    () => members.map((project) => projectDragId(groupKey, project.id)),
    [members, groupKey],
  );
  return (
    <SortableContext items={items} strategy={verticalListSortingStrategy}>
      <ul className="flex flex-col gap-0.5">
        {members.map((project) => (
          <SortableProjectRow
            key={project.id}
            project={project}
            groupKey={groupKey}
            completion={getProjectCompletion(project.id)}
            navigate={navigate}
          />
        ))}
      </ul>
    </SortableContext>
  );
});

function AreaHeaderContent({ area }: { area: Area }) {
  return (
    <>
      <MaskIcon name="folder" className="text-icon-folder size-4 shrink-0" />
      <span className="min-w-0 truncate">{area.title}</span>
    </>
  );
}

const SortableAreaGroup = memo(function SortableAreaGroup({
  area,
  collapsed,
  highlighted,
  navigate,
  onToggle,
  ...list
}: {
  area: Area;
  collapsed: boolean;
  highlighted: boolean;
  onToggle: (areaId: string) => void;
} & Omit<ProjectListProps, "groupKey">) {
  const active = useIsSelected("area", area.id);
  const data: SidebarDragData = { type: "area", id: area.id, containerId: null };
  const {
    setNodeRef,
    attributes,
    listeners,
    transform,
    transition,
    isDragging,
    isOver,
    active: dragged,
  } = useSortable({ id: areaDragId(area.id), data });
  return (
    <li
      ref={setNodeRef}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      className={cn("relative", isDragging && "z-10 opacity-50")}
    >
      <div
        data-slot="sidebar-area"
        data-area-id={area.id}
        data-active={active}
        className={cn(
          rowClasses(active),
          "cursor-grab",
          (highlighted || (isOver && dragged !== null && !isDragging)) &&
            "ring-primary/60 ring-2 ring-inset",
        )}
        {...attributes}
        {...listeners}
        onClick={() => navigate({ type: "area", id: area.id })}
        onContextMenu={entityContextMenuHandler("area", area)}
      >
        <AreaHeaderContent area={area} />
        <Chevron
          open={!collapsed}
          onToggle={() => onToggle(area.id)}
          label={collapsed ? "Expand area" : "Collapse area"}
        />
      </div>
      {!collapsed && <ProjectList groupKey={area.id} navigate={navigate} {...list} />}
    </li>
  );
});

function OrphanDropZone() {
  const { setNodeRef, isOver } = useDroppable({ id: ORPHAN_DROP_ID });
  return (
    <div
      ref={setNodeRef}
      data-slot="sidebar-orphan-drop"
      className={cn(
        "text-muted-foreground ml-7 flex h-8 items-center justify-center rounded-md border border-dashed text-xs",
        isOver && "border-primary text-primary bg-primary/10",
      )}
    >
      {isOver ? "Drop to add" : "Drop here"}
    </div>
  );
}

function NavEntry({
  id,
  text,
  icon: Icon,
  iconClass,
  navigate,
}: (typeof NAV_ENTRIES)[number] & { navigate: (selection: Selection) => void }) {
  const active = useIsSelected("nav", id);
  return (
    <li>
      <button
        type="button"
        data-slot="sidebar-nav"
        data-active={active}
        className={rowClasses(active)}
        onClick={() => navigate({ type: "nav", id })}
      >
        <Icon className={cn("size-4 shrink-0", iconClass)} aria-hidden="true" />
        <span className="truncate">{text}</span>
      </button>
    </li>
  );
}

function NoAreaEntry({
  highlighted,
  open,
  onToggle,
  navigate,
}: {
  highlighted: boolean;
  open: boolean;
  onToggle: () => void;
  navigate: (selection: Selection) => void;
}) {
  const active = useIsSelected("no-area");
  return (
    <div
      className={cn(
        rowClasses(active),
        "p-0 pr-2",
        highlighted && "ring-primary/60 ring-2 ring-inset",
      )}
    >
      <button
        type="button"
        data-slot="sidebar-no-area"
        data-active={active}
        className="flex h-full min-w-0 flex-1 cursor-pointer items-center gap-2 px-2 text-left"
        onClick={() => navigate({ type: "no-area" })}
      >
        <MaskIcon name="folder" className="text-icon-folder-none size-4 shrink-0" />
        <span className="truncate">No Area</span>
      </button>
      <Chevron
        open={open}
        onToggle={onToggle}
        label={open ? "Collapse No Area" : "Expand No Area"}
      />
    </div>
  );
}

/**
 * The left pane: the fixed views, the active areas with their projects, and "No Area". Areas
 * and projects reorder by drag; a project dropped into another group is filed under that area.
 */
export function Sidebar() {
  const areas = useAreas().data ?? NO_AREAS;
  const projects = useProjects().data ?? NO_PROJECTS;
  // The completions follow a change of the tasks in a render of their own, after the views':
  // the tasks' arrival at start-up then shows the view's rows without waiting for every row here.
  const lookups = useDeferredValue(useEntityLookups());
  // The areas and projects wait for the tasks, and then for a render of their own after the
  // view's: at start-up the page's one thread renders them while the tasks' parts arrive, which
  // the view's first rows wait for, and their completion rings are made of the tasks anyway.
  const listHeld = useDeferredValue(useTasks().isPending);
  return (
    <SidebarContent
      areas={listHeld ? NO_AREAS : areas}
      projects={listHeld ? NO_PROJECTS : projects}
      lookups={lookups}
      listHeld={listHeld}
    />
  );
}

const NO_AREAS: Area[] = [];
const NO_PROJECTS: Project[] = [];

// Rows (area headers and projects) the sidebar renders at once, then how many more after each
// paint: a vault of a thousand projects paints its first rows at once. At once means as many as
// the screen is tall, so that a window made as tall as it can be shows no gap: each row
// (draggable, with its icons) costs the first screen's render a millisecond or two.
const ROW_HEIGHT = 32;
const MORE_ROWS = 160;
const firstRows = () =>
  Math.ceil(Math.max(window.innerHeight, window.screen?.availHeight ?? 0) / ROW_HEIGHT) + 2;

const groupOf = (order: SidebarOrder, collapsed: ReadonlySet<string>, areaId: string) =>
  collapsed.has(areaId) ? NO_PROJECTS : order.getOrderedProjects(areaId);

/** The rows the sidebar shows once every row is revealed: area headers and open groups' projects. */
function sidebarRowCount(
  order: SidebarOrder,
  collapsed: ReadonlySet<string>,
  orphansOpen: boolean,
) {
  let count = orphansOpen ? order.getOrderedProjects(ORPHAN_GROUP).length : 0;
  for (const area of order.orderedAreas) count += 1 + groupOf(order, collapsed, area.id).length;
  return count;
}

/** The first `count` rows in display order: each area's header and projects, then No Area's. */
function revealRows(order: SidebarOrder, collapsed: ReadonlySet<string>, count: number) {
  let left = count;
  const take = (all: Project[]) => {
    const members = left >= all.length ? all : all.slice(0, left);
    left -= members.length;
    return members;
  };
  const groups: { area: Area; members: Project[] }[] = [];
  for (const area of order.orderedAreas) {
    if (left <= 0) break;
    left -= 1;
    groups.push({ area, members: take(groupOf(order, collapsed, area.id)) });
  }
  const orphans = take(order.getOrderedProjects(ORPHAN_GROUP));
  return { groups, areaIds: groups.map(({ area }) => areaDragId(area.id)), orphans };
}

// The sidebar scrolls while the pointer is over it or the keyboard is in it, and holds its place
// otherwise. A region that can be scrolled fades its overlay scrollbar out two seconds after the
// pointer leaves, in the same frames as the region the pointer went to (the view's list), and
// without compositing each of those frames repaints the whole span between the two scrollbars.
// Where the pointer cannot hover, it always scrolls.
const NAV_SCROLL =
  "overflow-y-auto [@media(hover:hover)]:[&:not(:hover):not(:has(:focus-visible))]:overflow-y-hidden";

// The drag's settings are made once: a sensor's options made anew at each render make new
// sensors, and with them a new drag context that renders every row of the sidebar again.
const KEYBOARD_DRAG = { coordinateGetter: sortableKeyboardCoordinates };
const VERTICAL_ONLY = [restrictToVerticalAxis];

const SidebarContent = memo(function SidebarContent({
  areas,
  projects,
  lookups,
  listHeld,
}: {
  areas: Area[];
  projects: Project[];
  lookups: EntityLookups;
  /** Shows the fixed views only. */
  listHeld: boolean;
}) {
  const navigate = useNavigationStore((s) => s.navigate);
  const collapsedAreaIds = useUIStore((s) => s.collapsedAreaIds);
  const toggleAreaCollapsed = useUIStore((s) => s.toggleAreaCollapsed);
  const { getProjectCompletion } = lookups;
  const storedAreaOrder = useDisplayOrderStore((s) => s.sidebarAreaOrder);
  const storedProjectOrder = useDisplayOrderStore((s) => s.sidebarProjectOrder);
  const setSidebarAreaOrder = useDisplayOrderStore((s) => s.setSidebarAreaOrder);
  const setSidebarProjectOrder = useDisplayOrderStore((s) => s.setSidebarProjectOrder);
  const setSidebarProjectOrderBatch = useDisplayOrderStore((s) => s.setSidebarProjectOrderBatch);
  const moveProject = useMoveProject();
  const order = useSidebarOrderValue(areas, projects, storedAreaOrder, storedProjectOrder);

  const [orphansOpen, setOrphansOpen] = useState(true);
  const [dragged, setDragged] = useState<SidebarDragData | null>(null);
  const [hoverGroup, setHoverGroup] = useState<string | null>(null);
  const projectsById = useMemo(() => new Map(projects.map((p) => [p.id, p])), [projects]);

  const sensors = useSensors(
    useSensor(PointerSensor, DRAG_ACTIVATION),
    useSensor(KeyboardSensor, KEYBOARD_DRAG),
  );

  const moveProjectToArea = (projectId: string, fromGroup: string, toGroup: string) =>
    void moveProject(projectAreaUpdate(projectId, toGroup, areas), () =>
      setSidebarProjectOrderBatch(
        projectMoveOrders(order.projectOrder, projectId, fromGroup, toGroup),
      ),
    );

  const onDragStart = ({ active }: DragStartEvent) =>
    setDragged(asSidebarDragData(active.data.current));

  const target = (over: DragOverEvent["over"]) =>
    over ? { id: String(over.id), data: over.data.current } : null;

  const onDragOver = ({ active, over }: DragOverEvent) => {
    const step = sidebarDragOver(
      { id: String(active.id), data: active.data.current },
      target(over),
    );
    if (step?.type === "reorder-areas") {
      const next = reorderedIds(order.areaOrder, step.movedId, step.targetId);
      if (next) setSidebarAreaOrder(next);
    } else if (step?.type === "hover-group") {
      setHoverGroup(step.groupKey);
    }
  };

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    setDragged(null);
    setHoverGroup(null);
    const drop = sidebarDrop({ id: String(active.id), data: active.data.current }, target(over));
    if (drop?.type === "move-project") {
      moveProjectToArea(drop.projectId, drop.fromGroup, drop.toGroup);
    } else if (drop?.type === "reorder-projects") {
      const next = reorderedIds(
        order.projectOrder[drop.groupKey] ?? [],
        drop.movedId,
        drop.targetId,
      );
      if (next) setSidebarProjectOrder(drop.groupKey, next);
    }
  };

  const onDragCancel = () => {
    setDragged(null);
    setHoverGroup(null);
  };

  const orphanProjects = order.getOrderedProjects(ORPHAN_GROUP);
  const [first] = useState(firstRows);
  const revealed = useRevealedCount(
    sidebarRowCount(order, collapsedAreaIds, orphansOpen),
    first,
    MORE_ROWS,
    listHeld,
  );
  const reveal = useMemo(
    () => revealRows(order, collapsedAreaIds, revealed),
    [order, collapsedAreaIds, revealed],
  );
  const draggedArea = dragged?.type === "area" ? areas.find((a) => a.id === dragged.id) : undefined;
  const draggedProject = dragged?.type === "project" ? projectsById.get(dragged.id) : undefined;

  return (
    <nav
      data-slot="sidebar"
      aria-label="Sidebar"
      className={cn(
        "bg-sidebar text-sidebar-foreground flex h-full min-h-0 flex-col p-2",
        NAV_SCROLL,
      )}
    >
      <ul className="flex flex-col gap-0.5">
        {NAV_ENTRIES.map((entry) => (
          <NavEntry key={entry.id} {...entry} navigate={navigate} />
        ))}
      </ul>
      <hr className="border-sidebar-border mx-2 my-2" />
      {!listHeld && (
        <DndContext
          accessibility={dragAccessibility}
          sensors={sensors}
          collisionDetection={closestCenter}
          modifiers={VERTICAL_ONLY}
          onDragStart={onDragStart}
          onDragOver={onDragOver}
          onDragEnd={onDragEnd}
          onDragCancel={onDragCancel}
        >
          <SortableContext items={reveal.areaIds} strategy={verticalListSortingStrategy}>
            <ul className="flex flex-col gap-0.5">
              {reveal.groups.map(({ area, members }) => (
                <SortableAreaGroup
                  key={area.id}
                  area={area}
                  collapsed={collapsedAreaIds.has(area.id)}
                  highlighted={hoverGroup === area.id}
                  navigate={navigate}
                  onToggle={toggleAreaCollapsed}
                  members={members}
                  getProjectCompletion={getProjectCompletion}
                />
              ))}
            </ul>
          </SortableContext>
          <div className="mt-0.5 flex flex-col gap-0.5">
            <NoAreaEntry
              highlighted={hoverGroup === ORPHAN_GROUP}
              open={orphansOpen}
              onToggle={() => setOrphansOpen((open) => !open)}
              navigate={navigate}
            />
            {orphansOpen &&
              (orphanProjects.length > 0 ? (
                <ProjectList
                  groupKey={ORPHAN_GROUP}
                  members={reveal.orphans}
                  getProjectCompletion={getProjectCompletion}
                  navigate={navigate}
                />
              ) : (
                <OrphanDropZone />
              ))}
          </div>
          <DragOverlay dropAnimation={dropAnimation}>
            {draggedArea ? (
              <div className={cn(rowClasses(false), "bg-sidebar border shadow-md")}>
                <AreaHeaderContent area={draggedArea} />
                <MaskIcon name="chevron-right" className="text-muted-foreground ml-auto size-3.5" />
              </div>
            ) : draggedProject ? (
              <div className={cn(rowClasses(false), "bg-sidebar border pl-7 shadow-md")}>
                <ProjectRowContent
                  project={draggedProject}
                  completion={getProjectCompletion(draggedProject.id)}
                />
              </div>
            ) : null}
          </DragOverlay>
        </DndContext>
      )}
    </nav>
  );
});
