/**
 * Adds `listener` to the set kept for `key`; answers its remover, which also drops the key's set
 * once it is empty, so that ids no one listens to any more keep nothing alive.
 */
export function addKeyedListener<L>(
  sets: Map<string, Set<L>>,
  key: string,
  listener: L,
): () => void {
  let set = sets.get(key);
  if (!set) sets.set(key, (set = new Set()));
  const own = set;
  own.add(listener);
  return () => {
    own.delete(listener);
    if (own.size === 0 && sets.get(key) === own) sets.delete(key);
  };
}
