/**
 * The component of each kind of view the router shows. A view not yet built shows a placeholder
 * naming it; each is replaced here by the view itself.
 */
import type { ComponentType } from "react";
import { AreaView } from "./area-view";
import { CalendarView } from "./calendar-view";
import { InboxView } from "./inbox-view";
import { NoAreaView } from "./no-area-view";
import { ProjectView } from "./project-view";
import { TodayView } from "./today-view";
import { ViewPlaceholder } from "./view-placeholder";

export interface ViewComponents {
  today: ComponentType;
  thisWeek: ComponentType;
  inbox: ComponentType;
  calendar: ComponentType;
  area: ComponentType<{ areaId: string }>;
  project: ComponentType<{ projectId: string }>;
  noArea: ComponentType;
}

const notBuilt = (name: string) =>
  function NotBuiltView() {
    return <ViewPlaceholder message={`${name} view`} />;
  };

export const viewComponents: ViewComponents = {
  today: TodayView,
  thisWeek: notBuilt("This Week"),
  inbox: InboxView,
  calendar: CalendarView,
  area: AreaView,
  project: ProjectView,
  noArea: NoAreaView,
};
