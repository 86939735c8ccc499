import { Calendar, Columns3, List, type LucideIcon } from "lucide-react";
import { ToggleGroup, ToggleGroupItem } from "../../shared/ui/layout";
import type { ViewMode } from "../stores/view-mode-store";

const MODE_ITEMS: Record<ViewMode, { icon: LucideIcon; label: string }> = {
  list: { icon: List, label: "List view" },
  kanban: { icon: Columns3, label: "Kanban view" },
  calendar: { icon: Calendar, label: "Calendar view" },
};

/** The new mode after a toggle reported its pressed items, or null when nothing changes. */
export function nextViewMode(pressed: readonly string[], current: ViewMode): ViewMode | null {
  if (pressed.length === 0) return null;
  const next = (pressed.find((mode) => mode !== current) ?? pressed[0]) as ViewMode;
  return next !== current ? next : null;
}

export interface ModeToggleProps {
  mode: ViewMode;
  onModeChange: (mode: ViewMode) => void;
  modes?: readonly ViewMode[];
}

/** The switch between a view's display modes; exactly one is always pressed. */
export function ModeToggle({ mode, onModeChange, modes = ["list", "kanban"] }: ModeToggleProps) {
  return (
    <ToggleGroup
      data-slot="mode-toggle"
      className="border"
      value={[mode]}
      onValueChange={(pressed: string[]) => {
        const next = nextViewMode(pressed, mode);
        if (next) onModeChange(next);
      }}
    >
      {modes.map((item) => {
        const { icon: Icon, label } = MODE_ITEMS[item];
        return (
          <ToggleGroupItem key={item} value={item} aria-label={label} title={label}>
            <Icon className="size-3.5" aria-hidden="true" />
          </ToggleGroupItem>
        );
      })}
    </ToggleGroup>
  );
}
