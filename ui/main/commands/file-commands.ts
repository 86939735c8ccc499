import { Copy, ExternalLink, FileText, FolderOpen, Link } from "lucide-react";
import { commands } from "../../shared/bindings";
import { t, type TextKey } from "../../shared/i18n/i18n";
import { writeClipboardText } from "../../shared/platform/clipboard";
import { openPath, openUrl, revealItemsInDir } from "../../shared/platform/opener";
import { getPlatform } from "../../shared/platform/os";
import { canRunFileCommand, getTargetEntity } from "./availability";
import { copyText } from "./clipboard";
import { getPlatformLabels } from "./platform-labels";
import { dynamicLabel } from "./registry";
import type { CommandContext, CommandDefinition, TargetEntity } from "./types";

const ON_ENTITIES = ["task", "project", "area"] as const;

/** Runs `act` on the target entity; without one the command does nothing. */
function onTarget(act: (context: CommandContext, target: TargetEntity) => Promise<void>) {
  return async (context: CommandContext) => {
    const target = getTargetEntity(context);
    if (target) await act(context, target);
  };
}

/** Runs one step; its failure shows the error toast of `errorKey`, its success that of `successKey`. */
async function reported(
  context: CommandContext,
  step: () => Promise<unknown>,
  errorKey: TextKey,
  successKey?: TextKey,
): Promise<void> {
  try {
    await step();
  } catch {
    context.showToast(t(errorKey), "error");
    return;
  }
  if (successKey) context.showToast(t(successKey), "success");
}

/** The link the deep-link handler opens the entity's file with. */
export function localUrl(path: string): string {
  return `quorla://open?path=${encodeURIComponent(path)}`;
}

async function copyAsMarkdown(context: CommandContext, target: TargetEntity): Promise<void> {
  try {
    const content = await commands.getEntityRawContent(target.type, target.id);
    if (content.status === "error") {
      context.showToast(t("commands.copyAsMarkdown.error"), "error");
      return;
    }
    await writeClipboardText(content.data);
  } catch {
    context.showToast(t("commands.copyAsMarkdown.error"), "error");
    return;
  }
  context.showToast(t("commands.copyAsMarkdown.success"), "success");
}

/** Three file commands and three clipboard commands on one task, project or area. */
export const fileCommands: CommandDefinition[] = [
  {
    id: "reveal-in-finder",
    // The file manager's name is the platform's.
    get labelKey() {
      return dynamicLabel(getPlatformLabels(getPlatform()).revealInFileManager);
    },
    descriptionKey: "commands.revealInFinder.description",
    icon: FolderOpen,
    group: "file",
    keywords: ["reveal", "finder", "explorer", "show", "folder", "directory"],
    surfaces: { commandPalette: true, contextMenu: ON_ENTITIES },
    isAvailable: canRunFileCommand,
    execute: onTarget((context, { path }) =>
      reported(context, () => revealItemsInDir([path]), "commands.revealInFinder.error"),
    ),
  },
  {
    id: "open-in-default-app",
    labelKey: "commands.openInDefaultApp.label",
    descriptionKey: "commands.openInDefaultApp.description",
    icon: ExternalLink,
    group: "file",
    keywords: ["open", "default", "app", "application", "editor"],
    surfaces: { commandPalette: true, contextMenu: ON_ENTITIES },
    isAvailable: canRunFileCommand,
    execute: onTarget((context, { path }) =>
      reported(context, () => openPath(path), "commands.openInDefaultApp.error"),
    ),
  },
  {
    id: "open-in-obsidian",
    labelKey: "commands.openInObsidian.label",
    descriptionKey: "commands.openInObsidian.description",
    icon: ExternalLink,
    group: "file",
    keywords: ["open", "obsidian", "vault", "note"],
    surfaces: { commandPalette: true, contextMenu: ON_ENTITIES },
    isAvailable: (context) => canRunFileCommand(context) && context.isObsidianEnabled(),
    execute: onTarget((context, { path }) =>
      reported(
        context,
        () => openUrl(`obsidian://open?path=${encodeURIComponent(path)}`),
        "commands.openInObsidian.error",
      ),
    ),
  },
  {
    id: "copy-file-path",
    labelKey: "commands.copyFilePath.label",
    descriptionKey: "commands.copyFilePath.description",
    icon: Copy,
    group: "clipboard",
    shortcut: "Alt+CmdOrCtrl+C",
    keywords: ["copy", "path", "file", "location"],
    surfaces: { commandPalette: true, contextMenu: ON_ENTITIES },
    isAvailable: canRunFileCommand,
    execute: onTarget((context, { path }) =>
      reported(
        context,
        () => copyText(path),
        "commands.copyFilePath.error",
        "commands.copyFilePath.success",
      ),
    ),
  },
  {
    id: "copy-local-url",
    labelKey: "commands.copyLocalUrl.label",
    descriptionKey: "commands.copyLocalUrl.description",
    icon: Link,
    group: "clipboard",
    keywords: ["copy", "url", "link", "local", "quorla"],
    surfaces: { commandPalette: true, contextMenu: ON_ENTITIES },
    isAvailable: canRunFileCommand,
    execute: onTarget((context, { path }) =>
      reported(
        context,
        () => copyText(localUrl(path)),
        "commands.copyLocalUrl.error",
        "commands.copyLocalUrl.success",
      ),
    ),
  },
  {
    id: "copy-as-markdown",
    labelKey: "commands.copyAsMarkdown.label",
    descriptionKey: "commands.copyAsMarkdown.description",
    icon: FileText,
    group: "clipboard",
    keywords: ["copy", "markdown", "md", "file", "content"],
    surfaces: { commandPalette: true, contextMenu: ON_ENTITIES },
    isAvailable: canRunFileCommand,
    execute: onTarget(copyAsMarkdown),
  },
];
