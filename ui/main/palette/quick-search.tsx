import { defaultFilter } from "cmdk";
import { Calendar, Flag, Snowflake, type LucideIcon } from "lucide-react";
import { Fragment, useCallback, useMemo, useState, type ReactNode } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import type { Area, Project, Task } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { formatRelativeDate, isPastDate } from "../../shared/dates/dates";
import { isFinishedStatus, taskStatusConfig } from "../../shared/status/status-config";
import {
  Command,
  CommandEmpty,
  CommandInput,
  CommandItem,
  CommandList,
} from "../../shared/ui/command";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../shared/ui/dialog";
import { useCachedVaultData } from "../data/lookups";
import { referenceName, taskHomeView } from "../data/references";
import { withBodies } from "../data/task-bodies";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { useUIStore } from "../stores/ui-store";
import { useOverlayFlag } from "./overlay-flag";
import { recentTasks } from "./recent-tasks";

/**
 * Rows carry the task's id as their value, so that two tasks of the same title are two rows;
 * the match is scored on the title alone (given as the row's keyword).
 */
export function matchTitle(_value: string, search: string, keywords?: string[]): number {
  return defaultFilter(keywords?.join(" ") ?? "", search);
}

/** The project's name, else the area's, as the row's second line shows it. */
export function taskPlaceName(
  task: Task,
  projects: readonly Project[],
  areas: readonly Area[],
): string | null {
  return referenceName(task.project, projects) ?? referenceName(task.area, areas);
}

function TaskMeta({ task, place }: { task: Task; place: string | null }) {
  const status = taskStatusConfig[task.status];
  const overdue = task.due !== null && isPastDate(task.due) && !isFinishedStatus(task.status);
  const parts: { key: string; node: ReactNode }[] = [];
  if (status) {
    parts.push({
      key: "status",
      node: (
        <span className={cn("rounded px-1.5 text-2xs font-medium", status.color)}>
          {status.label}
        </span>
      ),
    });
  }
  if (place) parts.push({ key: "place", node: <span className="truncate">{place}</span> });
  const date = (key: string, Icon: LucideIcon, text: string, colour?: string) =>
    parts.push({
      key,
      node: (
        <span className={cn("inline-flex items-center gap-1", colour)}>
          <Icon className="size-3" aria-hidden="true" />
          {formatRelativeDate(text)}
        </span>
      ),
    });
  if (task.scheduled) date("scheduled", Calendar, task.scheduled);
  if (task.due) date("due", Flag, task.due, overdue ? "text-date-overdue" : "text-date-due");
  if (task.deferUntil) date("defer", Snowflake, task.deferUntil, "text-status-icebox");
  return (
    <div className="text-muted-foreground flex min-w-0 items-center gap-1.5 text-xs">
      {parts.map((part, index) => (
        <Fragment key={part.key}>
          {index > 0 && <span aria-hidden="true">·</span>}
          {part.node}
        </Fragment>
      ))}
    </div>
  );
}

/**
 * Finds one of the 50 most recently changed tasks by its title, goes to the view it lives in
 * and opens it. It reads what the cache holds and never calls the native side.
 */
export function QuickSearch() {
  const { t } = useTranslation();
  const [query, setQuery] = useState("");
  const clearQuery = useCallback(() => setQuery(""), []);
  const { open } = useOverlayFlag((state) => state.quickSearchOpen, clearQuery);
  const setOpen = useUIStore((state) => state.setQuickSearchOpen);
  const { tasks, projects, areas } = useCachedVaultData();
  const client = useQueryClient();
  // A note typed in leaves the list as it was: its update time is read as each opening finds it.
  const recent = useMemo(
    () => (open ? recentTasks(withBodies(client, tasks)) : []),
    [client, tasks, open],
  );
  const searching = query.trim() !== "";

  const pick = (id: string) => {
    const task = recent.find((candidate) => candidate.id === id);
    if (!task) return;
    useNavigationStore.getState().navigate(taskHomeView(task, projects, areas));
    useTaskDetailStore.getState().openTask(task.id);
    setOpen(false);
  };

  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent
        showCloseButton={false}
        // Anchored near the top, so that the field stays put while the list grows and shrinks.
        className="top-[15%] translate-y-0 gap-0 overflow-hidden p-0"
      >
        <DialogTitle className="sr-only">{t("quickSearch.title")}</DialogTitle>
        <DialogDescription className="sr-only">{t("quickSearch.description")}</DialogDescription>
        <Command filter={matchTitle} className="bg-background">
          <CommandInput
            placeholder={t("quickSearch.placeholder")}
            value={query}
            onValueChange={setQuery}
          />
          {searching && (
            <CommandList className="max-h-[400px]">
              <CommandEmpty>{t("quickSearch.noResults")}</CommandEmpty>
              {recent.map((task) => (
                <CommandItem
                  key={task.id}
                  value={task.id}
                  keywords={[task.title]}
                  onSelect={() => pick(task.id)}
                  className="flex-col items-start gap-0.5"
                >
                  <span className="w-full truncate font-medium">{task.title}</span>
                  <TaskMeta task={task} place={taskPlaceName(task, projects, areas)} />
                </CommandItem>
              ))}
            </CommandList>
          )}
        </Command>
      </DialogContent>
    </Dialog>
  );
}
