/**
 * The right pane's content: the task detail panel takes this place. Until it exists the pane
 * stays empty.
 */
export function DetailPane() {
  return <aside data-slot="detail-pane" className="bg-background h-full w-full" />;
}
