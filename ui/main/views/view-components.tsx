/** The component of each kind of view the router shows; tests hand the router stand-ins. */
import type { ComponentType } from "react";
import { lazyPart } from "../../shared/lazy-part";
import { TodayView } from "./today-view";

// Today is the first screen; the others load on first use or once the first rows are shown.
const AreaView = lazyPart(() => import("./area-view").then((m) => m.AreaView));
const InboxView = lazyPart(() => import("./inbox-view").then((m) => m.InboxView));
const CalendarView = lazyPart(() => import("./calendar-view").then((m) => m.CalendarView));
const NoAreaView = lazyPart(() => import("./no-area-view").then((m) => m.NoAreaView));
const ProjectView = lazyPart(() => import("./project-view").then((m) => m.ProjectView));
const ThisWeekView = lazyPart(() => import("./this-week-view").then((m) => m.ThisWeekView));

export interface ViewComponents {
  today: ComponentType;
  thisWeek: ComponentType;
  inbox: ComponentType;
  calendar: ComponentType;
  area: ComponentType<{ areaId: string }>;
  project: ComponentType<{ projectId: string }>;
  noArea: ComponentType;
}

export const viewComponents: ViewComponents = {
  today: TodayView,
  thisWeek: ThisWeekView,
  inbox: InboxView,
  calendar: CalendarView,
  area: AreaView,
  project: ProjectView,
  noArea: NoAreaView,
};
