import { beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc, type FakeIpc } from "../test/fake-ipc";
import { commands } from "./bindings";

const notConfigured = { type: "notConfigured", message: "Vault not initialized" };

describe("typed bindings", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc();
  });

  it("wraps answers and error values in the result envelope", async () => {
    ipc.on("list_tasks", () => []);
    expect(await commands.listTasks()).toEqual({ status: "ok", data: [] });

    ipc.on("list_tasks", () => {
      throw notConfigured;
    });
    expect(await commands.listTasks()).toEqual({ status: "error", error: notConfigured });

    ipc.on("save_preferences", () => {
      throw "Invalid theme: must be 'light', 'dark', or 'system'";
    });
    expect(await commands.savePreferences({} as never)).toEqual({
      status: "error",
      error: "Invalid theme: must be 'light', 'dark', or 'system'",
    });
  });

  it("resolves a shell refusal of a vault command to a text error, not a record", async () => {
    ipc.on("update_task", () => {
      throw "invalid args `update` for command `update_task`: missing field `id`";
    });
    const result = await commands.updateTask({ id: "x" });
    expect(result.status).toBe("error");
    if (result.status === "error") expect(typeof result.error).toBe("string");
    // A command the native side does not know is refused the same way.
    expect(await commands.greet("you")).toEqual({
      status: "error",
      error: "Command greet not found",
    });
  });

  it("passes an Error object on instead of enveloping it", async () => {
    const failure = new Error("transport closed");
    ipc.on("refresh_vault", () => {
      throw failure;
    });
    await expect(commands.refreshVault()).rejects.toBe(failure);
  });

  it("gives the four bare answers as plain values and lets their rejections propagate", async () => {
    ipc
      .on("is_dev_mode", () => false)
      .on("is_vault_configured", () => true)
      .on("get_default_quick_pane_shortcut", () => "CommandOrControl+Shift+.")
      .on("get_dummy_vault_paths", () => ({ tasksDir: "", areasDir: "", projectsDir: "" }));
    expect(await commands.isDevMode()).toBe(false);
    expect(await commands.isVaultConfigured()).toBe(true);
    expect(await commands.getDefaultQuickPaneShortcut()).toBe("CommandOrControl+Shift+.");
    const paths = await commands.getDummyVaultPaths();
    expect(paths).toEqual({ tasksDir: "", areasDir: "", projectsDir: "" });
    expect(paths).not.toHaveProperty("status");

    ipc.on("is_vault_configured", () => {
      throw "boom";
    });
    await expect(commands.isVaultConfigured()).rejects.toBe("boom");
  });

  it.each([
    [
      "initVault with three arguments sends no ignore key",
      () => commands.initVault("/t", "/p", "/a"),
      "init_vault",
      { tasksDir: "/t", projectsDir: "/p", areasDir: "/a" },
    ],
    [
      "initVault with null ignore sends it",
      () => commands.initVault("/t", "/p", "/a", null),
      "init_vault",
      { tasksDir: "/t", projectsDir: "/p", areasDir: "/a", ignore: null },
    ],
    [
      "a notification with a title alone sends no body",
      () => commands.sendNativeNotification("Hi"),
      "send_native_notification",
      { title: "Hi" },
    ],
    [
      "deleteTask sends id and permanent",
      () => commands.deleteTask("abc", false),
      "delete_task",
      { id: "abc", permanent: false },
    ],
    [
      "getEntityRawContent sends camelCase keys",
      () => commands.getEntityRawContent("task", "abc"),
      "get_entity_raw_content",
      { entityType: "task", id: "abc" },
    ],
    [
      "updateTask nests the record under update",
      () => commands.updateTask({ id: "abc", title: "T", status: null }),
      "update_task",
      { update: { id: "abc", title: "T", status: null } },
    ],
    [
      "updateQuickPaneShortcut sends null for the default",
      () => commands.updateQuickPaneShortcut(null),
      "update_quick_pane_shortcut",
      { shortcut: null },
    ],
    [
      "loadPreferences sends an empty object",
      () => commands.loadPreferences(),
      "load_preferences",
      {},
    ],
  ] as const)("%s", async (_name, call, cmd, args) => {
    ipc.on(cmd, () => null);
    await call();
    expect(ipc.calls).toEqual([{ cmd, args }]);
  });

  it("answers dismissQuickPane with ok and null", async () => {
    ipc.on("dismiss_quick_pane", () => null);
    expect(await commands.dismissQuickPane()).toEqual({ status: "ok", data: null });
  });

  it("has one method per native command, in the command list's order", () => {
    expect(Object.keys(commands)).toEqual([
      "greet",
      "loadPreferences",
      "savePreferences",
      "sendNativeNotification",
      "saveEmergencyData",
      "loadEmergencyData",
      "cleanupOldRecoveryFiles",
      "showQuickPane",
      "dismissQuickPane",
      "toggleQuickPane",
      "getDefaultQuickPaneShortcut",
      "updateQuickPaneShortcut",
      "readCliConfig",
      "getAppDataDir",
      "openAppDataDir",
      "isDevMode",
      "getDummyVaultPaths",
      "initVault",
      "isVaultConfigured",
      "refreshVault",
      "listTasks",
      "listProjects",
      "listAreas",
      "getTask",
      "getProject",
      "getArea",
      "createTask",
      "createProject",
      "updateTask",
      "updateProject",
      "deleteTask",
      "getEntityRawContent",
    ]);
  });
});
