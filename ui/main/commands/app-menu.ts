/**
 * The application menu: seven submenus built from the commands available at build time plus a
 * few items of its own, installed as the window's menu bar, and built again whenever the
 * language, the open task or the cached areas and projects change. Every change is a complete
 * rebuild; a command that is unavailable at build time is left out, not shown disabled. The
 * focus plays no part: the task items follow the open task alone.
 */
import { i18n, t, type TextKey } from "../../shared/i18n/i18n";
import { appVersion } from "../../shared/platform/app";
import {
  setAsAppMenu,
  type MenuResource,
  type PredefinedMenuItem,
} from "../../shared/platform/menu";
import { getCurrentWindow } from "../../shared/platform/window";
import { shortcutOn } from "../../shared/shortcuts/shortcuts";
import { queryClient } from "../data/query-client";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { getCommandContext, withFocusedElement } from "./context";
import {
  createMenuInstaller,
  namesAreasOrProjects,
  watchQueryData,
  type MenuBuilder,
} from "./native-menus";
import { executeCommand, getAllCommands, getCommandLabel } from "./registry";
import type { CommandContext, CommandDefinition } from "./types";
import { checkForUpdatesFromMenu } from "./update-check";

/** The application's name in its menu: the application submenu's title and its own items. */
export const MENU_APP_NAME = "Quorla";

const TOOLKITS = "Built with GTK, WebKitGTK, React and TypeScript.";

/** The About box: the name, the running version and what the application is built with. */
export async function showAbout(): Promise<void> {
  const version = await appVersion().catch(() => "unknown");
  window.alert(`${MENU_APP_NAME}\n\nVersion: ${version}\n\n${TOOLKITS}`);
}

type Made = Promise<MenuResource> | null;

/** Builds the whole menu tree with `builder` for `context` in the current language. */
export async function buildMenuTree(
  builder: MenuBuilder,
  pageContext: CommandContext,
): Promise<MenuResource> {
  // The menu bar is no text field's neighbour: what has the focus when the menu is built (quick
  // search's field while it opens a task) or chosen from says nothing about the user typing.
  const context = withFocusedElement(pageContext, null);
  const available = getAllCommands(context);
  const byId = new Map(available.map((command) => [command.id, command]));
  const taskOpen = context.selectedTaskId !== null;
  const appName = { appName: MENU_APP_NAME };

  const separator = () => builder.separator();
  const predefined = (item: PredefinedMenuItem, key: TextKey, values?: Record<string, string>) =>
    builder.predefined(item, t(key, values));
  const own = (id: string, key: TextKey, act: () => unknown, values?: Record<string, string>) =>
    builder.item({ id, text: t(key, values) }, () => void act());

  // A failed outcome is shown: the menu is the one surface that reports it.
  const commandItem = (id: string, admit?: (command: CommandDefinition) => boolean): Made => {
    const command = byId.get(id);
    if (!command || (admit && !admit(command))) return null;
    return builder.item(
      {
        id,
        text: getCommandLabel(command),
        accelerator: shortcutOn(command.shortcut),
        enabled: true,
      },
      () => {
        void executeCommand(id, context).then((outcome) => {
          if (!outcome.success) context.showToast(outcome.error, "error");
        });
      },
    );
  };
  // Usable only while a task is open in the detail panel; outcomes are not shown.
  const taskItem = (id: string, withShortcut: boolean): Made => {
    const command = byId.get(id);
    if (!command) return null;
    const accelerator = withShortcut ? shortcutOn(command.shortcut) : undefined;
    return builder.item(
      { id, text: getCommandLabel(command), accelerator, enabled: taskOpen },
      () => void executeCommand(id, context),
    );
  };
  const inView = (command: CommandDefinition) => command.surfaces?.appMenu === "View";
  const submenu = async (text: string, entries: Made[]) => {
    const made = await Promise.all(
      entries.filter((entry): entry is Promise<MenuResource> => !!entry),
    );
    return builder.submenu(text, made);
  };

  const navigationList = async (
    prefix: string,
    text: TextKey,
    emptyId: string,
    emptyText: TextKey,
  ) => {
    const entries = available.filter((command) => command.id.startsWith(prefix));
    const items =
      entries.length > 0
        ? entries.map((command) =>
            builder.item(
              { id: command.id, text: getCommandLabel(command) },
              () => void executeCommand(command.id, context),
            ),
          )
        : [builder.item({ id: emptyId, text: t(emptyText), enabled: false }, () => {})];
    return builder.submenu(t(text), await Promise.all(items));
  };

  const silently = (act: () => Promise<void>) => () => act().catch(() => {});

  const submenus = await Promise.all([
    submenu(MENU_APP_NAME, [
      own("about", "menu.about", showAbout, appName),
      separator(),
      own("check-updates", "menu.checkForUpdates", checkForUpdatesFromMenu),
      separator(),
      commandItem("open-preferences"),
      separator(),
      predefined("Hide", "menu.hide", appName),
      predefined("HideOthers", "menu.hideOthers"),
      predefined("ShowAll", "menu.showAll"),
      separator(),
      predefined("Quit", "menu.quit", appName),
    ]),
    submenu(t("menu.file"), [
      commandItem("create-task", (command) => command.surfaces?.appMenu === "File"),
      separator(),
      taskItem("reveal-in-finder", false),
      taskItem("open-in-default-app", false),
      taskItem("open-in-obsidian", false),
      separator(),
      predefined("CloseWindow", "menu.closeWindow"),
    ]),
    submenu(t("menu.edit"), [
      predefined("Undo", "menu.undo"),
      predefined("Redo", "menu.redo"),
      separator(),
      predefined("Cut", "menu.cut"),
      predefined("Copy", "menu.copy"),
      taskItem("copy-file-path", true),
      predefined("Paste", "menu.paste"),
      separator(),
      taskItem("duplicate-task", true),
      separator(),
      taskItem("edit-scheduled-date", true),
      taskItem("set-scheduled-today", true),
      taskItem("edit-due-date", true),
      taskItem("edit-defer-date", true),
      taskItem("edit-status", true),
      separator(),
      predefined("SelectAll", "menu.selectAll"),
    ]),
    submenu(t("menu.view"), [
      commandItem("toggle-left-sidebar", inView),
      commandItem("toggle-right-sidebar", inView),
      separator(),
      commandItem("navigate-today", inView),
      commandItem("navigate-this-week", inView),
      commandItem("navigate-inbox", inView),
      commandItem("navigate-calendar", inView),
      commandItem("navigate-no-area", inView),
      separator(),
      commandItem("collapse-all-areas", inView),
      commandItem("expand-all-areas", inView),
      separator(),
      commandItem("toggle-fullscreen", inView),
      commandItem("toggle-command-palette", inView),
    ]),
    submenu(t("menu.go"), [
      navigationList("navigate-area-", "menu.go.areas", "no-areas", "menu.go.noAreas"),
      navigationList("navigate-project-", "menu.go.projects", "no-projects", "menu.go.noProjects"),
    ]),
    submenu(t("menu.window"), [
      predefined("Minimize", "menu.minimize"),
      own(
        "zoom",
        "menu.zoom",
        silently(() => getCurrentWindow().toggleMaximize()),
      ),
      separator(),
      own(
        "bring-all-to-front",
        "menu.bringAllToFront",
        silently(() => getCurrentWindow().setFocus()),
      ),
    ]),
    submenu(t("menu.helpMenu"), [commandItem("open-help")]),
  ]);
  return builder.menu(submenus);
}

const installer = createMenuInstaller(setAsAppMenu);

/**
 * Builds the menu for the current language, commands and cache and installs it as the window's
 * menu bar. Yields the menu, or null when a build started later has replaced it meanwhile;
 * rejects when building or installing fails (the previous menu then stays).
 */
export function buildApplicationMenu(
  context: CommandContext = getCommandContext(),
): Promise<MenuResource | null> {
  return installer.rebuild((builder) => buildMenuTree(builder, context));
}

/**
 * Rebuilds the menu on every language change, on every change of the open task, and whenever
 * the cached areas or projects change; a failed rebuild leaves the menu as it was. Yields the
 * function that removes the three triggers.
 */
export function installMenuRebuildTriggers(
  rebuild: () => Promise<unknown> = () => buildApplicationMenu(),
): () => void {
  const rebuildQuietly = () => void rebuild().catch(() => {});
  const onLanguage = () => rebuildQuietly();
  i18n.on("languageChanged", onLanguage);
  let openTaskId: string | null = null;
  const stopDetail = useTaskDetailStore.subscribe((state) => {
    if (state.openTaskId === openTaskId) return;
    openTaskId = state.openTaskId;
    rebuildQuietly();
  });
  const stopCache = watchQueryData(
    queryClient.getQueryCache(),
    namesAreasOrProjects,
    rebuildQuietly,
  );
  return () => {
    i18n.off("languageChanged", onLanguage);
    stopDetail();
    stopCache();
  };
}
