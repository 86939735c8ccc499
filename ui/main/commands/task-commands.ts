import {
  Calendar,
  CircleDot,
  Copy,
  CopyPlus,
  Flag,
  Snowflake,
  Trash2,
  type LucideIcon,
} from "lucide-react";
import { commands, type Task } from "../../shared/bindings";
import { todayValue } from "../../shared/dates/dates";
import { t, type TextKey } from "../../shared/i18n/i18n";
import { TASK_FIELD_SHORTCUTS } from "../../shared/shortcuts/chords";
import type { ShortcutChord } from "../../shared/shortcuts/shortcuts";
import { referenceTitle } from "../data/references";
import { taskUpdate } from "../data/tasks";
import { canRunTaskCommand, getTargetTask } from "./availability";
import { copyText } from "./clipboard";
import type { CommandContext, CommandDefinition } from "./types";

/**
 * The page's own copy of a selection wins over the title: with text selected anywhere in the
 * page, Cmd+C is left to the browser. A right-clicked task is copied whatever is selected.
 */
function nothingSelected(): boolean {
  const selection = document.getSelection();
  return !selection || selection.rangeCount === 0 || selection.isCollapsed;
}

type PickerField = "scheduled" | "due" | "defer" | "status";

function fieldCommand(
  id: string,
  stem: string,
  field: PickerField,
  icon: LucideIcon,
  shortcut: ShortcutChord,
  keywords: string[],
): CommandDefinition {
  return {
    id,
    labelKey: `commands.${stem}.label` as TextKey,
    descriptionKey: `commands.${stem}.description` as TextKey,
    icon,
    group: "tasks",
    shortcut,
    keywords,
    surfaces: { commandPalette: true, contextMenu: ["task"], appMenu: "Edit" },
    isAvailable: canRunTaskCommand,
    execute: (context) => {
      const task = getTargetTask(context);
      if (!task) return;
      if (task.id !== context.selectedTaskId) context.openTask(task.id);
      context.focusField(field);
    },
  };
}

async function setScheduledToday(context: CommandContext, task: Task): Promise<void> {
  const result = await commands.updateTask(taskUpdate(task.id, { scheduled: todayValue() }));
  if (result.status === "error") {
    context.showToast(t("commands.setScheduledToday.error"), "error");
    return;
  }
  context.updateTaskInCache(task.id, result.data);
  context.showToast(t("commands.setScheduledToday.success"), "success");
}

async function copyTitle(context: CommandContext, task: Task): Promise<void> {
  try {
    await copyText(task.title);
  } catch {
    context.showToast(t("commands.copyTaskTitle.error"), "error");
    return;
  }
  context.showToast(t("commands.copyTaskTitle.success"), "success");
}

async function duplicate(context: CommandContext, task: Task): Promise<void> {
  const result = await commands.createTask({
    title: task.title,
    status: task.status,
    projectId: task.project ? referenceTitle(task.project) : null,
    areaId: task.area ? referenceTitle(task.area) : null,
    scheduled: task.scheduled,
    due: task.due,
    deferUntil: task.deferUntil,
  });
  if (result.status === "error") {
    context.showToast(t("commands.duplicateTask.error"), "error");
    return;
  }
  context.addTaskToCache(result.data);
  context.openTask(result.data.id);
  context.showToast(t("commands.duplicateTask.success"), "success");
}

async function remove(context: CommandContext, task: Task): Promise<void> {
  const permanent = context.isPermanentDeleteEnabled();
  const result = await commands.deleteTask(task.id, permanent);
  if (result.status === "error") {
    context.showToast(t("commands.deleteTask.error"), "error");
    return;
  }
  context.deleteTaskFromCache(task.id);
  context.showToast(t("commands.deleteTask.success"), "success");
}

/** Runs `act` on the target task; without one the command does nothing. */
function onTargetTask(act: (context: CommandContext, task: Task) => Promise<void>) {
  return async (context: CommandContext) => {
    const task = getTargetTask(context);
    if (task) await act(context, task);
  };
}

/** The eight commands on one task: the right-clicked one, else the one open in the panel. */
export const taskCommands: CommandDefinition[] = [
  {
    id: "set-scheduled-today",
    labelKey: "commands.setScheduledToday.label",
    descriptionKey: "commands.setScheduledToday.description",
    icon: Calendar,
    group: "tasks",
    shortcut: TASK_FIELD_SHORTCUTS.scheduleToday,
    keywords: ["schedule", "today", "date", "when"],
    surfaces: { commandPalette: true, contextMenu: ["task"], appMenu: "Edit" },
    isAvailable: canRunTaskCommand,
    execute: onTargetTask(setScheduledToday),
  },
  fieldCommand(
    "edit-scheduled-date",
    "editScheduledDate",
    "scheduled",
    Calendar,
    TASK_FIELD_SHORTCUTS.scheduled,
    ["schedule", "date", "when", "edit"],
  ),
  fieldCommand("edit-due-date", "editDueDate", "due", Flag, TASK_FIELD_SHORTCUTS.due, [
    "due",
    "deadline",
    "date",
    "edit",
  ]),
  fieldCommand("edit-defer-date", "editDeferDate", "defer", Snowflake, TASK_FIELD_SHORTCUTS.defer, [
    "defer",
    "delay",
    "snooze",
    "date",
    "edit",
  ]),
  fieldCommand("edit-status", "editStatus", "status", CircleDot, TASK_FIELD_SHORTCUTS.status, [
    "status",
    "state",
    "edit",
  ]),
  {
    id: "copy-task-title",
    labelKey: "commands.copyTaskTitle.label",
    descriptionKey: "commands.copyTaskTitle.description",
    icon: Copy,
    group: "tasks",
    shortcut: "CmdOrCtrl+C",
    keywords: ["copy", "title", "clipboard"],
    surfaces: { commandPalette: true, contextMenu: ["task"], appMenu: "Edit" },
    isAvailable: (context) =>
      canRunTaskCommand(context) &&
      (context.getContextMenuTarget()?.type === "task" || nothingSelected()),
    execute: onTargetTask(copyTitle),
  },
  {
    id: "duplicate-task",
    labelKey: "commands.duplicateTask.label",
    descriptionKey: "commands.duplicateTask.description",
    icon: CopyPlus,
    group: "tasks",
    shortcut: "CmdOrCtrl+'",
    keywords: ["duplicate", "copy", "clone"],
    surfaces: { commandPalette: true, contextMenu: ["task"], appMenu: "Edit" },
    supportsMultiSelect: true,
    isAvailable: canRunTaskCommand,
    execute: onTargetTask(duplicate),
  },
  {
    id: "delete-task",
    labelKey: "commands.deleteTask.label",
    descriptionKey: "commands.deleteTask.description",
    icon: Trash2,
    group: "tasks",
    shortcut: "CmdOrCtrl+Backspace",
    keywords: ["delete", "trash", "remove"],
    surfaces: { commandPalette: true, contextMenu: ["task"], appMenu: "Edit" },
    supportsMultiSelect: true,
    isAvailable: canRunTaskCommand,
    execute: onTargetTask(remove),
  },
];
