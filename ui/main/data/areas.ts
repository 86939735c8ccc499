import { useQuery } from "@tanstack/react-query";
import { commands, type Area, type VaultError } from "../../shared/bindings";
import { takeEarlyAnswer } from "./early-answers";
import { vaultKeys } from "./keys";
import { listQuery } from "./list-query";

export const areasQuery = () =>
  listQuery<Area>(
    vaultKeys.areas(),
    () => takeEarlyAnswer<Area[], VaultError>("list_areas") ?? commands.listAreas(),
    "Loading areas",
  );

export function useAreas() {
  return useQuery(areasQuery());
}
