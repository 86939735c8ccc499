import { ViewRouter } from "../views/view-router";

/** The middle pane's content: the view router with the selected view under its header. */
export function ViewPane() {
  return (
    <section data-slot="view-pane" className="flex h-full w-full flex-col">
      <ViewRouter />
    </section>
  );
}
