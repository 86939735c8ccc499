import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { commands, type Project, type ProjectUpdate, type VaultError } from "../../shared/bindings";
import { replaceProjectInCache } from "./cache";
import { takeEarlyAnswer } from "./early-answers";
import { vaultKeys } from "./keys";
import { listQuery } from "./list-query";
import { applyClearable, createUpdateLines, keep } from "./optimistic";

export const projectsQuery = () =>
  listQuery<Project>(
    vaultKeys.projects(),
    () => takeEarlyAnswer<Project[], VaultError>("list_projects") ?? commands.listProjects(),
    "Loading projects",
  );

export function useProjects() {
  return useQuery(projectsQuery());
}

/** A `ProjectUpdate` that changes the given fields and keeps every other (all seven keys sent). */
export function projectUpdate(
  id: string,
  changes: Omit<Partial<ProjectUpdate>, "id">,
): ProjectUpdate {
  return {
    id,
    title: null,
    status: null,
    area: null,
    description: null,
    startDate: null,
    endDate: null,
    body: null,
    ...changes,
  };
}

export function applyProjectUpdate(project: Project, update: ProjectUpdate): Project {
  return {
    ...project,
    title: keep(project.title, update.title),
    status: keep(project.status, update.status),
    area: applyClearable(project.area, update.area),
    description: applyClearable(project.description, update.description),
    startDate: applyClearable(project.startDate, update.startDate),
    endDate: applyClearable(project.endDate, update.endDate),
    body: keep(project.body, update.body),
  };
}

const projectUpdates = createUpdateLines<Project, ProjectUpdate>({
  target: (id) => ({ listKey: vaultKeys.projects(), entryKey: vaultKeys.project(id) }),
  apply: applyProjectUpdate,
  write: replaceProjectInCache,
});

/** Project updates, shown in every cached place at once and undone there if the vault refuses. */
export function useUpdateProject() {
  const client = useQueryClient();
  return useMutation(projectUpdates.mutation(client, commands.updateProject, "Updating project"));
}

/** Sends a project update; resolves with whether the vault took it (see `useSendTaskUpdate`). */
export function useSendProjectUpdate(): (update: ProjectUpdate) => Promise<boolean> {
  const { mutateAsync } = useUpdateProject();
  return useCallback(
    (update: ProjectUpdate) =>
      mutateAsync(update).then(
        () => true,
        () => false,
      ),
    [mutateAsync],
  );
}
