/**
 * The right-hand pane: every field of the task open in the `task-detail-store`, each change sent
 * as one task update, at once (a change of the note once its keystroke has painted). The panel
 * keeps no copy of the task beyond the title being typed and the body the editor was last given;
 * it answers the store's focus requests and opens the task's context menu on a right-click.
 */
import { useIsMutating, useQueryClient } from "@tanstack/react-query";
import { CalendarIcon, CircleDot, Flag, FolderOpen, Snowflake } from "lucide-react";
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
  type RefObject,
} from "react";
import type { Task, TaskUpdate } from "../../shared/bindings";
import type { MarkdownEditorHandle } from "../../editor/markdown-editor";
import { DateButton } from "../../shared/dates/date-button";
import { formatShortDate } from "../../shared/dates/dates";
import { AfterPaintQueue } from "../../shared/after-paint";
import { bodyBase } from "../../shared/note-body";
import { isFinishedStatus, toggledStatus } from "../../shared/status/status-config";
import { SearchableSelect } from "../../shared/widgets/searchable-select";
import { StatusSelect } from "../../shared/widgets/status-select";
import { getCommandContext } from "../commands/context";
import { openTaskContextMenu } from "../commands/context-menu";
import { onBodyRefused } from "../data/body-refusals";
import { useEntityLookups, useVaultData } from "../data/lookups";
import { taskUpdate, useTask, useTaskRow, useUpdateTask, useUpdateTaskBody } from "../data/tasks";
import { useTaskDetailStore, type FocusField } from "../stores/task-detail-store";
import { NoOpenTask } from "./no-open-task";
import { findReferenced, fileName, referenceOptions } from "./detail-fields";
import { MarkdownEditorLoader } from "./editor-loader";
import { TaskCheckbox } from "./task-checkbox";

type OpenField = Exclude<FocusField, "title">;

export function TaskDetailPanel() {
  const openTaskId = useTaskDetailStore((state) => state.openTaskId);
  const pendingFocusField = useTaskDetailStore((state) => state.pendingFocusField);
  const clearPendingFocus = useTaskDetailStore((state) => state.clearPendingFocus);
  // The fields follow the cache; typing in the note changes only the body and the update time,
  // which the editor and the footer follow themselves, so the fields do not render again.
  const task = useTaskRow(openTaskId);
  const [openField, setOpenField] = useState<OpenField | null>(null);
  const titleRef = useRef<HTMLTextAreaElement>(null);

  // A focus request opens its pop-up editor at once and is cleared once the panel has shown it.
  if (task && pendingFocusField !== null && pendingFocusField !== "title") {
    if (openField !== pendingFocusField) setOpenField(pendingFocusField);
  }
  useEffect(() => {
    if (pendingFocusField === null) return;
    const title = titleRef.current;
    if (pendingFocusField === "title" && title) {
      title.focus();
      title.select();
    }
    clearPendingFocus();
  }, [pendingFocusField, clearPendingFocus]);

  if (!task) return <NoOpenTask />;
  return (
    <TaskDetails
      task={task}
      openField={openField}
      setOpenField={setOpenField}
      titleRef={titleRef}
    />
  );
}

// A right-click on these keeps the web view's own menu (text editing and the like).
const OWN_MENU_TARGETS = 'button, input, textarea, select, [role="combobox"], [role="listbox"]';

interface TaskDetailsProps {
  task: Task;
  openField: OpenField | null;
  setOpenField: (update: (current: OpenField | null) => OpenField | null) => void;
  titleRef: RefObject<HTMLTextAreaElement | null>;
}

function TaskDetails({ task, openField, setOpenField, titleRef }: TaskDetailsProps) {
  const { projects, areas } = useVaultData();
  const lookups = useEntityLookups();
  const { mutate: update } = useUpdateTask();
  const send = (changes: Omit<Partial<TaskUpdate>, "id">) => update(taskUpdate(task.id, changes));

  const project = findReferenced(projects, task.project);
  const area = findReferenced(areas, task.area);
  const projectOptions = referenceOptions(lookups.getActiveProjects(), project);
  const areaOptions = referenceOptions(lookups.getActiveAreas(), area);

  // One pop-up editor open at a time; a closing one clears the field only while it is the open one.
  const fieldState = (field: OpenField) => ({
    open: openField === field,
    onOpenChange: (open: boolean) =>
      setOpenField((current) => (open ? field : current === field ? null : current)),
  });

  const onContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target;
    // Pop-ups render elsewhere in the page; their events still arrive here through the tree.
    if (!(target instanceof Element) || !event.currentTarget.contains(target)) return;
    if (target.closest(OWN_MENU_TARGETS)) return;
    event.preventDefault();
    void openTaskContextMenu(task, getCommandContext());
  };

  return (
    <div
      data-slot="task-detail-panel"
      className="@container flex h-full min-h-0 flex-col gap-3 p-4"
      onContextMenu={onContextMenu}
    >
      <div className="flex items-start gap-2.5">
        <TaskCheckbox
          status={task.status}
          className="mt-1 size-5"
          onToggle={() => send({ status: toggledStatus(task.status) })}
        />
        <TaskTitle task={task} titleRef={titleRef} />
      </div>

      <div className="flex flex-col gap-2 @min-[280px]:flex-row">
        <SearchableSelect
          value={project?.id ?? null}
          displayValue={project?.title}
          options={projectOptions}
          placeholder="Project..."
          emptyText="No projects found"
          icon={<CircleDot className="text-entity-project size-3.5 shrink-0" />}
          onChange={(id) => send({ project: (id && lookups.getProjectById(id)?.title) || "" })}
          className="@min-[280px]:flex-1"
        />
        <SearchableSelect
          value={area?.id ?? null}
          displayValue={area?.title}
          options={areaOptions}
          placeholder="Area..."
          emptyText="No areas found"
          icon={<FolderOpen className="text-entity-area size-3.5 shrink-0" />}
          onChange={(id) => send({ area: (id && lookups.getAreaById(id)?.title) || "" })}
          className="@min-[280px]:flex-1"
        />
      </div>

      <div className="flex flex-wrap items-center gap-1.5">
        <StatusSelect
          status={task.status}
          onStatusChange={(status) => send({ status })}
          {...fieldState("status")}
        />
        <div className="flex-1" />
        <DateButton
          icon={<CalendarIcon />}
          value={task.scheduled}
          tooltip="Scheduled"
          variant="scheduled"
          onChange={(value) => send({ scheduled: value ?? "" })}
          className={smallBelowBreakpoint}
          {...fieldState("scheduled")}
        />
        <DateButton
          icon={<Flag />}
          value={task.due}
          tooltip="Due"
          variant="due"
          onChange={(value) => send({ due: value ?? "" })}
          className={smallBelowBreakpoint}
          {...fieldState("due")}
        />
        <DateButton
          icon={<Snowflake />}
          value={task.deferUntil}
          tooltip="Defer"
          variant="defer"
          onChange={(value) => send({ deferUntil: value ?? "" })}
          className={smallBelowBreakpoint}
          {...fieldState("defer")}
        />
      </div>

      <div className="bg-background min-h-0 flex-1 overflow-hidden rounded-lg border">
        <TaskBody task={task} />
      </div>

      <TaskFooter task={task} />
    </div>
  );
}

const smallBelowBreakpoint = "@max-[280px]:h-5 @max-[280px]:px-1.5";

/**
 * The title field. While it has the focus it shows what was typed, not the cached title: answers
 * to earlier keystrokes arrive while later ones are on their way, and would put their older text
 * back under the cursor. Each change sends the whole text; a final failure puts the restored
 * title back.
 */
function TaskTitle({
  task,
  titleRef,
}: {
  task: Task;
  titleRef: RefObject<HTMLTextAreaElement | null>;
}) {
  // Its own update observer: a failure callback is called only for an observer's latest call.
  const { mutate: updateTitle } = useUpdateTask();
  const [draft, setDraft] = useState<{ id: string; text: string } | null>(null);
  const text = draft?.id === task.id ? draft.text : task.title;

  useLayoutEffect(() => {
    const field = titleRef.current;
    if (!field) return;
    field.style.height = "auto";
    field.style.height = `${field.scrollHeight}px`;
  }, [text, task.title, titleRef]);

  const change = (value: string) => {
    const id = task.id;
    setDraft({ id, text: value });
    updateTitle(taskUpdate(id, { title: value }), {
      onError: () =>
        setDraft((current) => (current?.id === id && current.text === value ? null : current)),
    });
  };

  // A title is one line: Enter adds no line break.
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.nativeEvent.isComposing) event.preventDefault();
  };

  return (
    <textarea
      ref={titleRef}
      rows={1}
      value={text}
      placeholder="Task title..."
      aria-label="Task title"
      spellCheck={false}
      onChange={(event) => change(event.target.value)}
      onBlur={() => setDraft(null)}
      onKeyDown={onKeyDown}
      className="placeholder:text-muted-foreground min-w-0 flex-1 resize-none overflow-hidden border-0 bg-transparent p-0 text-lg leading-snug font-semibold outline-none"
    />
  );
}

/**
 * The note of the task. It follows the cached body and the body writes on its own, so that the
 * writes of each keystroke render this part alone, and the editor itself only when the body it
 * is given changes. Each body goes with the base of the text it was edited from; a write the
 * vault refuses because the file changed meanwhile goes back to the editor with the file's text.
 */
function TaskBody({ task }: { task: Task }) {
  const current = useTask(task.id) ?? task;
  const body = useBodyForEditor(current);
  const { mutate: update } = useUpdateTaskBody();
  const client = useQueryClient();
  const editor = useRef<MarkdownEditorHandle>(null);
  const writes = useBodyWrites(update);
  const onChange = useCallback(
    (text: string, id: string, base?: string) => writes.put({ text, id, base }),
    [writes],
  );
  const id = current.id;
  useEffect(
    () => onBodyRefused(client, id, (file) => editor.current?.refused(id, file)),
    [client, id],
  );
  return useMemo(
    () => (
      <MarkdownEditorLoader
        ref={editor}
        editorKey={current.id}
        defaultValue={body}
        // The last edits of a task can arrive after another one opened: the key names theirs.
        onChange={onChange}
      />
    ),
    [current.id, body, onChange],
  );
}

interface BodyWrite {
  text: string;
  id: string;
  base?: string;
}

/**
 * The body writes of the editor, each one sent on its own and in order, once the keystroke that
 * made it has painted: its token, the cache's early update and the request wait for the paint,
 * not the other way round. Whatever still waits goes at once before the page goes, and when the
 * panel goes, after which each write goes as it comes.
 */
function useBodyWrites(update: (write: TaskUpdate) => void): AfterPaintQueue<BodyWrite> {
  // The mutation's function stays the same for the panel's life; a new one would start a new
  // queue, the old one handing over what waits as its effect ends.
  const writes = useMemo(
    () =>
      new AfterPaintQueue<BodyWrite>(({ text, id, base }) =>
        update(
          taskUpdate(id, { body: text, bodyBase: base === undefined ? null : bodyBase(base) }),
        ),
      ),
    [update],
  );
  useEffect(() => {
    writes.open();
    // The editor goes after the panel, and may still send its last edit then.
    return () => writes.close();
  }, [writes]);
  return writes;
}

const isBodyWriteOf = (id: string, variables: unknown) => {
  const update = variables as TaskUpdate | undefined;
  return update?.id === id && update.body !== null && update.body !== undefined;
};

/**
 * The body to give the editor. While body writes of the task are on their way the cache passes
 * through the answers to older ones; the editor would take an older text it no longer remembers
 * sending for a change made elsewhere. The body it is given waits until they have settled.
 */
function useBodyForEditor(task: Task): string {
  const body = task.body;
  const writing =
    useIsMutating({
      predicate: (mutation) => isBodyWriteOf(task.id, mutation.state.variables),
    }) > 0;
  const [given, setGiven] = useState({ id: task.id, body });
  if (given.id !== task.id || (!writing && given.body !== body)) {
    setGiven({ id: task.id, body });
    return body;
  }
  return given.body;
}

function TaskFooter({ task: shown }: { task: Task }) {
  const task = useTask(shown.id) ?? shown;
  // The file keeps the completion time of a reopened task; it is shown only while finished.
  const stamps = [
    ["Created", task.createdAt],
    ["Updated", task.updatedAt],
    ["Completed", isFinishedStatus(task.status) ? task.completedAt : null],
  ] as const;
  return (
    <footer className="text-muted-foreground flex min-w-0 flex-col gap-0.5 text-xs">
      <div className="flex flex-wrap gap-x-3">
        {stamps.map(([label, stamp]) =>
          stamp ? (
            <span key={label}>
              {label} {formatShortDate(stamp)}
            </span>
          ) : null,
        )}
      </div>
      <span className="truncate font-mono opacity-50" title={task.path}>
        {fileName(task.path)}
      </span>
    </footer>
  );
}
