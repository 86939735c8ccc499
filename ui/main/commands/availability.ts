import type { Task } from "../../shared/bindings";
import type { CommandContext, TargetEntity } from "./types";

/** Inputs, text areas, selects and any element whose content is editable. */
export function isEditableElement(element: Element | null): boolean {
  if (!element) return false;
  if (
    element instanceof HTMLInputElement ||
    element instanceof HTMLTextAreaElement ||
    element instanceof HTMLSelectElement
  ) {
    return true;
  }
  return element instanceof HTMLElement && element.isContentEditable;
}

/** Whether the element that has the focus in the page now is an editable element. */
export function isEditing(): boolean {
  return isEditableElement(document.activeElement);
}

// The focus the rules see: the page's, unless the context names the element focused before a
// surface took the focus itself.
function isEditingIn(context: CommandContext): boolean {
  if (!context.focusedElement) return isEditing();
  return isEditableElement(context.focusedElement());
}

/**
 * A command on one task: always for a right-clicked task; otherwise only while a task is open
 * and the user is not typing somewhere.
 */
export function canRunTaskCommand(context: CommandContext): boolean {
  if (context.getContextMenuTarget()?.type === "task") return true;
  if (context.selectedTaskId === null) return false;
  return !isEditingIn(context);
}

/** A command on one file: for any right-clicked entity, otherwise as a task command. */
export function canRunFileCommand(context: CommandContext): boolean {
  if (context.getContextMenuTarget() !== null) return true;
  if (context.selectedTaskId === null) return false;
  return !isEditingIn(context);
}

/** The right-clicked task, else the task open in the detail panel (null when neither). */
export function getTargetTask(context: CommandContext): Task | null {
  const target = context.getContextMenuTarget();
  if (target?.type === "task") return target.entity;
  return context.getSelectedTask();
}

/** The right-clicked entity, else the open task, as the file commands need it. */
export function getTargetEntity(context: CommandContext): TargetEntity | null {
  const target = context.getContextMenuTarget();
  if (target) {
    const { id, path, title } = target.entity;
    return { id, path, title, type: target.type };
  }
  const task = context.getSelectedTask();
  if (!task) return null;
  return { id: task.id, path: task.path, title: task.title, type: "task" };
}
