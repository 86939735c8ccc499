import type { Area, Project, Task } from "../shared/bindings";

export function task(id: string, fields: Partial<Task> = {}): Task {
  return {
    id,
    path: `/vault/tasks/${id}.md`,
    title: `Task ${id}`,
    status: "inbox",
    createdAt: "2025-03-01T10:00:00Z",
    updatedAt: "2025-03-01T10:00:00Z",
    completedAt: null,
    due: null,
    scheduled: null,
    deferUntil: null,
    area: null,
    project: null,
    body: "",
    ...fields,
  };
}

export function project(id: string, fields: Partial<Project> = {}): Project {
  return {
    id,
    path: `/vault/projects/${id}.md`,
    title: `Project ${id}`,
    status: null,
    area: null,
    startDate: null,
    endDate: null,
    description: null,
    blockedBy: null,
    body: "",
    ...fields,
  };
}

export function area(id: string, fields: Partial<Area> = {}): Area {
  return {
    id,
    path: `/vault/areas/${id}.md`,
    title: `Area ${id}`,
    status: null,
    areaType: null,
    description: null,
    body: "",
    ...fields,
  };
}
