/** The component of each kind of view the router shows; tests hand the router stand-ins. */
import type { ComponentType } from "react";
import { AreaView } from "./area-view";
import { CalendarView } from "./calendar-view";
import { InboxView } from "./inbox-view";
import { NoAreaView } from "./no-area-view";
import { ProjectView } from "./project-view";
import { ThisWeekView } from "./this-week-view";
import { TodayView } from "./today-view";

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
