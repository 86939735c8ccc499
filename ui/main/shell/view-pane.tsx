import { useCachedVaultData } from "../data/lookups";
import { useNavigationStore, type NavView, type Selection } from "../stores/navigation-store";

const NAV_TITLES: Record<NavView, string> = {
  today: "Today",
  "this-week": "This Week",
  inbox: "Inbox",
  calendar: "Calendar",
};

function selectionTitle(
  selection: Selection,
  areas: readonly { id: string; title: string }[],
  projects: readonly { id: string; title: string }[],
): string {
  switch (selection.type) {
    case "nav":
      return NAV_TITLES[selection.id];
    case "no-area":
      return "No Area";
    case "area":
      return areas.find((area) => area.id === selection.id)?.title ?? "";
    case "project":
      return projects.find((project) => project.id === selection.id)?.title ?? "";
  }
}

/**
 * The middle pane's content: the view router with the selected view takes this place. Until it
 * exists the pane names the selected view.
 */
export function ViewPane() {
  const selection = useNavigationStore((state) => state.selection);
  const { areas, projects } = useCachedVaultData();
  return (
    <section data-slot="view-pane" className="flex h-full w-full flex-col">
      <h2 className="px-6 pt-4 text-xl font-semibold">
        {selectionTitle(selection, areas, projects)}
      </h2>
    </section>
  );
}
