import { useQuery } from "@tanstack/react-query";
import { commands, type Area } from "../../shared/bindings";
import { vaultKeys } from "./keys";
import { listQuery } from "./list-query";

export const areasQuery = () =>
  listQuery<Area>(vaultKeys.areas(), commands.listAreas, "Loading areas");

export function useAreas() {
  return useQuery(areasQuery());
}
