/**
 * The Markdown editor of a document's body, with a rendered mode and a source mode. Loaded on
 * first use; the rendered editor's library comes in a chunk of its own.
 */
import { Code, Eye } from "lucide-react";
import {
  lazy,
  Suspense,
  useCallback,
  type ChangeEvent,
  type CSSProperties,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
  type Ref,
} from "react";
import { onBeforeClose } from "../shared/before-close";
import { cn } from "../shared/cn";
import { normaliseBody } from "../shared/note-body";
import { Button } from "../shared/ui/button";
import type { MilkdownEditorHandle } from "./milkdown";
import { EditorSkeleton } from "./skeletons";

const MilkdownEditor = lazy(() =>
  import("./milkdown").then((module) => ({ default: module.MilkdownEditor })),
);

export type EditorMode = "preview" | "source";

export interface MarkdownEditorHandle {
  /** Reports an edit of the rendered editor that is still waiting for its pause, now. */
  flush(): void;
  /**
   * A write of the document's text was refused: its file holds `current`, which the text was not
   * edited from. The user's text stays, unsent, and the "changed outside" notice offers `current`.
   */
  refused(editorKey: string, current: string): void;
}

export interface MarkdownEditorProps {
  /** The document being edited (a task's id); a new key starts the editor over. */
  editorKey: string;
  /** The document's text. A new text for the same key is loaded only when nothing is waiting. */
  defaultValue: string;
  /**
   * Called with the whole Markdown text after each change, and the key of the document it
   * belongs to. The last edits of a document can arrive after the key changed (they are written
   * when the editor switches): send them to the document their key names. `base` is the text
   * the new one was edited from (the one the editor last loaded or reported for the key), for the
   * vault to check that the file still holds it; absent once the editor has moved to another
   * document.
   */
  onChange: (markdown: string, editorKey: string, base?: string) => void;
  defaultMode?: EditorMode;
  showToggle?: boolean;
  placeholder?: string;
  className?: string;
  ref?: Ref<MarkdownEditorHandle>;
}

interface Session {
  key: string;
  text: string;
  /** Each value builds a fresh rendered editor from `text`. */
  counter: number;
}

/** How many texts of one document are remembered as the editor's own. */
const REMEMBERED_TEXTS = 64;

interface KnownTexts {
  key: string;
  texts: string[];
}

function rememberText(known: KnownTexts, key: string, text: string): void {
  if (known.key !== key) return;
  known.texts.push(normaliseBody(text));
  // The loaded text stays; the oldest of the sent ones go.
  if (known.texts.length > REMEMBERED_TEXTS)
    known.texts.splice(1, known.texts.length - REMEMBERED_TEXTS);
}

export { normaliseBody };

interface Base {
  key: string;
  text: string;
}

const SOURCE_STYLE: CSSProperties = {
  fontFamily: "ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, monospace",
  fontSize: "0.8125rem",
  lineHeight: 1.6,
  tabSize: 2,
};

export function MarkdownEditor({
  editorKey,
  defaultValue,
  onChange,
  defaultMode = "preview",
  showToggle = true,
  placeholder,
  className,
  ref,
}: MarkdownEditorProps) {
  const [mode, setMode] = useState<EditorMode>(defaultMode);
  const [session, setSession] = useState<Session>({
    key: editorKey,
    text: defaultValue,
    counter: 0,
  });
  // A text that arrived from outside while an edit was waiting; the user's text was kept.
  const [outside, setOutside] = useState<string | null>(null);
  const milkdown = useRef<MilkdownEditorHandle>(null);
  const onChangeRef = useRef(onChange);
  const keyRef = useRef(editorKey);
  // The texts this editor loaded or sent for its document: when the cache gives one of them
  // back (an echo of a write, an older answer arriving), that is no change from outside.
  const known = useRef<KnownTexts>({ key: editorKey, texts: [normaliseBody(defaultValue)] });
  // The text the shown one was edited from: loaded, or last reported. While the "changed
  // outside" notice shows it stays the older one, so the vault refuses the user's text until the
  // user chooses.
  const base = useRef<Base>({ key: editorKey, text: defaultValue });
  // The text the editor shows, as last rendered.
  const shownText = useRef(defaultValue);
  // The text last reported, for whichever document.
  const lastReported = useRef<Base | null>(null);
  // What the notice offers, for the document it belongs to: kept past a switch, so that leaving
  // the document without a choice can still keep the user's text.
  const offered = useRef<Base | null>(null);

  useLayoutEffect(() => {
    onChangeRef.current = onChange;
    keyRef.current = editorKey;
  });

  let current = session;
  if (session.key !== editorKey) {
    current = { key: editorKey, text: defaultValue, counter: session.counter + 1 };
    setSession(current);
    setOutside(null);
  }
  useLayoutEffect(() => {
    shownText.current = current.text;
  });

  const offer = useCallback((key: string, text: string | null) => {
    offered.current = text === null ? null : { key, text };
    setOutside(text);
  }, []);

  const receive = useCallback((text: string, key: string) => {
    if (key === keyRef.current) {
      rememberText(known.current, key, text);
      setSession((now) => (now.key === key ? { ...now, text } : now));
    }
    lastReported.current = { key, text };
    let from: string | undefined;
    if (base.current.key === key) {
      from = base.current.text;
      base.current = { key, text };
    }
    onChangeRef.current(text, key, from);
  }, []);

  // The rendered editor of each key reports to that key.
  const reportRendered = useMemo(
    () => (text: string) => receive(text, editorKey),
    [receive, editorKey],
  );

  useEffect(() => {
    if (known.current.key !== editorKey) {
      known.current = { key: editorKey, texts: [normaliseBody(defaultValue)] };
      base.current = { key: editorKey, text: defaultValue };
      return;
    }
    const incoming = normaliseBody(defaultValue);
    if (known.current.texts.includes(incoming)) return;
    rememberText(known.current, editorKey, defaultValue);
    // A notice already showing means the user's text is unsent: it stays, whatever comes.
    const waiting =
      outside !== null || (mode === "preview" && (milkdown.current?.hasPendingChanges() ?? false));
    if (waiting) {
      offer(editorKey, defaultValue);
      return;
    }
    offer(editorKey, null);
    base.current = { key: editorKey, text: defaultValue };
    setSession((now) => ({ ...now, text: defaultValue, counter: now.counter + 1 }));
  }, [defaultValue, editorKey, mode, outside, offer]);

  useImperativeHandle(
    ref,
    () => ({
      flush: () => milkdown.current?.flush(),
      refused: (key: string, text: string) => {
        if (key !== keyRef.current || base.current.key !== key) return;
        rememberText(known.current, key, text);
        const unchanged =
          !(milkdown.current?.hasPendingChanges() ?? false) &&
          normaliseBody(text) === normaliseBody(shownText.current);
        if (unchanged) {
          // The file already holds what the user wrote.
          base.current = { key, text };
          return;
        }
        offer(key, text);
      },
    }),
    [offer],
  );

  // Leaving a document (another one opens, the editor goes, the window closes) while its notice
  // still offers the outside version keeps the user's text, as the notice says: it is sent over
  // the offered text, and an edit still waiting follows it.
  const leave = useCallback((key: string) => {
    const offer = offered.current;
    if (offer?.key !== key || base.current.key !== key) return;
    offered.current = null;
    base.current = { key, text: offer.text };
    const last = lastReported.current;
    if (last?.key !== key) return;
    base.current = { key, text: last.text };
    onChangeRef.current(last.text, key, offer.text);
  }, []);
  useEffect(() => {
    const key = editorKey;
    const unregister = onBeforeClose(() => leave(key));
    return () => {
      unregister();
      leave(key);
    };
  }, [editorKey, leave]);

  // The source field shows the text it opens with, and a text given from outside (another
  // document, the outside version) replaces what it shows; what was typed there is the text
  // already.
  const sourceArea = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const area = sourceArea.current;
    if (area && area.value !== current.text) putFieldText(area, current.text);
  }, [current.text, current.counter, mode]);

  const choose = useCallback(
    (next: EditorMode) => {
      if (next === mode) return;
      milkdown.current?.flush();
      if (next === "preview") setSession((now) => ({ ...now, counter: now.counter + 1 }));
      setMode(next);
    },
    [mode],
  );

  // Every keystroke renders the editor again (the text it reports is its state); the source field
  // and the mode buttons stay the same elements, so that React leaves them alone on the way to
  // the keystroke's paint.
  const onSourceChange = useCallback(
    (event: ChangeEvent<HTMLTextAreaElement>) => receive(event.target.value, editorKey),
    [receive, editorKey],
  );
  const sourceField = useMemo(
    () => (
      <textarea
        ref={sourceArea}
        // Neither controlled nor given a default: the field holds what is typed, and its text
        // is set above. A controlled one, or a default following the text, would write the
        // whole note into the field's content (a new text node) again on every keystroke.
        placeholder={placeholder}
        spellCheck={false}
        onChange={onSourceChange}
        className="bg-muted/30 placeholder:text-muted-foreground h-full w-full resize-none border-0 p-4 outline-none"
        style={SOURCE_STYLE}
      />
    ),
    [placeholder, onSourceChange],
  );
  const toggle = useMemo(
    () =>
      showToggle && (
        <div className="bg-background/80 absolute right-2 bottom-2 flex gap-0.5 rounded-md border p-0.5 shadow-sm">
          <ModeButton
            label="Preview mode"
            active={mode === "preview"}
            onClick={() => choose("preview")}
          >
            <Eye />
          </ModeButton>
          <ModeButton
            label="Source mode"
            active={mode === "source"}
            onClick={() => choose("source")}
          >
            <Code />
          </ModeButton>
        </div>
      ),
    [showToggle, mode, choose],
  );

  const useOutsideVersion = () => {
    if (outside === null) return;
    // An edit still waiting goes first, from its own base, so that it cannot land after the
    // chosen text when the rendered editor starts over.
    milkdown.current?.flush();
    setSession((now) => ({ ...now, text: outside, counter: now.counter + 1 }));
    offer(editorKey, null);
    base.current = { key: editorKey, text: outside };
    receive(outside, editorKey);
  };

  // The user's text goes over the outside version, which the user has now seen.
  const keepMine = () => {
    if (outside === null) return;
    offer(editorKey, null);
    base.current = { key: editorKey, text: outside };
    if (milkdown.current?.hasPendingChanges()) milkdown.current.flush();
    else receive(current.text, editorKey);
  };

  return (
    <div className={cn("relative flex h-full min-h-0 flex-col", className)}>
      {outside !== null && (
        <div
          role="status"
          className="bg-muted/60 text-muted-foreground flex flex-wrap items-center gap-2 border-b px-3 py-1.5 text-xs"
        >
          <span className="flex-1">
            This note was changed outside the editor while you were typing. Your text is kept.
          </span>
          <Button variant="outline" size="xs" onClick={useOutsideVersion}>
            Use outside version
          </Button>
          <Button variant="ghost" size="xs" onClick={keepMine}>
            Keep mine
          </Button>
        </div>
      )}
      <div className="min-h-0 flex-1">
        {mode === "preview" ? (
          <Suspense fallback={<EditorSkeleton />}>
            <MilkdownEditor
              key={`${current.key}-${current.counter}`}
              ref={milkdown}
              editorKey={`${current.key}-${current.counter}`}
              defaultValue={current.text}
              onChange={reportRendered}
            />
          </Suspense>
        ) : (
          sourceField
        )}
      </div>
      {toggle}
    </div>
  );
}

/**
 * Gives the source field its text while the field is out of the document, then puts it back in
 * its place (with the focus and the scroll position it had). The web view holds a text given to
 * a field it shows as one text node, and a keystroke in that field then costs it work over the
 * whole note, several milliseconds on a long one; given to a field out of the document, the text
 * is held line by line and a keystroke costs what it does in a bare field.
 */
function putFieldText(area: HTMLTextAreaElement, text: string): void {
  const parent = area.parentNode;
  if (!parent) {
    area.value = text;
    return;
  }
  const next = area.nextSibling;
  const focused = area.ownerDocument.activeElement === area;
  // An empty field, just made, has not been scrolled (and reading it would lay out the page).
  const scrolled = area.value === "" ? 0 : area.scrollTop;
  parent.removeChild(area);
  area.value = text;
  parent.insertBefore(area, next);
  if (scrolled > 0) area.scrollTop = scrolled;
  if (focused) area.focus({ preventScroll: true });
}

function ModeButton({
  label,
  active,
  onClick,
  children,
}: {
  label: string;
  active: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <Button
      variant="ghost"
      size="icon-xs"
      aria-label={label}
      aria-pressed={active}
      onClick={onClick}
      className={cn(
        "[&_svg]:size-3.5",
        active ? "bg-accent text-foreground" : "text-muted-foreground",
      )}
    >
      {children}
    </Button>
  );
}
