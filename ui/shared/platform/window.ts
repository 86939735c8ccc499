/** The handle of the page's own window and the shell's window events. */
import { invoke, pageInterface, type InvokeArgs } from "../ipc";
import { listen, type EventTarget, type IpcEvent, type UnlistenFn } from "./events";

/** Shell events of one window, delivered to that window's own listeners. */
export const WINDOW_EVENTS = {
  resized: "quorla://resize",
  focus: "quorla://focus",
  blur: "quorla://blur",
  closeRequested: "quorla://close-requested",
} as const;

export interface WindowHandle {
  readonly label: string;
  close(): Promise<void>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  isFullscreen(): Promise<boolean>;
  isFocused(): Promise<boolean>;
  setFullscreen(value: boolean): Promise<void>;
  unminimize(): Promise<void>;
  setFocus(): Promise<void>;
  /** Moves the window with the pointer while its button is held (the title bar's drag region). */
  startDragging(): Promise<void>;
  onResized(handler: (event: IpcEvent<unknown>) => void): Promise<UnlistenFn>;
  onFocusChanged(handler: (event: IpcEvent<boolean>) => void): Promise<UnlistenFn>;
  /**
   * Has every close of the window (its buttons, the window manager, the menu's Close and Quit)
   * handed to `handler` first; the window stays until the page calls `close()` or the shell's
   * grace time is over.
   */
  onCloseRequested(handler: () => void): Promise<UnlistenFn>;
}

/** The handle of the page's own window; its label comes from the page interface's metadata. */
export function getCurrentWindow(): WindowHandle {
  const label = pageInterface().metadata.currentWindow.label;
  const call = <T>(command: string, extra: InvokeArgs = {}) =>
    invoke<T>(`plugin:window|${command}`, { label, ...extra });
  const own: EventTarget = { kind: "Window", label };
  return {
    label,
    close: () => call("close"),
    minimize: () => call("minimize"),
    toggleMaximize: () => call("toggle_maximize"),
    isMaximized: () => call<boolean>("is_maximized"),
    maximize: () => call("maximize"),
    unmaximize: () => call("unmaximize"),
    isFullscreen: () => call<boolean>("is_fullscreen"),
    isFocused: () => call<boolean>("is_focused"),
    setFullscreen: (value) => call("set_fullscreen", { value }),
    unminimize: () => call("unminimize"),
    setFocus: () => call("set_focus"),
    startDragging: () => call("start_dragging"),
    onResized: (handler) => listen(WINDOW_EVENTS.resized, handler, { target: own }),
    onCloseRequested: (handler) =>
      listen(WINDOW_EVENTS.closeRequested, () => handler(), { target: own }),
    async onFocusChanged(handler) {
      const onFocus = await listen<unknown>(
        WINDOW_EVENTS.focus,
        (event) => handler({ ...event, payload: true }),
        { target: own },
      );
      let onBlur: UnlistenFn;
      try {
        onBlur = await listen<unknown>(
          WINDOW_EVENTS.blur,
          (event) => handler({ ...event, payload: false }),
          { target: own },
        );
      } catch (error) {
        onFocus();
        throw error;
      }
      return () => {
        onFocus();
        onBlur();
      };
    },
  };
}
