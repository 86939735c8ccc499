import type { HeadingColor } from "../stores/display-order-store";

export interface HeadingColorDisplay {
  label: string;
  /** The title's colour, the underline's and the dot's. */
  text: string;
  border: string;
  dot: string;
}

/** The colours of Today headings, in the picker's order. */
export const headingColors: Readonly<Record<HeadingColor, HeadingColorDisplay>> = {
  default: {
    label: "Default",
    text: "text-foreground",
    border: "border-border",
    dot: "bg-foreground",
  },
  blue: {
    label: "Blue",
    text: "text-heading-blue",
    border: "border-heading-blue/30",
    dot: "bg-heading-blue",
  },
  teal: {
    label: "Teal",
    text: "text-heading-teal",
    border: "border-heading-teal/30",
    dot: "bg-heading-teal",
  },
  purple: {
    label: "Purple",
    text: "text-heading-purple",
    border: "border-heading-purple/30",
    dot: "bg-heading-purple",
  },
  amber: {
    label: "Amber",
    text: "text-heading-amber",
    border: "border-heading-amber/30",
    dot: "bg-heading-amber",
  },
  pink: {
    label: "Pink",
    text: "text-heading-pink",
    border: "border-heading-pink/30",
    dot: "bg-heading-pink",
  },
  green: {
    label: "Green",
    text: "text-heading-green",
    border: "border-heading-green/30",
    dot: "bg-heading-green",
  },
  red: {
    label: "Red",
    text: "text-heading-red",
    border: "border-heading-red/30",
    dot: "bg-heading-red",
  },
};

export const headingColorOrder = Object.keys(headingColors) as HeadingColor[];
