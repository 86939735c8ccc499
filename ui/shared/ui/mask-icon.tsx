import { cn } from "../cn";
import "./mask-icons.css";

/** The icons that have a mask of their drawing (mask-icons.css). */
export type MaskIconName =
  | "calendar"
  | "flag"
  | "hourglass"
  | "chevron-down"
  | "chevron-right"
  | "folder"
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
  return maskIconElement(name, className);
}

/**
 * The element `MaskIcon` renders, for an icon made once and mounted many times (a checkbox's
 * mark): without a component of its own around it, each mount is one element and nothing more.
 */
export function maskIconElement(name: MaskIconName, className?: string) {
  return (
    <span
      aria-hidden="true"
      data-icon={name}
      className={cn("mask-icon", `mask-icon-${name}`, className)}
    />
  );
}
