import { useAfterFirstPaint } from "../startup/after-first-paint";
import { ViewRouter } from "../views/view-router";

/**
 * The middle pane's content: the view router with the selected view under its header. The
 * view renders once the frame has painted: the first paint is the window's frame, and the view
 * (which waits for the vault's lists anyway) follows in the next turn.
 */
export function ViewPane() {
  const painted = useAfterFirstPaint();
  return (
    <section data-slot="view-pane" className="flex h-full w-full flex-col">
      {painted && <ViewRouter />}
    </section>
  );
}
