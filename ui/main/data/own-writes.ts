/**
 * The own-mutation clock: the time of the page's last own vault change. The vault sync uses it to
 * tell the watcher's echo of the page's own writes from changes made by others.
 */
const OWN_MUTATION_WINDOW_MS = 500;

let lastOwnMutation = 0;

export function markOwnMutation(): void {
  lastOwnMutation = Date.now();
}

export function isWithinOwnMutationWindow(): boolean {
  return Date.now() - lastOwnMutation < OWN_MUTATION_WINDOW_MS;
}
