/**
 * The left pane's content: the sidebar of views, areas and projects takes this place. Until it
 * exists the pane shows the sidebar's surface only.
 */
export function SidebarPane() {
  return <aside data-slot="sidebar-pane" className="bg-sidebar h-full w-full" />;
}
