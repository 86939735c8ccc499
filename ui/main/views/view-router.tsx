import { Fragment, useEffect, useRef, type MouseEvent, type ReactNode } from "react";
import { lazyPart } from "../../shared/lazy-part";
import { openAreaContextMenu, openProjectContextMenu } from "../commands/context-menu";
import { useVaultData } from "../data/lookups";
import { projectUpdate, useUpdateProject } from "../data/projects";
import { useTasks } from "../data/tasks";
import { useNavigationStore, type Selection } from "../stores/navigation-store";
import { useTaskCreationStore } from "../stores/task-creation-store";
import { useViewMode, type ViewModeKey } from "../stores/view-mode-store";
import { useRegionSize, ViewRegionProvider } from "../tasks/view-region";
import { isProjectOfArea } from "../shell/sidebar-order";
import { ModeToggle } from "./mode-toggle";
import { countProjectStatuses, ProjectStatusCounts } from "./project-status-counts";
import { viewComponents, type ViewComponents } from "./view-components";
import { ViewHeader } from "./view-header";
import { ViewPlaceholder } from "./view-placeholder";

// Its status menu is not needed for the first screen.
export const ProjectStatusBadge = lazyPart(() =>
  import("./project-status-badge").then((m) => m.ProjectStatusBadge),
);

interface RoutedView {
  title: string;
  view: ReactNode;
  modeKey: ViewModeKey | null;
  middle: ReactNode;
  onContextMenu?: (event: MouseEvent<HTMLElement>) => void;
}

const NAV_TITLES = {
  today: "Today",
  "this-week": "This Week",
  inbox: "Inbox",
  calendar: "Calendar",
};

function HeaderModeToggle({ modeKey }: { modeKey: ViewModeKey }) {
  const { viewMode, setViewMode, availableModes } = useViewMode(modeKey);
  return <ModeToggle mode={viewMode} onModeChange={setViewMode} modes={availableModes} />;
}

/** What the router shows for a selection; unknown selections get a placeholder. */
function useRoutedView(selection: Selection | null, views: ViewComponents): RoutedView {
  const { areas, projects } = useVaultData();
  const { mutate: updateProject } = useUpdateProject();
  const none = { modeKey: null, middle: null };
  if (selection === null)
    return {
      ...none,
      title: "Select a view",
      view: <ViewPlaceholder message="Select a view from the sidebar" />,
    };
  switch (selection.type) {
    case "nav": {
      const View = {
        today: views.today,
        "this-week": views.thisWeek,
        inbox: views.inbox,
        calendar: views.calendar,
      }[selection.id];
      if (!View) break;
      return {
        ...none,
        title: NAV_TITLES[selection.id],
        view: <View />,
        modeKey: selection.id === "this-week" ? "this-week" : null,
      };
    }
    case "area": {
      const area = areas.find((a) => a.id === selection.id);
      const AreaView = views.area;
      return {
        title: area?.title ?? "Area",
        view: <AreaView areaId={selection.id} />,
        modeKey: "area",
        middle: area ? (
          <ProjectStatusCounts
            className="hidden @[32rem]/header:flex"
            counts={countProjectStatuses(projects.filter((p) => isProjectOfArea(p, area)))}
          />
        ) : null,
        onContextMenu: area ? () => void openAreaContextMenu(area).catch(() => {}) : undefined,
      };
    }
    case "project": {
      const project = projects.find((p) => p.id === selection.id);
      const ProjectView = views.project;
      return {
        title: project?.title ?? "Project",
        view: <ProjectView projectId={selection.id} />,
        modeKey: "project",
        middle: project ? (
          <ProjectStatusBadge
            status={project.status ?? "in-progress"}
            onStatusChange={(status) => updateProject(projectUpdate(project.id, { status }))}
          />
        ) : null,
        onContextMenu: project
          ? () => void openProjectContextMenu(project).catch(() => {})
          : undefined,
      };
    }
    case "no-area": {
      const NoAreaView = views.noArea;
      return { title: "No Area", view: <NoAreaView />, modeKey: "area", middle: null };
    }
  }
  return {
    ...none,
    title: "Unknown",
    view: <ViewPlaceholder message="Unknown view" selection={selection} />,
  };
}

/** The middle pane: the header of the selected view above the view in a scrolling region. */
export function ViewRouter({ views = viewComponents }: { views?: ViewComponents }) {
  const selection = useNavigationStore((s) => s.selection);
  const routed = useRoutedView(selection, views);
  // Every view shows tasks: until their list's first answer is in, a view would render, lay out
  // and paint its empty state (the window's longest wait), and then all of it again with the rows.
  const tasksPending = useTasks().isPending;
  // A passive effect, so that it runs after the shown view's own (which register its creating
  // action): "Create Task" pressed meanwhile waits for it.
  const setViewPending = useTaskCreationStore((s) => s.setViewPending);
  useEffect(() => setViewPending(tasksPending), [tasksPending, setViewPending]);
  useEffect(() => () => setViewPending(false), [setViewPending]);
  const body = useRef<HTMLDivElement>(null);
  const bodySize = useRegionSize(body);
  return (
    <div data-slot="view-router" className="bg-background flex h-full min-h-0 flex-col">
      <ViewHeader
        title={routed.title}
        actions={routed.modeKey ? <HeaderModeToggle modeKey={routed.modeKey} /> : undefined}
        onContextMenu={routed.onContextMenu}
      >
        {routed.middle}
      </ViewHeader>
      <div ref={body} data-slot="view-body" className="min-h-0 flex-1 overflow-y-auto p-4">
        <ViewRegionProvider value={bodySize}>
          {/* A view of another selection starts afresh. */}
          {!tasksPending && (
            <Fragment key={selection ? JSON.stringify(selection) : "none"}>{routed.view}</Fragment>
          )}
        </ViewRegionProvider>
      </div>
    </div>
  );
}
