import { Sidebar } from "./sidebar";

/** The left pane's content: the sidebar of views, areas and projects. */
export function SidebarPane() {
  return (
    <aside data-slot="sidebar-pane" className="bg-sidebar h-full w-full">
      <Sidebar />
    </aside>
  );
}
