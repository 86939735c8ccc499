import { isTextKey, t } from "../../shared/i18n/i18n";
import type { CommandDefinition } from "../commands/types";

/** The palette's group order; a group not listed comes after these, in order of appearance. */
export const PALETTE_GROUP_ORDER: readonly string[] = [
  "navigation",
  "areas",
  "projects",
  "tasks",
  "view",
  "settings",
  "help",
  "app",
  "other",
];

export interface PaletteGroup {
  id: string;
  commands: CommandDefinition[];
}

function rank(id: string): number {
  const index = PALETTE_GROUP_ORDER.indexOf(id);
  return index < 0 ? PALETTE_GROUP_ORDER.length : index;
}

/**
 * The palette's rows: the commands that do not keep out of the palette, grouped by their group
 * ("other" when they have none), the groups in palette order, the commands in listing order.
 */
export function paletteGroups(commands: readonly CommandDefinition[]): PaletteGroup[] {
  const groups = new Map<string, CommandDefinition[]>();
  for (const command of commands) {
    if (command.surfaces?.commandPalette === false) continue;
    const id = command.group ?? "other";
    const group = groups.get(id);
    if (group) group.push(command);
    else groups.set(id, [command]);
  }
  // The sort is stable: groups of equal rank keep the order of their first command.
  return [...groups]
    .map(([id, grouped]) => ({ id, commands: grouped }))
    .sort((a, b) => rank(a.id) - rank(b.id));
}

/** A group's heading: its text in the current language, else its id with a capital. */
export function groupHeading(id: string): string {
  const key = `commands.group.${id}`;
  if (isTextKey(key)) {
    const text = t(key);
    if (text !== key) return text;
  }
  return id.charAt(0).toUpperCase() + id.slice(1);
}
