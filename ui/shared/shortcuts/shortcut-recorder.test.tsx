import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc } from "../../test/fake-ipc";
import { resetPlatformForTests } from "../platform/os";
import { Dialog, DialogContent, DialogTitle } from "../ui/dialog";
import { ShortcutRecorder } from "./shortcut-recorder";

const DEFAULT = "CommandOrControl+Shift+.";

function renderRecorder(platform: string, value: string | null, disabled = false) {
  installFakeIpc("main", platform);
  resetPlatformForTests();
  const onChange = vi.fn();
  const onOuterKey = vi.fn();
  render(
    <div onKeyDown={onOuterKey}>
      <ShortcutRecorder
        value={value}
        defaultValue={DEFAULT}
        onChange={onChange}
        disabled={disabled}
      />
    </div>,
  );
  return { onChange, onOuterKey, control: screen.getAllByRole("button")[0] };
}

const down = (key: string, code: string, init: KeyboardEventInit = {}) =>
  fireEvent.keyDown(document.activeElement ?? document.body, { key, code, ...init });
const up = (key: string, code: string, init: KeyboardEventInit = {}) =>
  fireEvent.keyUp(document.activeElement ?? document.body, { key, code, ...init });

describe("shortcut recorder", () => {
  afterEach(() => {
    resetPlatformForTests();
  });

  it("shows the stored value, or the default in muted type, through the display table", () => {
    const { control } = renderRecorder("macos", "CmdOrCtrl+Shift+K");
    expect(control).toHaveTextContent("⌘⇧K");
    expect(control).not.toHaveClass("text-muted-foreground");
    expect(screen.getByRole("button", { name: "Reset" })).toBeInTheDocument();
  });

  it("shows the default muted and offers no Reset without a stored value", () => {
    const { control } = renderRecorder("linux", null);
    expect(control).toHaveTextContent("Ctrl+Shift+.");
    expect(control).toHaveClass("text-muted-foreground");
    expect(screen.queryByRole("button", { name: "Reset" })).toBeNull();
  });

  it("records Command, Shift and K pressed in turn and reports them when K is released", () => {
    const { onChange, onOuterKey, control } = renderRecorder("macos", null);
    fireEvent.click(control);
    expect(control).toHaveFocus();
    expect(control).toHaveTextContent("Press shortcut...");

    expect(down("Meta", "MetaLeft", { metaKey: true })).toBe(false);
    down("Shift", "ShiftLeft", { metaKey: true, shiftKey: true });
    expect(control).toHaveTextContent("Press shortcut...");
    down("K", "KeyK", { metaKey: true, shiftKey: true });
    expect(control).toHaveTextContent("⌘⇧K");
    expect(onChange).not.toHaveBeenCalled();
    expect(up("K", "KeyK", { metaKey: true, shiftKey: true })).toBe(false);
    expect(onChange.mock.calls).toEqual([["CmdOrCtrl+Shift+K"]]);
    // No key reached the page while recording.
    expect(onOuterKey).not.toHaveBeenCalled();
    // Back to idle: the value is the caller's to store, so the default still shows.
    expect(control).toHaveTextContent("⌘⇧.");
  });

  it("keeps recording when modifiers are released alone or a key comes without one", () => {
    const { onChange, control } = renderRecorder("linux", null);
    fireEvent.keyDown(control, { key: "Enter" });
    down("Control", "ControlLeft", { ctrlKey: true });
    up("Control", "ControlLeft");
    down("k", "KeyK");
    up("k", "KeyK");
    expect(onChange).not.toHaveBeenCalled();
    expect(control).toHaveTextContent("Press shortcut...");
    // A later combination replaces an earlier one before anything is released.
    down("j", "KeyJ", { ctrlKey: true });
    down("k", "KeyK", { ctrlKey: true, altKey: true });
    up("k", "KeyK");
    expect(onChange.mock.calls).toEqual([["CmdOrCtrl+Alt+K"]]);
  });

  // The web view here reports no Meta flag while Super is held: the recorder follows the key.
  it("records Super held with Shift and K as Super off macOS, never as Control", () => {
    const { onChange, control } = renderRecorder("linux", null);
    fireEvent.click(control);
    down("Super", "OSLeft");
    down("Shift", "ShiftLeft", { shiftKey: true });
    down("K", "KeyK", { shiftKey: true });
    expect(control).toHaveTextContent("Shift+Win+K");
    up("Shift", "ShiftLeft");
    expect(onChange.mock.calls).toEqual([["Shift+Super+K"]]);
    // Super is let go after the recording ended, where the recorder no longer listens; the next
    // recording must not take it as still held.
    up("Super", "OSLeft");
    fireEvent.click(control);
    down("k", "KeyK", { ctrlKey: true });
    up("k", "KeyK");
    expect(onChange.mock.calls.at(-1)).toEqual(["CmdOrCtrl+K"]);
  });

  it("reports the default's exact text as null and anything else unchanged", () => {
    const { onChange, control } = renderRecorder("macos", "CmdOrCtrl+K");
    fireEvent.keyDown(control, { key: " " });
    down(".", "Period", { metaKey: true, shiftKey: true });
    up(".", "Period");
    // The recorder's own text for the default's keys differs from the default's text.
    expect(onChange.mock.calls).toEqual([["CmdOrCtrl+Shift+Period"]]);
  });

  it("cancels on Escape without letting the dialog see it, and on a focus loss", () => {
    const { onChange, onOuterKey, control } = renderRecorder("linux", "CmdOrCtrl+K");
    fireEvent.click(control);
    down("k", "KeyK", { ctrlKey: true, shiftKey: true });
    expect(down("Escape", "Escape")).toBe(false);
    up("Escape", "Escape");
    expect(onOuterKey).not.toHaveBeenCalled();
    expect(onChange).not.toHaveBeenCalled();
    expect(control).toHaveTextContent("Ctrl+K");

    fireEvent.click(control);
    down("k", "KeyK", { ctrlKey: true });
    fireEvent.blur(control);
    up("k", "KeyK");
    expect(onChange).not.toHaveBeenCalled();
    expect(control).toHaveTextContent("Ctrl+K");
    // Keys reach the page again once the recording has ended.
    down("k", "KeyK");
    expect(onOuterKey).toHaveBeenCalledTimes(1);
  });

  it("leaves the dialog around it open on Escape while recording, and only then", () => {
    installFakeIpc("main", "linux");
    resetPlatformForTests();
    const onOpenChange = vi.fn();
    render(
      <Dialog open onOpenChange={onOpenChange}>
        <DialogContent>
          <DialogTitle>Preferences</DialogTitle>
          <ShortcutRecorder value={null} defaultValue={DEFAULT} onChange={() => {}} />
        </DialogContent>
      </Dialog>,
    );
    const control = screen.getByRole("button", { name: "Ctrl+Shift+." });
    fireEvent.click(control);
    down("Escape", "Escape");
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(control).toHaveTextContent("Ctrl+Shift+.");
    down("Escape", "Escape");
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("resets to null", () => {
    const { onChange } = renderRecorder("linux", "CmdOrCtrl+K");
    fireEvent.click(screen.getByRole("button", { name: "Reset" }));
    expect(onChange.mock.calls).toEqual([[null]]);
  });

  it("does not record while disabled", () => {
    const { onChange, control } = renderRecorder("linux", "CmdOrCtrl+K", true);
    expect(control).toBeDisabled();
    expect(screen.queryByRole("button", { name: "Reset" })).toBeNull();
    fireEvent.click(control);
    down("k", "KeyK", { ctrlKey: true });
    up("k", "KeyK");
    expect(onChange).not.toHaveBeenCalled();
  });
});
