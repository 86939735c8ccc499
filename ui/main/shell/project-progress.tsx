import { Ban, CircleCheck, CirclePause } from "lucide-react";
import type { ProjectStatus } from "../../shared/bindings";
import { cn } from "../../shared/cn";

const ringColour = (status: ProjectStatus | null) =>
  status === "planning"
    ? "text-status-planning"
    : status === "ready"
      ? "text-status-ready"
      : "text-status-in-progress";

/** A circle filled clockwise from the top to `completion` percent. */
export function ProgressRing({
  completion,
  size = 16,
  stroke = 2,
  className,
}: {
  completion: number;
  size?: number;
  stroke?: number;
  className?: string;
}) {
  const radius = (size - stroke) / 2;
  const circumference = 2 * Math.PI * radius;
  const clamped = Math.min(100, Math.max(0, completion));
  return (
    <svg
      width={size}
      height={size}
      viewBox={`0 0 ${size} ${size}`}
      className={cn("shrink-0", className)}
      role="img"
      aria-label={`${Math.round(clamped)}% complete`}
      data-slot="progress-ring"
      data-completion={clamped}
    >
      <circle
        cx={size / 2}
        cy={size / 2}
        r={radius}
        fill="none"
        stroke="currentColor"
        strokeWidth={stroke}
        opacity={0.2}
      />
      <circle
        cx={size / 2}
        cy={size / 2}
        r={radius}
        fill="none"
        stroke="currentColor"
        strokeWidth={stroke}
        strokeLinecap="round"
        // Turned within the drawing rather than by a CSS transform, which gives each ring a
        // layer of its own to paint.
        transform={`rotate(-90 ${size / 2} ${size / 2})`}
        strokeDasharray={circumference}
        strokeDashoffset={circumference * (1 - clamped / 100)}
        style={{ transition: "stroke-dashoffset 300ms" }}
      />
    </svg>
  );
}

/** A project's status icon, or for an open project its progress ring in the status colour. */
export function ProjectStatusIcon({
  status,
  completion,
  className,
}: {
  status: ProjectStatus | null;
  completion: number;
  className?: string;
}) {
  const icon = cn("size-4 shrink-0", className);
  if (status === "blocked")
    return <Ban className={cn(icon, "text-status-blocked")} aria-label="Blocked" />;
  if (status === "paused")
    return <CirclePause className={cn(icon, "text-status-paused")} aria-label="Paused" />;
  if (status === "done")
    return <CircleCheck className={cn(icon, "text-status-done")} aria-label="Done" />;
  return <ProgressRing completion={completion} className={cn(ringColour(status), className)} />;
}

/** Done and paused projects show their titles muted. */
export const isQuietProject = (status: ProjectStatus | null) =>
  status === "done" || status === "paused";
