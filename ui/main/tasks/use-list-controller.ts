/**
 * The selection and edit state machine that the task list and the mixed list of tasks and
 * headings share: selection, editing, the keyboard table, creation after the selection with
 * its removal when the first edit is cancelled, the focus rules, the open task and the
 * registration with the task-creation store.
 */
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
  type RefObject,
} from "react";
import { useTaskCreationStore, type CreateTaskHandler } from "../stores/task-creation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { useCrossListDrag } from "./cross-list-context";
import { indexAfterHeadingDelete, resolveListKey, type ListKeyAction } from "./list-keyboard";
import type { EditEnd } from "./inline-title-field";
import { useLatestHandlers } from "./use-latest-handlers";

/** What a row calls, of fixed identity, so that rows of a long list render only on their change. */
export type RowHandlers = {
  select: (index: number) => void;
  startEdit: (key: string) => void;
  endEdit: (key: string, end: EditEnd) => void;
  confirmEdit: () => void;
  titleChange: (taskId: string, title: string) => void;
  toggle: (taskId: string) => void;
};

/** One element of a list: a task (its key is its id) or a heading (its key is "heading:" + id). */
export interface ListEntry {
  key: string;
  /** The task id or the heading id. */
  id: string;
  kind: "task" | "heading";
}

export interface ListControllerOptions {
  entries: readonly ListEntry[];
  containerId: string;
  /** A list of tasks and headings, whose keyboard differs in a few keys. */
  mixed: boolean;
  listRef: RefObject<HTMLElement | null>;
  /** Moves the entry at `from` to `to` (a keyboard move). */
  onMove: (from: number, to: number) => void;
  onToggleTask: (taskId: string) => void;
  onTaskTitleChange: (taskId: string, title: string) => void;
  /** Creates a task after the given key (null: at the end) and answers its id. */
  onCreate?: CreateTaskHandler;
  onDeleteTask?: (taskId: string) => void;
  onDeleteHeading?: (headingId: string) => void;
  selectedIndex?: number | null;
  onSelectedIndexChange?: (index: number | null) => void;
  editingKey?: string | null;
  onEditingKeyChange?: (key: string | null) => void;
  autoEditItemId?: string | null;
  onAutoEditConsumed?: () => void;
  /** Brings a row into view that is not rendered now (a long list renders only what it shows). */
  revealIndex?: (index: number) => void;
}

function useOwnedOrGiven<T>(
  given: T | undefined,
  onChange: ((value: T) => void) | undefined,
  initial: T,
): [T, (value: T) => void] {
  const [own, setOwn] = useState(initial);
  const held = given !== undefined;
  const set = useCallback(
    (value: T) => {
      if (!held) setOwn(value);
      onChange?.(value);
    },
    [held, onChange],
  );
  return [held ? given : own, set];
}

const isTaskId = (value: unknown): value is string => typeof value === "string" && value !== "";

const rowSelector = (entry: ListEntry) =>
  entry.kind === "task"
    ? `[data-task-id="${CSS.escape(entry.id)}"]`
    : `[data-heading-id="${CSS.escape(entry.id)}"]`;

/** The selected entry's key, with the index it was last stored at. */
interface Selection {
  index: number | null;
  key: string | null;
}

export function useListController(options: ListControllerOptions) {
  const { entries, containerId, mixed, listRef, onCreate } = options;
  const [storedIndex, setStoredIndex] = useOwnedOrGiven<number | null>(
    options.selectedIndex,
    options.onSelectedIndexChange,
    null,
  );
  const [givenEditingKey, setEditingKey] = useOwnedOrGiven<string | null>(
    options.editingKey,
    options.onEditingKeyChange,
    null,
  );
  // The selection is an entry, not a place: it follows its entry when the list changes, and
  // there is none once the entry has left the list (the row that moves up into its place is
  // another task, which the detail panel must not open).
  const [selection, setSelection] = useState<Selection>(() => ({
    index: storedIndex,
    key: storedIndex === null ? null : (entries[storedIndex]?.key ?? null),
  }));
  let intendedKey = selection.key;
  if (storedIndex !== selection.index) {
    // The owner of the index set it: the entry shown there now is the one it means.
    intendedKey = storedIndex === null ? null : (entries[storedIndex]?.key ?? null);
    setSelection({ index: storedIndex, key: intendedKey });
  }
  const keyIndex =
    intendedKey === null ? -1 : entries.findIndex((entry) => entry.key === intendedKey);
  const selectedIndex = keyIndex >= 0 ? keyIndex : null;
  const selected = selectedIndex !== null ? entries[selectedIndex] : undefined;

  const latestEntries = useRef(entries);
  useLayoutEffect(() => {
    latestEntries.current = entries;
  });
  /** Selects the entry at `index` of the list as it is now, or the entry `key` wherever it is. */
  const setSelectedIndex = useCallback(
    (index: number | null, key?: string | null) => {
      const shown = latestEntries.current;
      const chosen = key !== undefined ? key : index === null ? null : (shown[index]?.key ?? null);
      setSelection({ index, key: chosen });
      setStoredIndex(index);
    },
    [setStoredIndex],
  );
  const selectedTaskId = selected?.kind === "task" ? selected.id : null;
  // An edit counts while its row is shown; a row that went away mid-edit frees the keys.
  const editingKey = entries.some((entry) => entry.key === givenEditingKey)
    ? givenEditingKey
    : null;
  const taskCount = mixed
    ? entries.filter((entry) => entry.kind === "task").length
    : entries.length;

  // The task created with Cmd/Ctrl+N here, until its first edit ends, and what was selected then.
  const created = useRef<{ id: string; fromKey: string | null } | null>(null);
  const confirmed = useRef(false);

  // The stored index follows the selected entry; an entry that is not (or not yet) in the list
  // leaves it at none, still waiting for the entry (a task just created shows up a little later).
  useEffect(() => {
    const index = keyIndex >= 0 ? keyIndex : null;
    if (index !== storedIndex && (index !== null || storedIndex !== null))
      setSelectedIndex(index, intendedKey);
  }, [keyIndex, storedIndex, intendedKey, setSelectedIndex]);

  // The selected task is the open task; clearing the selection leaves it open.
  useEffect(() => {
    if (selectedTaskId !== null) useTaskDetailStore.getState().setOpenTaskId(selectedTaskId);
  }, [selectedTaskId]);

  // A new selection takes the focus into the list and brings its row into view.
  const selectedKey = selected?.key ?? null;
  const editing = editingKey !== null;
  useEffect(() => {
    if (selectedKey === null || editing) return;
    const list = listRef.current;
    if (!list) return;
    if (!list.contains(document.activeElement)) list.focus({ preventScroll: true });
    const index = entries.findIndex((candidate) => candidate.key === selectedKey);
    const row = index < 0 ? null : list.querySelector(rowSelector(entries[index]));
    if (row) row.scrollIntoView({ block: "nearest", behavior: "smooth" });
    else if (index >= 0) options.revealIndex?.(index);
    // Only a change of the selection or of editing moves the focus, not every new list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selectedKey, editing, listRef]);

  const createAfterSelection = useCallback(async () => {
    if (!onCreate) return;
    const fromIndex = selectedIndex;
    const fromKey = selected?.key ?? null;
    const count = entries.length;
    confirmed.current = false;
    let id: unknown;
    try {
      id = await onCreate(selected?.key ?? null);
    } catch {
      return; // The data layer has reported it; the list stays as it was.
    }
    if (!isTaskId(id)) return;
    created.current = { id, fromKey };
    setEditingKey(id);
    setSelectedIndex(fromIndex !== null ? fromIndex + 1 : count, id);
  }, [onCreate, selectedIndex, selected, entries.length, setEditingKey, setSelectedIndex]);

  // While a task is selected, "Create Task" creates after it in this list.
  useEffect(() => {
    if (!onCreate || selectedTaskId === null) return;
    const store = useTaskCreationStore.getState();
    store.activateList(containerId, {
      handler: (afterTaskId) => onCreate(afterTaskId),
      selectedTaskId,
      setEditingTaskId: setEditingKey,
      setSelectedIndex,
      taskCount,
    });
    return () => useTaskCreationStore.getState().deactivateList(containerId);
  }, [onCreate, selectedTaskId, containerId, taskCount, setEditingKey, setSelectedIndex]);

  // A view's request to edit a new task or heading.
  const { autoEditItemId, onAutoEditConsumed } = options;
  useEffect(() => {
    if (!autoEditItemId) return;
    const index = entries.findIndex((entry) => entry.id === autoEditItemId);
    if (index < 0) return;
    setSelectedIndex(index);
    setEditingKey(entries[index].key);
    onAutoEditConsumed?.();
  }, [autoEditItemId, entries, onAutoEditConsumed, setSelectedIndex, setEditingKey]);

  // After a drop: the list that shows the dropped task selects it, the others let go.
  const drag = useCrossListDrag();
  const { lastDroppedTaskId, crossContainerHover } = drag;
  const lettingGoOf = useRef<string | null>(null);
  useEffect(() => {
    if (lastDroppedTaskId === null) return;
    const index = entries.findIndex(
      (entry) => entry.kind === "task" && entry.id === lastDroppedTaskId,
    );
    if (index < 0) {
      if (lettingGoOf.current !== lastDroppedTaskId) {
        lettingGoOf.current = lastDroppedTaskId;
        setSelectedIndex(null);
      }
      return;
    }
    lettingGoOf.current = null;
    setSelectedIndex(index);
    const target = crossContainerHover?.targetContainerId;
    if (target === containerId) drag.clearCrossContainerHover();
    // A list of tasks keeps the marker while a move to another list is on its way, so that the
    // target list can close its gap once it shows the task; a mixed list is done at once.
    if (mixed || target === undefined || target === containerId) drag.clearLastDroppedTaskId();
  }, [lastDroppedTaskId, crossContainerHover, entries, containerId, mixed, drag, setSelectedIndex]);

  const select = useCallback(
    (index: number) => {
      setSelectedIndex(index);
      setEditingKey(null);
    },
    [setSelectedIndex, setEditingKey],
  );

  const startEdit = (key: string) => setEditingKey(key);

  const confirmEdit = () => {
    confirmed.current = true;
    created.current = null;
  };

  const endEdit = (key: string, end: EditEnd) => {
    const just = created.current;
    if (just && just.id === key && !confirmed.current) {
      options.onDeleteTask?.(just.id);
      const back = entries.findIndex((entry) => entry.key === just.fromKey);
      setSelectedIndex(back >= 0 ? back : null, just.fromKey);
    }
    created.current = null;
    confirmed.current = false;
    setEditingKey(null);
    const list = listRef.current;
    const stayed = end.by === "key" || end.nextFocus === null || list?.contains(end.nextFocus);
    if (list && stayed) list.focus({ preventScroll: true });
  };

  const perform = (action: ListKeyAction) => {
    switch (action.type) {
      case "select":
        setSelectedIndex(action.index);
        return;
      case "move":
        options.onMove(action.from, action.to);
        setSelectedIndex(action.to, entries[action.from].key);
        return;
      case "edit":
        setEditingKey(entries[action.index].key);
        return;
      case "clear-selection":
        setSelectedIndex(null);
        return;
      case "toggle":
        options.onToggleTask(entries[action.index].id);
        return;
      case "create":
        void createAfterSelection();
        return;
      case "delete-heading": {
        options.onDeleteHeading?.(entries[action.index].id);
        const next = indexAfterHeadingDelete(action.index, entries.length);
        const rest = entries.filter((_, index) => index !== action.index);
        setSelectedIndex(next, next === null ? null : (rest[next]?.key ?? null));
        return;
      }
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (editingKey !== null) return;
    const result = resolveListKey(event, {
      selectedIndex,
      itemCount: entries.length,
      selectedIsTask: selected?.kind === "task",
      selectedIsHeading: selected?.kind === "heading",
      canCreate: onCreate !== undefined,
      mixed,
    });
    if (result.handled) event.preventDefault();
    if (result.stop) event.stopPropagation();
    if (result.action) perform(result.action);
  };

  // The focus left the list for something outside it, or for nothing.
  const onBlur = (event: FocusEvent<HTMLElement>) => {
    const list = listRef.current;
    if (!list) return;
    const next = event.relatedTarget as Node | null;
    if (next && list.contains(next)) return;
    if (list.contains(document.activeElement)) return;
    setSelectedIndex(null);
  };

  const rowHandlers = useLatestHandlers<RowHandlers>({
    select,
    startEdit,
    endEdit,
    confirmEdit,
    titleChange: options.onTaskTitleChange,
    toggle: options.onToggleTask,
  });

  // While a task from another list hovers this one, a gap opens where it would land: above a
  // task row, or at the end (also when the task it names is not shown here).
  const holdsDropped = entries.some(
    (entry) => entry.kind === "task" && entry.id === lastDroppedTaskId,
  );
  const gap =
    crossContainerHover?.targetContainerId === containerId && !holdsDropped
      ? crossContainerHover
      : null;
  const before = gap?.insertBeforeId ?? null;
  const gapBeforeTaskId =
    before !== null && entries.some((entry) => entry.kind === "task" && entry.id === before)
      ? before
      : null;

  return {
    selectedIndex,
    editingKey,
    select,
    startEdit,
    confirmEdit,
    endEdit,
    onKeyDown,
    onBlur,
    rowHandlers,
    gapBeforeTaskId,
    gapAtEnd: gap !== null && gapBeforeTaskId === null,
  };
}
