import type { Platform } from "../../shared/platform/os";

/** The names a platform gives its file manager, keys and menu items. */
export interface PlatformLabels {
  revealInFileManager: string;
  fileManagerName: string;
  modifierKey: string;
  modifierKeySymbol: string;
  optionKey: string;
  optionKeySymbol: string;
  preferencesLabel: string;
  quitLabel: string;
  trashName: string;
}

const MACOS: PlatformLabels = {
  revealInFileManager: "Reveal in Finder",
  fileManagerName: "Finder",
  modifierKey: "Cmd",
  modifierKeySymbol: "⌘",
  optionKey: "Option",
  optionKeySymbol: "⌥",
  preferencesLabel: "Preferences",
  quitLabel: "Quit",
  trashName: "Trash",
};

const WINDOWS: PlatformLabels = {
  revealInFileManager: "Show in Explorer",
  fileManagerName: "Explorer",
  modifierKey: "Ctrl",
  modifierKeySymbol: "Ctrl",
  optionKey: "Alt",
  optionKeySymbol: "Alt",
  preferencesLabel: "Settings",
  quitLabel: "Exit",
  trashName: "Recycle Bin",
};

const LINUX: PlatformLabels = {
  revealInFileManager: "Show in Files",
  fileManagerName: "Files",
  modifierKey: "Ctrl",
  modifierKeySymbol: "Ctrl",
  optionKey: "Alt",
  optionKeySymbol: "Alt",
  preferencesLabel: "Preferences",
  quitLabel: "Quit",
  trashName: "Trash",
};

/** The labels of "windows" and "linux"; any other platform gets the macOS ones. */
export function getPlatformLabels(platform: Platform | string): PlatformLabels {
  if (platform === "windows") return WINDOWS;
  if (platform === "linux") return LINUX;
  return MACOS;
}
