import { queryOptions } from "@tanstack/react-query";
import type { Result } from "../../shared/bindings";
import { unwrapOrReport } from "./errors";

const LIST_STALE_TIME = 60_000;

/** A vault list query: fetched through its command, an error answer toasted under `action`. */
export function listQuery<T>(
  key: readonly string[],
  load: () => Promise<Result<T[], unknown>>,
  action: string,
) {
  return queryOptions({
    queryKey: key,
    staleTime: LIST_STALE_TIME,
    queryFn: async (): Promise<T[]> => unwrapOrReport(await load(), action),
  });
}
