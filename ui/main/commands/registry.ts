/**
 * The command registry: every action of the main window as a `CommandDefinition`, looked up by
 * id. Menus, the palette, the keyboard and the title bar list commands through `getAllCommands`
 * and run one through `executeCommand`, which never throws. Besides the registered commands,
 * each listing builds one navigation command per active area and open project from the cache.
 */
import { Folder, FolderKanban } from "lucide-react";
import { t, type TextKey } from "../../shared/i18n/i18n";
import type { CommandContext, CommandDefinition, CommandOutcome, DynamicLabel } from "./types";

/** Looks up a label or description key (the shared text table's lookup by default). */
export type Translate = (key: TextKey) => string;

const DYNAMIC_PREFIX = "_dynamic:";

export function dynamicLabel(text: string): DynamicLabel {
  return `${DYNAMIC_PREFIX}${text}`;
}

/**
 * The navigation commands of the moment: one per area that is not archived, then one per project
 * that is neither done nor paused, in cache order.
 */
export function dynamicNavigationCommands(context: CommandContext): CommandDefinition[] {
  const areas = context.getAreas().filter((area) => area.status !== "archived");
  const projects = context
    .getProjects()
    .filter((project) => project.status !== "done" && project.status !== "paused");
  return [
    ...areas.map((area): CommandDefinition => ({
      id: `navigate-area-${area.id}`,
      labelKey: dynamicLabel(area.title),
      icon: Folder,
      group: "areas",
      keywords: ["area", "navigate", "go", area.title.toLowerCase()],
      surfaces: { commandPalette: true },
      execute: (ctx) => ctx.navigateToArea(area.id),
    })),
    ...projects.map((project): CommandDefinition => ({
      id: `navigate-project-${project.id}`,
      labelKey: dynamicLabel(project.title),
      icon: FolderKanban,
      group: "projects",
      keywords: ["project", "navigate", "go", project.title.toLowerCase()],
      surfaces: { commandPalette: true },
      execute: (ctx) => ctx.navigateToProject(project.id),
    })),
  ];
}

/** The label to show: the literal text of a dynamic label, else the translated key. */
export function getCommandLabel(command: CommandDefinition, translate: Translate = t): string {
  const { labelKey } = command;
  if (labelKey.startsWith(DYNAMIC_PREFIX)) return labelKey.slice(DYNAMIC_PREFIX.length);
  return translate(labelKey as TextKey);
}

// A predicate that throws counts as unavailable for listings (executeCommand reports it).
function availableNow(command: CommandDefinition, context: CommandContext): boolean {
  if (!command.isAvailable) return true;
  try {
    return command.isAvailable(context);
  } catch {
    return false;
  }
}

function matchesQuery(command: CommandDefinition, q: string, translate: Translate): boolean {
  const label = getCommandLabel(command, translate).toLowerCase();
  const description = command.descriptionKey ? translate(command.descriptionKey).toLowerCase() : "";
  const keywords = (command.keywords ?? []).join(" ").toLowerCase();
  return label.includes(q) || description.includes(q) || keywords.includes(q);
}

function failureMessage(error: unknown): string {
  return error instanceof Error ? error.message : "Unknown error";
}

export interface CommandRegistry {
  /** Stores each command under its id, in list order; an id already present keeps its place. */
  registerCommands(commands: readonly CommandDefinition[]): void;
  /**
   * The commands available in `context` now, registered ones first and then the navigation
   * commands, in order. With a query that is not blank and a translation function, only those
   * whose label, description or keywords contain the query lower-cased (not trimmed).
   */
  getAllCommands(
    context: CommandContext,
    query?: string,
    translate?: Translate,
  ): CommandDefinition[];
  /** Runs a command by id; always yields an outcome and never rejects. */
  executeCommand(id: string, context: CommandContext): Promise<CommandOutcome>;
}

export function createCommandRegistry(): CommandRegistry {
  const registered = new Map<string, CommandDefinition>();

  return {
    registerCommands(commands) {
      for (const command of commands) registered.set(command.id, command);
    },

    getAllCommands(context, query = "", translate) {
      const all = [...registered.values(), ...dynamicNavigationCommands(context)];
      const available = all.filter((command) => availableNow(command, context));
      if (query.trim() === "" || !translate) return available;
      const q = query.toLowerCase();
      return available.filter((command) => matchesQuery(command, q, translate));
    },

    async executeCommand(id, context) {
      try {
        const command =
          registered.get(id) ??
          dynamicNavigationCommands(context).find((candidate) => candidate.id === id);
        if (!command) return { success: false, error: `Command '${id}' not found` };
        if (command.isAvailable && !command.isAvailable(context)) {
          return { success: false, error: `Command '${id}' is not available` };
        }
        await command.execute(context);
        return { success: true };
      } catch (error) {
        return {
          success: false,
          error: `Failed to execute command '${id}': ${failureMessage(error)}`,
        };
      }
    },
  };
}

/** The page's one registry. */
export const commandRegistry = createCommandRegistry();

export const registerCommands = (commands: readonly CommandDefinition[]) =>
  commandRegistry.registerCommands(commands);

export const getAllCommands = (context: CommandContext, query?: string, translate?: Translate) =>
  commandRegistry.getAllCommands(context, query, translate);

export const executeCommand = (id: string, context: CommandContext) =>
  commandRegistry.executeCommand(id, context);
