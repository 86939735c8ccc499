/**
 * The rendered Markdown editor and the read-only preview: the editor library's chunk, with its
 * style sheets, loaded on first use.
 */
import "@milkdown/kit/prose/view/style/prosemirror.css";
import "../styles/editor.css";
import { editorViewCtx, type Editor } from "@milkdown/kit/core";
import {
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
  type MouseEvent,
  type Ref,
} from "react";
import { onBeforeClose } from "../shared/before-close";
import { cn } from "../shared/cn";
import type { ChangeReporter } from "./change-reporter";
import { createMarkdownEditor, createMarkdownPreview } from "./milkdown-setup";
import { primaryModifierHeld } from "./plugins";

/** What the owner of an editor can ask of it. */
export interface MilkdownEditorHandle {
  /** Reports an edit that is still waiting for its pause, now. */
  flush(): void;
  /** Whether an edit has not been reported yet. */
  hasPendingChanges(): boolean;
}

export interface MilkdownEditorProps {
  /** The document being edited; a new key creates a new editor. */
  editorKey: string;
  /** The text the editor starts with; read only when the editor is created. */
  defaultValue: string;
  /**
   * Called with the whole Markdown text after a pause in editing, and when the editor goes
   * away with an edit still waiting. It is the callback given while the editor's key was
   * current: the last edits of a document never reach the callback of the next one.
   */
  onChange: (markdown: string) => void;
  className?: string;
  ref?: Ref<MilkdownEditorHandle>;
}

interface Binding {
  key: string;
  onChange: (markdown: string) => void;
}

export function MilkdownEditor({
  editorKey,
  defaultValue,
  onChange,
  className,
  ref,
}: MilkdownEditorProps) {
  const rootRef = useRef<HTMLDivElement>(null);
  const latest = useRef({ defaultValue, onChange });
  const binding = useRef<Binding | null>(null);
  const instance = useRef<{ editor?: Editor; reporter?: ChangeReporter }>({});
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);
  const [modifierHeld, setModifierHeld] = useState(false);

  useLayoutEffect(() => {
    latest.current = { defaultValue, onChange };
    if (binding.current?.key === editorKey) binding.current.onChange = onChange;
  });

  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    const bound: Binding = { key: editorKey, onChange: latest.current.onChange };
    binding.current = bound;
    let disposed = false;
    const { reporter, ready } = createMarkdownEditor(
      root,
      latest.current.defaultValue,
      (markdown) => bound.onChange(markdown),
    );
    const current: { editor?: Editor; reporter: ChangeReporter } = { reporter };
    instance.current = current;
    // A close of the window within the pause would take the last edit with it.
    const unregister = onBeforeClose(() => reporter.flush());
    ready
      .then((editor) => {
        if (disposed) void editor.destroy();
        else current.editor = editor;
      })
      .catch((error: unknown) => {
        if (!disposed) setFailure({ error });
      });
    return () => {
      disposed = true;
      unregister();
      reporter.flush();
      void current.editor?.destroy();
    };
  }, [editorKey]);

  useImperativeHandle(
    ref,
    () => ({
      flush: () => instance.current.reporter?.flush(),
      hasPendingChanges: () => instance.current.reporter?.pending ?? false,
    }),
    [],
  );

  // While the primary modifier is held, links show that a click opens them.
  useEffect(() => {
    const press = (event: KeyboardEvent) => {
      if (primaryModifierHeld(event)) setModifierHeld(true);
    };
    const release = () => setModifierHeld(false);
    window.addEventListener("keydown", press);
    window.addEventListener("keyup", release);
    window.addEventListener("blur", release);
    return () => {
      window.removeEventListener("keydown", press);
      window.removeEventListener("keyup", release);
      window.removeEventListener("blur", release);
    };
  }, []);

  if (failure) throw failure.error;

  // A click in the empty space around or below the text starts editing.
  const focusOnEmptySpace = (event: MouseEvent<HTMLDivElement>) => {
    const outer = event.currentTarget;
    if (event.target !== outer && event.target !== outer.firstElementChild) return;
    instance.current.editor?.action((ctx) => ctx.get(editorViewCtx).focus());
  };

  return (
    <div
      ref={rootRef}
      className={cn("milkdown-editor", modifierHeld && "cmd-held", className)}
      onClick={focusOnEmptySpace}
    />
  );
}

export interface MilkdownPreviewProps {
  content: string;
  className?: string;
}

/** The rendering of `content`, not editable; rebuilt when the content changes. */
export function MilkdownPreview({ content, className }: MilkdownPreviewProps) {
  const rootRef = useRef<HTMLDivElement>(null);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);

  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    let editor: Editor | undefined;
    let disposed = false;
    createMarkdownPreview(root, content)
      .then((made) => {
        if (disposed) void made.destroy();
        else editor = made;
      })
      .catch((error: unknown) => {
        if (!disposed) setFailure({ error });
      });
    return () => {
      disposed = true;
      void editor?.destroy();
    };
  }, [content]);

  if (failure) throw failure.error;

  // A link in the page would navigate the window away from the application.
  const keepLinksInPlace = (event: MouseEvent) => {
    if (event.target instanceof Element && event.target.closest("a")) event.preventDefault();
  };

  return (
    <div
      ref={rootRef}
      className={cn("milkdown-preview", className)}
      onClick={keepLinksInPlace}
      onAuxClick={keepLinksInPlace}
    />
  );
}
