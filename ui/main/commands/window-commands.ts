import { t, type TextKey } from "../../shared/i18n/i18n";
import { getCurrentWindow, type WindowHandle } from "../../shared/platform/window";
import type { ShortcutChord } from "../../shared/shortcuts/shortcuts";
import type { CommandContext, CommandDefinition } from "./types";

// The shell refuses with a text of its own (not an Error): that text is the message to show.
function failureMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string" && error !== "") return error;
  return "Unknown error";
}

/**
 * A command on the page's own window. A refusal of the shell is reported by a toast with its
 * message, and the command itself still succeeds.
 */
function windowCommand(
  id: string,
  labelKey: TextKey,
  descriptionKey: TextKey,
  failureKey: TextKey,
  act: (window: WindowHandle, context: CommandContext) => Promise<void>,
  shortcut?: ShortcutChord,
): CommandDefinition {
  return {
    id,
    labelKey,
    descriptionKey,
    ...(shortcut ? { shortcut } : {}),
    execute: async (context) => {
      try {
        await act(getCurrentWindow(), context);
      } catch (error) {
        context.showToast(t(failureKey, { message: failureMessage(error) }), "error");
      }
    },
  };
}

/** Close, minimise, maximise and full screen of the current window. */
export const windowCommands: CommandDefinition[] = [
  windowCommand(
    "window-close",
    "commands.windowClose.label",
    "commands.windowClose.description",
    "toast.error.windowCloseFailed",
    // The page goes with the window: the last edit and the writes on their way finish first.
    async (window, context) => {
      await context.finishPendingWrites();
      await window.close();
    },
    "CmdOrCtrl+W",
  ),
  windowCommand(
    "window-minimize",
    "commands.windowMinimize.label",
    "commands.windowMinimize.description",
    "toast.error.windowMinimizeFailed",
    (window) => window.minimize(),
    "CmdOrCtrl+M",
  ),
  windowCommand(
    "window-toggle-maximize",
    "commands.windowToggleMaximize.label",
    "commands.windowToggleMaximize.description",
    "toast.error.windowMaximizeFailed",
    (window) => window.toggleMaximize(),
  ),
  windowCommand(
    "window-fullscreen",
    "commands.windowFullscreen.label",
    "commands.windowFullscreen.description",
    "toast.error.fullscreenEnterFailed",
    (window) => window.setFullscreen(true),
    // Away from macOS F11 is the full-screen toggle's.
    { mac: "F11" },
  ),
  windowCommand(
    "window-exit-fullscreen",
    "commands.windowExitFullscreen.label",
    "commands.windowExitFullscreen.description",
    "toast.error.fullscreenExitFailed",
    (window) => window.setFullscreen(false),
  ),
];
