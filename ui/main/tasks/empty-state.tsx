/** The block a view shows instead of an empty list. */
export function EmptyState({ title, description }: { title: string; description?: string }) {
  return (
    <div
      data-slot="empty-state"
      className="flex flex-col items-center justify-center py-16 text-center"
    >
      <p className="text-muted-foreground text-sm font-medium">{title}</p>
      {description && <p className="text-muted-foreground/70 mt-1 text-xs">{description}</p>}
    </div>
  );
}
