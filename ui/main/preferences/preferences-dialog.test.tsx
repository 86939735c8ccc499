import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppPreferences } from "../../shared/bindings";
import { resetPlatformForTests } from "../../shared/platform/os";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { preferenceKeys } from "../data/keys";
import { defaultPreferences } from "../data/preferences";
import { createQueryClient } from "../data/query-client";
import { ThemeProvider } from "../startup/theme-provider";
import { useUIStore } from "../stores/ui-store";
import { paneShortcuts } from "./quick-entry-pane";
import { PreferencesDialog } from "./preferences-dialog";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

const stored: AppPreferences = {
  ...defaultPreferences,
  language: "en",
  tasksDir: "/v/tasks",
  areasDir: "/v/areas",
  projectsDir: "/v/projects",
  ignore: ["*.tmp"],
};

describe("preferences dialog", () => {
  let ipc: FakeIpc;
  let client: QueryClient;

  beforeEach(() => {
    ipc = installFakeIpc();
    resetPlatformForTests();
    client = createQueryClient();
    localStorage.clear();
    let onDisk = stored;
    ipc
      .on("load_preferences", () => onDisk)
      .on("save_preferences", (args) => {
        onDisk = args.preferences as AppPreferences;
        return null;
      })
      .on("is_dev_mode", () => false)
      .on("get_default_quick_pane_shortcut", () => "CommandOrControl+Shift+.")
      .on("plugin:app|version", () => "0.1.2")
      .on("init_vault", () => null)
      .on("plugin:os|locale", () => "en-GB");
    useUIStore.getState().setPreferencesOpen(true);
    for (const kind of ["error", "success", "info"] as const) vi.mocked(toast[kind]).mockClear();
  });
  afterEach(() => {
    useUIStore.getState().setPreferencesOpen(false);
    client.clear();
    vi.useRealTimers();
  });

  // The dialog is mounted once for the whole window, as the layout mounts it.
  async function openDialog(pane?: string) {
    const view = render(
      <QueryClientProvider client={client}>
        <ThemeProvider>
          <PreferencesDialog />
        </ThemeProvider>
      </QueryClientProvider>,
    );
    await waitFor(() => expect(client.getQueryData(preferenceKeys.preferences())).toEqual(stored));
    if (pane) fireEvent.click(screen.getByRole("button", { name: pane }));
    return view;
  }
  const saved = () =>
    ipc.callsOf("save_preferences").map((args) => args.preferences as AppPreferences);
  const breadcrumb = () => screen.getByRole("navigation", { name: "breadcrumb" });

  async function choose(trigger: HTMLElement, option: string) {
    fireEvent.click(trigger);
    const item = await screen.findByRole("option", { name: option });
    // The list takes a click as a choice only after the pointer went down on the item.
    fireEvent.pointerDown(item);
    fireEvent.click(item);
  }

  it("lists the four panes in order and keeps the last one used when reopened", async () => {
    await openDialog();
    const dialog = screen.getByRole("dialog", { name: "Preferences" });
    expect(dialog).toHaveAccessibleDescription("Customize your application preferences here.");
    const sidebar = within(dialog).getByRole("complementary");
    const menu = within(sidebar)
      .getAllByRole("button")
      .map((item) => item.textContent);
    expect(menu).toEqual(["General", "Vault", "Quick Entry", "Advanced"]);
    expect(breadcrumb()).toHaveTextContent("PreferencesGeneral");
    expect(screen.getByText("Configure how the application looks and behaves.")).toBeVisible();

    fireEvent.click(screen.getByRole("button", { name: "Quick Entry" }));
    expect(breadcrumb()).toHaveTextContent("PreferencesQuick Entry");
    expect(screen.getByText("Shortcuts Within the Panel")).toBeVisible();

    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(useUIStore.getState().preferencesOpen).toBe(false);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    act(() => useUIStore.getState().setPreferencesOpen(true));
    expect(await screen.findByRole("dialog")).toBeInTheDocument();
    expect(breadcrumb()).toHaveTextContent("PreferencesQuick Entry");
  });

  it("applies a chosen theme, tells the other windows and saves it", async () => {
    await openDialog();
    await choose(screen.getByRole("combobox", { name: "Color Theme" }), "Dark");
    expect(document.documentElement).toHaveClass("dark");
    expect(localStorage.getItem("ui-theme")).toBe("dark");
    expect(ipc.callsOf("plugin:event|emit")).toEqual([
      { event: "theme-changed", payload: { theme: "dark" } },
    ]);
    await waitFor(() => expect(saved()).toEqual([{ ...stored, theme: "dark" }]));
    expect(toast.success).toHaveBeenCalledWith("Preferences saved");
  });

  it("closes an open list on Escape and keeps the dialog", async () => {
    await openDialog();
    fireEvent.click(screen.getByRole("combobox", { name: "Color Theme" }));
    const dark = await screen.findByRole("option", { name: "Dark" });
    fireEvent.keyDown(dark, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("option", { name: "Dark" })).toBeNull());
    expect(useUIStore.getState().preferencesOpen).toBe(true);
    expect(screen.getByRole("dialog", { name: "Preferences" })).toBeInTheDocument();
  });

  it("clears the tag input's text on Escape, leaves the field and keeps the dialog", async () => {
    await openDialog("Vault");
    const field = document.querySelector<HTMLInputElement>("[data-slot=tag-input] input");
    if (!field) throw new Error("no tag input");
    await waitFor(() => expect(field).toBeEnabled());
    field.focus();
    fireEvent.change(field, { target: { value: "draft-*" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(field).toHaveValue("");
    expect(field).not.toHaveFocus();
    expect(useUIStore.getState().preferencesOpen).toBe(true);
    expect(screen.getByRole("dialog", { name: "Preferences" })).toBeInTheDocument();
    expect(saved()).toEqual([]);
  });

  it("opens each pane at its top", async () => {
    await openDialog("Vault");
    const scroller = () => screen.getByText("Vault Directories").closest(".overflow-y-auto");
    const first = scroller();
    if (!first) throw new Error("no scroll box");
    first.scrollTop = 240;
    fireEvent.click(screen.getByRole("button", { name: "Advanced" }));
    const next = screen.getByText(/About this app/).closest(".overflow-y-auto");
    expect(next).not.toBe(first);
    expect(next?.scrollTop).toBe(0);
  });

  it("stores System Default as null and follows the system locale", async () => {
    await openDialog();
    const language = screen.getByRole("combobox", { name: "Language" });
    expect(language).toHaveTextContent("English");
    await choose(language, "System Default");
    await waitFor(() => expect(saved()).toEqual([{ ...stored, language: null }]));
    expect(ipc.callsOf("plugin:os|locale")).toHaveLength(1);
  });

  it("does not save a language when switching to it failed", async () => {
    ipc.on("plugin:os|locale", () => {
      throw "not allowed";
    });
    await openDialog();
    await choose(screen.getByRole("combobox", { name: "Language" }), "System Default");
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Something went wrong"));
    expect(saved()).toEqual([]);
  });

  it("stores the switches as true, and as null when switched off", async () => {
    await openDialog();
    const obsidian = screen.getByRole("switch", { name: "Show Obsidian Features" });
    fireEvent.click(obsidian);
    await waitFor(() => expect(saved()).toEqual([{ ...stored, showObsidianFeatures: true }]));
    await waitFor(() => expect(obsidian).toBeChecked());
    fireEvent.click(obsidian);
    await waitFor(() => expect(saved()[1]).toEqual({ ...stored, showObsidianFeatures: null }));
    await waitFor(() => expect(obsidian).not.toBeChecked());

    fireEvent.click(screen.getByRole("switch", { name: "Permanently Delete Tasks" }));
    await waitFor(() => expect(saved()[2]).toEqual({ ...stored, permanentDeleteTasks: true }));
  });

  it("adds the generic toast to a failed switch and keeps it off", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    ipc.on("save_preferences", () => {
      throw "Permission denied";
    });
    await openDialog();
    const obsidian = screen.getByRole("switch", { name: "Show Obsidian Features" });
    fireEvent.click(obsidian);
    await act(() => vi.advanceTimersByTimeAsync(1_100));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Something went wrong"));
    expect(vi.mocked(toast.error).mock.calls.map(([title]) => title)).toEqual([
      "Failed to save preferences",
      "Failed to save preferences",
      "Something went wrong",
    ]);
    expect(obsidian).not.toBeChecked();
  });

  it("disables what writes preferences until they have loaded, and while a save runs", async () => {
    let release: (value: AppPreferences) => void = () => {};
    ipc.on("load_preferences", () => new Promise<AppPreferences>((done) => (release = done)));
    render(
      <QueryClientProvider client={client}>
        <PreferencesDialog />
      </QueryClientProvider>,
    );
    const obsidian = await screen.findByRole("switch", { name: "Show Obsidian Features" });
    expect(obsidian).toHaveAttribute("data-disabled");
    await act(async () => release(stored));
    await waitFor(() => expect(obsidian).not.toHaveAttribute("data-disabled"));

    let finish: (value: null) => void = () => {};
    ipc.on("save_preferences", () => new Promise<null>((done) => (finish = done)));
    fireEvent.click(obsidian);
    await waitFor(() => expect(obsidian).toHaveAttribute("data-disabled"));
    expect(screen.getByRole("combobox", { name: "Color Theme" })).toHaveAttribute("data-disabled");
    await act(async () => finish(null));
    await waitFor(() => expect(obsidian).not.toHaveAttribute("data-disabled"));
  });

  describe("Vault pane", () => {
    it("saves a chosen directory and re-initialises the vault with it", async () => {
      ipc.on("plugin:dialog|open", () => "/w/tasks");
      await openDialog("Vault");
      expect(screen.getByLabelText("Tasks Directory")).toHaveValue("/v/tasks");
      const choosers = screen.getAllByRole("button", { name: "Choose..." });
      fireEvent.click(choosers[0]);
      await waitFor(() => expect(ipc.callsOf("init_vault")).toHaveLength(1));
      expect(ipc.callsOf("plugin:dialog|open")).toEqual([
        { options: { directory: true, multiple: false, defaultPath: "/v/tasks" } },
      ]);
      expect(saved()).toEqual([{ ...stored, tasksDir: "/w/tasks" }]);
      expect(ipc.callsOf("init_vault")[0]).toEqual({
        tasksDir: "/w/tasks",
        projectsDir: "/v/projects",
        areasDir: "/v/areas",
        ignore: ["*.tmp"],
      });
      await waitFor(() => expect(screen.getByLabelText("Tasks Directory")).toHaveValue("/w/tasks"));
    });

    it("changes nothing when the chooser is cancelled", async () => {
      ipc.on("plugin:dialog|open", () => null);
      await openDialog("Vault");
      fireEvent.click(screen.getAllByRole("button", { name: "Choose..." })[1]);
      await waitFor(() => expect(ipc.callsOf("plugin:dialog|open")).toHaveLength(1));
      await act(() => Promise.resolve());
      expect(saved()).toEqual([]);
    });

    it("clears a directory as null without touching the vault", async () => {
      await openDialog("Vault");
      fireEvent.click(screen.getByRole("button", { name: "Clear Areas Directory" }));
      await waitFor(() => expect(saved()).toEqual([{ ...stored, areasDir: null }]));
      await waitFor(() => expect(screen.getByLabelText("Areas Directory")).toHaveValue(""));
      expect(screen.getByLabelText("Areas Directory")).toHaveAttribute(
        "placeholder",
        "Not configured",
      );
      expect(screen.queryByRole("button", { name: "Clear Areas Directory" })).toBeNull();
      expect(ipc.callsOf("init_vault")).toEqual([]);
    });

    it("adds a trimmed ignore pattern, which re-initialises the vault", async () => {
      await openDialog("Vault");
      const patterns = screen.getByRole("group", { name: "Ignored Patterns" });
      const field = within(patterns).getByRole("textbox");
      fireEvent.change(field, { target: { value: "  draft-*  " } });
      fireEvent.keyDown(field, { key: "Enter" });
      await waitFor(() => expect(saved()).toEqual([{ ...stored, ignore: ["*.tmp", "draft-*"] }]));
      await waitFor(() => expect(ipc.callsOf("init_vault")).toHaveLength(1));
    });

    it("imports the companion configuration, keeping what it leaves unset", async () => {
      ipc.on("read_cli_config", () => ({
        tasksDir: "/cli/tasks",
        areasDir: null,
        projectsDir: null,
        ignore: null,
      }));
      await openDialog("Vault");
      fireEvent.click(screen.getByRole("button", { name: "Read from CLI Config" }));
      await waitFor(() =>
        expect(toast.success).toHaveBeenCalledWith("Settings imported from CLI config"),
      );
      expect(saved()).toEqual([{ ...stored, tasksDir: "/cli/tasks" }]);
      expect(ipc.callsOf("init_vault")).toHaveLength(1);
    });

    it("offers the dummy vault only in a development build", async () => {
      await openDialog("Vault");
      await waitFor(() => expect(ipc.callsOf("is_dev_mode")).toHaveLength(1));
      expect(screen.queryByRole("button", { name: "Use Dummy Vault" })).toBeNull();

      client.clear();
      ipc
        .on("is_dev_mode", () => true)
        .on("get_dummy_vault_paths", () => ({ tasksDir: "", areasDir: "", projectsDir: "" }));
      const other = await openDialog("Vault");
      fireEvent.click(
        await within(other.container.ownerDocument.body).findByRole("button", {
          name: "Use Dummy Vault",
        }),
      );
      await waitFor(() => expect(toast.success).toHaveBeenCalledWith("Paths set to dummy vault"));
      expect(saved()).toEqual([{ ...stored, tasksDir: "", areasDir: "", projectsDir: "" }]);
      // Empty directories are stored but leave the vault in force alone.
      expect(ipc.callsOf("init_vault")).toEqual([]);
    });
  });

  it("shows the quick-pane shortcut and the panel's keys with this platform's modifier", async () => {
    await openDialog("Quick Entry");
    await waitFor(() => expect(screen.getByText("Ctrl+Shift+.")).toBeVisible());
    const keys = paneShortcuts("linux").map((entry) => entry.keys.join(" "));
    expect(keys).toEqual([
      "Ctrl Enter",
      "Ctrl Shift Enter",
      "Ctrl T",
      "Ctrl D",
      "Ctrl Shift D",
      "Alt Shift D",
      "Ctrl S",
      "Esc",
    ]);
    expect(paneShortcuts("macos")[1].keys).toEqual(["⇧", "⌘", "↩"]);
    expect(paneShortcuts("macos")[5].keys).toEqual(["⌃", "⇧", "⌘", "D"]);
    // The pane names no platform.
    expect(screen.getByText(/capture tasks from anywhere using/)).toBeVisible();
    expect(screen.queryByText(/macOS/)).toBeNull();
    expect(screen.getByText("Toggle notes field")).toBeVisible();
  });

  it("shows a refused shortcut's native error and stays usable", async () => {
    ipc.on("update_quick_pane_shortcut", () => {
      throw "Failed to register shortcut 'CmdOrCtrl+Alt+J': Ctrl+Alt+J is already taken";
    });
    await openDialog("Quick Entry");
    const recorder = await screen.findByText("Ctrl+Shift+.");
    fireEvent.click(recorder);
    fireEvent.keyDown(recorder, { key: "j", code: "KeyJ", ctrlKey: true, altKey: true });
    fireEvent.keyUp(recorder, { key: "j", code: "KeyJ", ctrlKey: true, altKey: true });
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith("Failed to register shortcut", {
        description: "Failed to register shortcut 'CmdOrCtrl+Alt+J': Ctrl+Alt+J is already taken",
      }),
    );
    expect(saved()).toEqual([]);
    await waitFor(() => expect(screen.getByText("Ctrl+Shift+.").closest("button")).toBeEnabled());
    expect(screen.getByRole("dialog", { name: "Preferences" })).toBeInTheDocument();
  });

  it("shows the version and tells of a settings directory that cannot be opened", async () => {
    ipc.on("open_app_data_dir", () => {
      throw "No file manager";
    });
    await openDialog("Advanced");
    expect(await screen.findByText("0.1.2")).toBeVisible();
    fireEvent.click(screen.getByRole("button", { name: "Open Settings Directory" }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Something went wrong"));
  });
});
