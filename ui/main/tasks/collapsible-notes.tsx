/** The notes of an area or a project, read-only and rendered, in a section that folds away. */
import { ChevronDown } from "lucide-react";
import { useState } from "react";
import { cn } from "../../shared/cn";
import { t } from "../../shared/i18n/i18n";
import { MilkdownPreviewLoader } from "./editor-loader";

export interface CollapsibleNotesProps {
  notes: string;
  title?: string;
  defaultExpanded?: boolean;
}

/** The first two lines that are neither blank nor headings, joined by a space. */
export function notesExcerpt(notes: string): string {
  return notes
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "" && !line.startsWith("#"))
    .slice(0, 2)
    .join(" ");
}

export function CollapsibleNotes({ notes, title, defaultExpanded = false }: CollapsibleNotesProps) {
  const [expanded, setExpanded] = useState(defaultExpanded);
  if (notes.trim() === "") return null;
  const excerpt = expanded ? "" : notesExcerpt(notes);

  return (
    <section className="bg-muted/30 rounded-lg border">
      <button
        type="button"
        aria-expanded={expanded}
        onClick={() => setExpanded((open) => !open)}
        className="flex w-full cursor-pointer items-center gap-2 px-3 py-2 text-left text-sm font-medium"
      >
        <ChevronDown
          aria-hidden="true"
          className={cn(
            "text-muted-foreground size-4 shrink-0 transition-transform duration-200",
            !expanded && "-rotate-90",
          )}
        />
        <span>{title ?? t("collapsibleNotes.defaultTitle")}</span>
      </button>
      {excerpt !== "" && (
        <p
          data-slot="notes-excerpt"
          className="text-muted-foreground/70 line-clamp-2 px-3 pb-2 text-xs"
        >
          {excerpt}
        </p>
      )}
      <div
        aria-hidden={!expanded}
        className={cn(
          "markdown-preview text-muted-foreground overflow-hidden px-3 text-sm transition-[max-height,opacity] duration-200",
          expanded ? "max-h-[2000px] pb-3 opacity-100" : "max-h-0 opacity-0",
        )}
      >
        <MilkdownPreviewLoader content={notes} />
      </div>
    </section>
  );
}
