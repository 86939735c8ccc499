import { CalendarDays, CircleDot, Flag, FolderOpen, Snowflake } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { commands, type Area, type Project, type Task } from "../shared/bindings";
import { cn } from "../shared/cn";
import { DateButton } from "../shared/dates/date-button";
import { todayValue } from "../shared/dates/dates";
import { emit } from "../shared/platform/events";
import { holdSubscription, useEventListener } from "../shared/platform/use-event";
import { getCurrentWindow } from "../shared/platform/window";
import { applyStoredTheme, THEME_CHANGED_EVENT } from "../shared/theme";
import { Button } from "../shared/ui/button";
import { SearchableSelect } from "../shared/widgets/searchable-select";
import { StatusSelect } from "../shared/widgets/status-select";
import {
  areaOptions,
  canSave,
  createOptions,
  EMPTY_FORM,
  errorText,
  EXIT_DELAY_MS,
  FOCUS_DELAY_MS,
  isPlainEnter,
  keyAction,
  projectOptions,
  type FormValues,
  type PopoverId,
} from "./form";

export const TASK_CREATED_EVENT = "task-created";

/** A task that exists already, whose notes could not be written into it. */
interface UnsavedNotes {
  task: Task;
  reason: string;
}

type FieldName = "title" | "body";

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Writes the notes as the task's body; null when done, else why not. */
async function writeNotes(id: string, notes: string): Promise<string | null> {
  try {
    const answer = await commands.updateTask({
      id,
      title: null,
      status: null,
      project: null,
      area: null,
      scheduled: null,
      due: null,
      deferUntil: null,
      body: notes,
    });
    return answer.status === "ok" ? null : errorText(answer.error);
  } catch (error) {
    return errorText(error);
  }
}

/**
 * The capture form. Every showing of the pane starts it afresh; a save creates the task, writes
 * its notes, tells every window and hides the pane. A task that cannot be created keeps the pane
 * open on the form with the reason, so that Save tries again; notes that cannot be written keep
 * it open on the created task, so that Save writes only them.
 */
export function QuickPaneForm() {
  const [form, setForm] = useState<FormValues>(EMPTY_FORM);
  const [popover, setPopover] = useState<PopoverId | null>(null);
  const [projects, setProjects] = useState<Project[]>([]);
  const [areas, setAreas] = useState<Area[]>([]);
  const [exiting, setExiting] = useState(false);
  const [saving, setSaving] = useState(false);
  const [notesClosing, setNotesClosing] = useState(false);
  const [unsaved, setUnsavedState] = useState<UnsavedNotes | null>(null);
  const [createFailure, setCreateFailureState] = useState<string | null>(null);

  // What the asynchronous steps read after their waits: the state as it is then.
  const exitingRef = useRef(false);
  const savingRef = useRef(false);
  const unsavedRef = useRef<UnsavedNotes | null>(null);
  const createFailureRef = useRef<string | null>(null);
  const focusedRef = useRef(false);
  const resetsRef = useRef(0);
  const focusToRestore = useRef<FieldName | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const titleRef = useRef<HTMLTextAreaElement>(null);
  const notesRef = useRef<HTMLTextAreaElement>(null);

  const later = (ms: number, run: () => void) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      run();
    }, ms);
    timers.current.add(timer);
  };
  const focusField = (field: FieldName) =>
    (field === "title" ? titleRef : notesRef).current?.focus();

  const change = (changes: Partial<FormValues>) => setForm((prev) => ({ ...prev, ...changes }));
  const setUnsaved = (value: UnsavedNotes | null) => {
    unsavedRef.current = value;
    setUnsavedState(value);
  };
  const setCreateFailure = (value: string | null) => {
    createFailureRef.current = value;
    setCreateFailureState(value);
  };
  // What the pane holds that a focus loss must not throw away.
  const holding = () => unsavedRef.current !== null || createFailureRef.current !== null;

  const reset = () => {
    resetsRef.current += 1;
    setCreateFailure(null);
    focusToRestore.current = null;
    setForm(EMPTY_FORM);
    setPopover(null);
    setNotesClosing(false);
  };

  const closePopover = () => {
    setPopover(null);
    const field = focusToRestore.current;
    focusToRestore.current = null;
    // After the pop-up has handed the focus back to its trigger.
    if (field) later(FOCUS_DELAY_MS, () => focusField(field));
  };

  /** Escape, Cancel, a focus loss and a finished save; `discard` drops unsaved notes. */
  const dismiss = async (discard = false) => {
    if (discard) {
      setUnsaved(null);
      setCreateFailure(null);
    }
    setPopover(null);
    focusToRestore.current = null;
    exitingRef.current = true;
    setExiting(true);
    await sleep(EXIT_DELAY_MS);
    try {
      await commands.dismissQuickPane();
    } catch {
      // Hidden or not, the form starts afresh.
    }
    // A save that failed while the pane was going away brings it back, with what it holds.
    if (holding()) commands.showQuickPane().catch(() => {});
    else reset();
    exitingRef.current = false;
    setExiting(false);
  };

  const holdUnsavedNotes = (task: Task, reason: string, restore: FormValues | null) => {
    setUnsaved({ task, reason });
    setForm((prev) => ({ ...(restore ?? prev), notesShown: true }));
    setNotesClosing(false);
    if (focusedRef.current) later(FOCUS_DELAY_MS, () => focusField("body"));
    else if (!exitingRef.current) commands.showQuickPane().catch(() => {});
  };

  /** The task was not created: the form stays (as typed when Save was pressed), with why. */
  const holdFailedCreation = (reason: string, restore: FormValues | null) => {
    setCreateFailure(reason);
    if (restore) setForm(restore);
    if (!focusedRef.current && !exitingRef.current) commands.showQuickPane().catch(() => {});
  };

  const beginSaving = () => {
    savingRef.current = true;
    setSaving(true);
  };
  const endSaving = () => {
    savingRef.current = false;
    setSaving(false);
  };

  /** Creates the task from the values as they were when Save was pressed. */
  const saveNew = async (values: FormValues) => {
    if (!canSave(values.title, false)) return;
    beginSaving();
    setCreateFailure(null);
    const resets = resetsRef.current;
    const restore = () => (resetsRef.current === resets ? null : values);
    let done = false;
    try {
      let answer: Awaited<ReturnType<typeof commands.createTask>>;
      try {
        answer = await commands.createTask(createOptions(values, projects, areas));
      } catch (error) {
        holdFailedCreation(errorText(error), restore());
        return;
      }
      if (answer.status === "error") {
        holdFailedCreation(errorText(answer.error), restore());
        return;
      }
      const task = answer.data;
      const notes = values.notes.trim();
      const failure = notes ? await writeNotes(task.id, notes) : null;
      // The task exists either way: every window learns of it now.
      await emit(TASK_CREATED_EVENT, task).catch(() => {});
      if (failure !== null) {
        holdUnsavedNotes(task, failure, restore());
        return;
      }
      done = true;
    } catch {
      // The pane stays open as it is.
    } finally {
      endSaving();
    }
    if (done) void dismiss();
  };

  /** Writes the notes into the task a failed save created; it is never created again. */
  const saveUnsavedNotes = async (held: UnsavedNotes) => {
    beginSaving();
    let done = false;
    try {
      const notes = form.notes.trim();
      const failure = notes ? await writeNotes(held.task.id, notes) : null;
      if (failure !== null) setUnsaved({ ...held, reason: failure });
      else {
        setUnsaved(null);
        done = true;
      }
    } finally {
      endSaving();
    }
    if (done) void dismiss();
  };

  const save = () => {
    if (savingRef.current) return;
    const held = unsavedRef.current;
    if (held) void saveUnsavedNotes(held);
    else void saveNew(form);
  };

  const toggleNotes = () => {
    const shown = !form.notesShown;
    change({ notesShown: shown });
    if (!shown) {
      setNotesClosing(true);
      later(EXIT_DELAY_MS, () => setNotesClosing(false));
    }
    later(FOCUS_DELAY_MS, () => focusField(shown ? "body" : "title"));
  };

  const openByKey = (id: PopoverId) => {
    const active = document.activeElement;
    focusToRestore.current =
      active === titleRef.current ? "title" : active === notesRef.current ? "body" : null;
    setPopover(id);
  };

  const onKey = (event: globalThis.KeyboardEvent) => {
    const action = keyAction(event);
    if (!action) return;
    event.preventDefault();
    if (action.kind === "escape") {
      event.stopPropagation();
      if (popover !== null) closePopover();
      else void dismiss(true);
      return;
    }
    if (action.kind === "save") {
      save();
      return;
    }
    // The created task's other fields are fixed: only its notes can still be saved.
    if (unsavedRef.current) return;
    if (action.kind === "scheduleToday") change({ scheduled: todayValue() });
    else if (action.kind === "open") openByKey(action.popover);
    else toggleNotes();
  };

  const onFocus = async () => {
    focusedRef.current = true;
    applyStoredTheme();
    if (!holding()) reset();
    const [areaAnswer, projectAnswer] = await Promise.allSettled([
      commands.listAreas(),
      commands.listProjects(),
    ]);
    if (areaAnswer.status === "fulfilled" && areaAnswer.value.status === "ok") {
      setAreas(areaAnswer.value.data);
    }
    if (projectAnswer.status === "fulfilled" && projectAnswer.value.status === "ok") {
      setProjects(projectAnswer.value.data);
    }
    later(FOCUS_DELAY_MS, () => focusField(unsavedRef.current ? "body" : "title"));
  };

  const onBlur = () => {
    focusedRef.current = false;
    // A failed save keeps the pane until the user saves again or discards it.
    if (exitingRef.current || holding()) return;
    void dismiss();
  };

  // The window's listeners call whatever this render's handlers are.
  const handlers = useRef({ onKey, onFocus, onBlur });
  useLayoutEffect(() => {
    handlers.current = { onKey, onFocus, onBlur };
  });

  useEffect(() => {
    const key = (event: globalThis.KeyboardEvent) => handlers.current.onKey(event);
    window.addEventListener("keydown", key, true);
    let active = true;
    let heard = false;
    const paneWindow = getCurrentWindow();
    const stopFocus = holdSubscription(async () => {
      const unlisten = await paneWindow.onFocusChanged((event) => {
        heard = true;
        if (event.payload) void handlers.current.onFocus();
        else handlers.current.onBlur();
      });
      // The shortcut can show the pane while the listener is still on its way to the shell:
      // that focus is told to no one, and the pane would stand there without a caret.
      paneWindow.isFocused().then(
        (focused) => {
          if (focused && active && !heard) void handlers.current.onFocus();
        },
        () => {},
      );
      return unlisten;
    });
    const pending = timers.current;
    return () => {
      active = false;
      stopFocus();
      window.removeEventListener("keydown", key, true);
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  useEventListener(THEME_CHANGED_EVENT, () => applyStoredTheme());

  // The title grows with its wrapped text, and shrinks back when the form starts afresh.
  useLayoutEffect(() => {
    const field = titleRef.current;
    if (!field) return;
    field.style.height = "auto";
    field.style.height = `${field.scrollHeight}px`;
  }, [form.title]);

  const onTitleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!isPlainEnter(event)) return;
    event.preventDefault();
    if (form.notesShown) focusField("body");
  };

  const popoverProps = (id: PopoverId) => ({
    open: popover === id,
    onOpenChange: (open: boolean) => {
      if (open) setPopover(id);
      else if (popover === id) closePopover();
    },
  });

  const locked = unsaved !== null;
  const chosenProject = projects.find((project) => project.id === form.project);
  const chosenArea = areas.find((area) => area.id === form.area);
  const notesVisible = form.notesShown || notesClosing;

  return (
    <div className="flex h-screen w-full flex-col items-center px-10 pt-10">
      <div
        data-testid="quick-pane-card"
        className={cn(
          "quick-pane-card bg-background text-foreground flex w-full max-w-[620px] flex-col rounded-2xl",
          "shadow-[0_1px_3px_rgb(0_0_0/0.08),0_8px_24px_rgb(0_0_0/0.12),0_24px_48px_rgb(0_0_0/0.08)]",
          "dark:shadow-[0_1px_3px_rgb(0_0_0/0.4),0_8px_24px_rgb(0_0_0/0.5),0_24px_48px_rgb(0_0_0/0.4)]",
          exiting && "exiting",
        )}
      >
        <div className="flex items-start gap-3 px-4 pt-4 pb-2">
          <span
            aria-hidden="true"
            className="border-muted-foreground/40 mt-1.5 size-[18px] shrink-0 rounded-[5px] border-2"
          />
          <textarea
            ref={titleRef}
            rows={1}
            value={form.title}
            readOnly={locked}
            placeholder="New task..."
            aria-label="Title"
            autoComplete="off"
            autoCorrect="off"
            autoCapitalize="off"
            spellCheck={false}
            className="placeholder:text-muted-foreground/70 w-full resize-none overflow-hidden bg-transparent text-lg leading-7 font-medium outline-none"
            onChange={(event) => change({ title: event.target.value })}
            onKeyDown={onTitleKeyDown}
          />
        </div>
        {notesVisible && (
          <div
            className={cn(
              "border-border mx-4 border-t",
              form.notesShown ? "quick-pane-body-enter" : "quick-pane-body-exit",
            )}
          >
            <textarea
              ref={notesRef}
              value={form.notes}
              placeholder="Notes..."
              aria-label="Notes"
              autoComplete="off"
              autoCorrect="off"
              spellCheck={false}
              className="placeholder:text-muted-foreground/70 min-h-20 w-full resize-none bg-transparent py-2 text-sm outline-none"
              onChange={(event) => change({ notes: event.target.value })}
            />
          </div>
        )}
        {createFailure !== null && (
          <p role="alert" className="text-destructive px-4 pb-2 text-xs">
            The task could not be created ({createFailure}). Save tries again; Cancel discards it.
          </p>
        )}
        {unsaved && (
          <p role="alert" className="text-destructive px-4 pb-2 text-xs">
            The task was created, but its notes could not be saved ({unsaved.reason}). Save tries
            the notes again; Cancel keeps the task without them.
          </p>
        )}
        <div inert={locked} className="flex items-center justify-end gap-1.5 px-4 pt-1 pb-3">
          <StatusSelect
            status={form.status}
            onStatusChange={(status) => change({ status })}
            {...popoverProps("status")}
          />
          <DateButton
            icon={<CalendarDays aria-hidden="true" />}
            value={form.scheduled}
            onChange={(scheduled) => change({ scheduled })}
            tooltip="Scheduled"
            variant="scheduled"
            align="center"
            {...popoverProps("scheduled")}
          />
          <DateButton
            icon={<Flag aria-hidden="true" />}
            value={form.due}
            onChange={(due) => change({ due })}
            tooltip="Due"
            variant="due"
            align="center"
            {...popoverProps("due")}
          />
          <DateButton
            icon={<Snowflake aria-hidden="true" />}
            value={form.deferUntil}
            onChange={(deferUntil) => change({ deferUntil })}
            tooltip="Defer"
            variant="defer"
            align="center"
            {...popoverProps("defer")}
          />
        </div>
        <div className="bg-muted/50 flex items-center justify-between gap-2 rounded-b-2xl px-3 py-2">
          <div inert={locked} className="flex min-w-0 items-center gap-1">
            <SearchableSelect
              value={form.project}
              options={projectOptions(projects, form.project)}
              placeholder="Project"
              displayValue={chosenProject?.title}
              icon={<CircleDot className="text-entity-project size-3.5" aria-hidden="true" />}
              onChange={(project) => change({ project })}
              emptyText="No projects"
              className="w-auto max-w-44 border-0 bg-transparent shadow-none"
              {...popoverProps("project")}
            />
            <SearchableSelect
              value={form.area}
              options={areaOptions(areas, form.area)}
              placeholder="Area"
              displayValue={chosenArea?.title}
              icon={<FolderOpen className="text-entity-area size-3.5" aria-hidden="true" />}
              onChange={(area) => change({ area })}
              emptyText="No areas"
              className="w-auto max-w-44 border-0 bg-transparent shadow-none"
              {...popoverProps("area")}
            />
          </div>
          <div className="flex shrink-0 items-center gap-1.5">
            <Button variant="ghost" size="sm" onClick={() => void dismiss(true)}>
              Cancel
            </Button>
            <Button size="sm" disabled={!canSave(form.title, saving)} onClick={save}>
              Save
            </Button>
          </div>
        </div>
      </div>
    </div>
  );
}
