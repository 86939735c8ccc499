import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { commands, type Project, type ProjectUpdate } from "../../shared/bindings";
import { replaceProjectInCache } from "./cache";
import { unwrapOrReport } from "./errors";
import { vaultKeys } from "./keys";
import { listQuery } from "./list-query";
import { applyClearable, createUpdateLines, keep } from "./optimistic";

export const projectsQuery = () =>
  listQuery<Project>(vaultKeys.projects(), commands.listProjects, "Loading projects");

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

export function useUpdateProject() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: async (update: ProjectUpdate) => {
      await projectUpdates.turn(client, update);
      return unwrapOrReport(await commands.updateProject(update), "Updating project");
    },
    onMutate: (update) => {
      return projectUpdates.begin(client, update);
    },
    onSuccess: (project, update) => {
      projectUpdates.confirm(client, update, project);
    },
    onError: (_error, update) => projectUpdates.fail(client, update),
  });
}
