/** What the task detail pane shows while no listed task is open in it. */
export function NoOpenTask() {
  return (
    <div className="text-muted-foreground flex h-full items-center justify-center p-6 text-center text-sm">
      Select a task to view details
    </div>
  );
}
