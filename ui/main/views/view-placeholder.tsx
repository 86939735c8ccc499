/** A centred muted message in place of a view, with the selection below it when given. */
export function ViewPlaceholder({ message, selection }: { message: string; selection?: unknown }) {
  return (
    <div
      data-slot="view-placeholder"
      className="flex h-full flex-col items-center justify-center gap-2"
    >
      <p className="text-muted-foreground text-sm">{message}</p>
      {selection !== undefined && (
        <pre className="text-muted-foreground text-xs">{JSON.stringify(selection, null, 2)}</pre>
      )}
    </div>
  );
}
