import { X } from "lucide-react";
import { useRef, useState, type ComponentProps, type KeyboardEvent } from "react";
import { cn } from "../cn";
import { Badge } from "../ui/fields";

export interface Tag {
  id: string;
  text: string;
}

export type TagValidationError = "duplicate" | "max-tags";

export interface TagInputProps extends Omit<ComponentProps<"div">, "onChange" | "children"> {
  tags: readonly Tag[];
  onTagsChange: (tags: Tag[]) => void;
  placeholder?: string;
  maxTags?: number;
  allowDuplicates?: boolean;
  disabled?: boolean;
  onValidationError?: (error: TagValidationError) => void;
}

/**
 * A list of texts edited as removable tags: Enter adds the typed text, Backspace in an empty
 * field removes the last tag. The list always comes from the caller; only the typed text is kept
 * here.
 */
export function TagInput({
  tags,
  onTagsChange,
  placeholder = "Add a tag...",
  maxTags,
  allowDuplicates = false,
  disabled = false,
  onValidationError,
  className,
  onClick,
  ...rest
}: TagInputProps) {
  const [text, setText] = useState("");
  const fieldRef = useRef<HTMLInputElement>(null);

  const add = (typed: string) => {
    const trimmed = typed.trim();
    if (!trimmed) return;
    const refusal: TagValidationError | null =
      !allowDuplicates && tags.some((tag) => tag.text === trimmed)
        ? "duplicate"
        : maxTags !== undefined && tags.length >= maxTags
          ? "max-tags"
          : null;
    setText("");
    if (refusal) {
      onValidationError?.(refusal);
      return;
    }
    onTagsChange([...tags, { id: crypto.randomUUID(), text: trimmed }]);
  };

  const remove = (id: string) => onTagsChange(tags.filter((tag) => tag.id !== id));

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (disabled) return;
    if (event.key === "Enter" && text.trim()) {
      event.preventDefault();
      add(text);
    } else if (event.key === "Backspace" && text === "" && tags.length > 0) {
      event.preventDefault();
      remove(tags[tags.length - 1].id);
    } else if (event.key === "Escape") {
      setText("");
      fieldRef.current?.blur();
    }
  };

  return (
    <div
      data-slot="tag-input"
      className={cn(
        "border-input flex min-h-9 w-full flex-wrap items-center gap-1.5 rounded-md border bg-transparent px-2 py-1.5 text-sm transition-colors focus-within:border-ring focus-within:ring-2 focus-within:ring-ring/50",
        disabled ? "cursor-not-allowed opacity-50" : "cursor-text",
        className,
      )}
      onClick={(event) => {
        if (!disabled) fieldRef.current?.focus();
        onClick?.(event);
      }}
      {...rest}
    >
      {tags.map((tag) => (
        <Badge key={tag.id} variant="secondary" className="gap-1 font-mono text-xs">
          {tag.text}
          {!disabled && (
            <button
              type="button"
              className="hover:text-foreground text-muted-foreground -mr-0.5 cursor-pointer rounded-sm outline-none focus-visible:ring-2 focus-visible:ring-ring/50"
              aria-label={`Remove ${tag.text} tag`}
              onClick={(event) => {
                event.stopPropagation();
                remove(tag.id);
              }}
            >
              <X className="size-3" aria-hidden="true" />
            </button>
          )}
        </Badge>
      ))}
      <input
        ref={fieldRef}
        type="text"
        className="placeholder:text-muted-foreground min-w-[120px] flex-1 bg-transparent outline-none disabled:cursor-not-allowed"
        value={text}
        placeholder={tags.length === 0 ? placeholder : undefined}
        disabled={disabled}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
      />
    </div>
  );
}
