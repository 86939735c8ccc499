/**
 * Applies a stored custom order: the stored ids still present come first, in stored order, then
 * the other items in the order the view has them. Ids of items that are gone are ignored.
 */
export function applyDisplayOrder<T>(
  items: readonly T[],
  storedOrder: readonly string[] | null | undefined,
  idOf: (item: T) => string,
): T[] {
  if (!storedOrder || storedOrder.length === 0) return [...items];
  const byId = new Map(items.map((item) => [idOf(item), item]));
  const placed = new Set<string>();
  const ordered: T[] = [];
  for (const id of storedOrder) {
    const item = byId.get(id);
    if (item !== undefined && !placed.has(id)) {
      placed.add(id);
      ordered.push(item);
    }
  }
  for (const item of items) if (!placed.has(idOf(item))) ordered.push(item);
  return ordered;
}
