import { cn } from "../cn";
import "./mask-icons.css";

/** The icons that have a mask of their drawing (mask-icons.css). */
export type MaskIconName =
  | "calendar"
  | "flag"
  | "hourglass"
  | "chevron-down"
  | "chevron-right"
  | "plus"
  | "mark-check"
  | "mark-x"
  | "mark-snowflake"
  | "mark-inbox";

/**
 * An icon of the icon set drawn in the text colour as one element, for icons repeated on every
 * card; the size comes from `className` (such as "size-3").
 */
export function MaskIcon({ name, className }: { name: MaskIconName; className?: string }) {
  return (
    <span
      aria-hidden="true"
      data-icon={name}
      className={cn("mask-icon", `mask-icon-${name}`, className)}
    />
  );
}
