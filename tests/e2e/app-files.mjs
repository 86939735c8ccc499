// End-to-end test that the files and folders the application makes for itself are closed to
// other users whatever the umask: after a first start (logs), a saved preference, a recovery
// document and a close (window state), every file it made is 0600 and every folder 0700.
//   node app-files.mjs BUILD_DIR
import assert from "node:assert/strict";
import { lstatSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative, resolve } from "node:path";
import { runTests, startSession, waitUntil } from "./lib.mjs";

const buildDir = resolve(process.argv[2] ?? "build");
const app = `${buildDir}/quorla-desktop`;

// The folders the harness makes before the start (the session's XDG folders): not the app's.
const GIVEN = [
  ".config",
  ".local",
  ".local/share",
  ".cache",
  ".local/state",
  "run",
];
// The web view's folders: the app makes them, the web view fills them as the umask says, and
// what is inside is out of reach of others through them.
const WEB_VIEW = [".local/share/quorla-desktop", ".cache/quorla-desktop"];
// The graphics driver's shader cache, which the web process's GL library keeps for itself.
const DRIVER = ".cache/mesa_shader_cache";
const inside = (path, dir) => path.startsWith(`${dir}/`);

const invoke = (s, cmd, args = {}) =>
  s.run(
    "return await window.__QUORLA_IPC__.invoke(args[0], args[1]);",
    cmd,
    args,
  );

// Every path under `root` with its type and permission bits, in path order.
function modesUnder(root) {
  const found = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const path = join(dir, name);
      const info = lstatSync(path);
      found.push({
        path: relative(root, path),
        dir: info.isDirectory(),
        mode: info.mode & 0o7777,
      });
      if (info.isDirectory()) walk(path);
    }
  };
  walk(root);
  return found;
}

const octal = (mode) => mode.toString(8).padStart(4, "0");

const tests = [];
for (const mask of [0o022, 0o000]) {
  tests.push({
    name: `under umask ${octal(mask)} every file the app makes is 0600 and every folder 0700`,
    mask,
    async body(s) {
      await s.waitFor(
        'return document.readyState === "complete";',
        "the main page",
      );
      await invoke(s, "save_preferences", { preferences: { theme: "dark" } });
      await invoke(s, "save_emergency_data", {
        filename: "draft",
        data: { text: "unsaved" },
      });
      await s
        .execute(
          'setTimeout(() => window.__QUORLA_IPC__.invoke("plugin:window|close", {}), 100); return true;',
        )
        .catch(() => {});
      await waitUntil(
        () => {
          try {
            s.appPid();
            return false;
          } catch {
            return true;
          }
        },
        "the app to end",
        15000,
      );
      const made = modesUnder(s.home).filter(
        (entry) =>
          !GIVEN.includes(entry.path) &&
          entry.path !== DRIVER &&
          ![...WEB_VIEW, DRIVER].some((dir) => inside(entry.path, dir)),
      );
      const names = made.map((entry) => entry.path);
      for (const expected of [
        ".config/app.quorla.desktop/.window-state.json",
        ".local/share/app.quorla.desktop/preferences.json",
        ".local/share/app.quorla.desktop/logs",
        ...WEB_VIEW,
      ])
        assert.ok(
          names.includes(expected),
          `${expected} among ${names.join(", ")}`,
        );
      assert.ok(
        names.some((name) =>
          name.startsWith(".local/share/app.quorla.desktop/recovery/"),
        ),
        `a recovery document among ${names.join(", ")}`,
      );
      const open = made.filter(
        (entry) => entry.mode !== (entry.dir ? 0o700 : 0o600),
      );
      assert.deepEqual(
        open.map((entry) => `${entry.path} ${octal(entry.mode)}`),
        [],
        "made wider than the app keeps its files",
      );
    },
  });
}

const homes = [];
const saved = process.umask();
await runTests(
  tests,
  "app file tests",
  async (test) => {
    const home = mkdtempSync(join(tmpdir(), "quorla-e2e-"));
    homes.push(home);
    // The app inherits the umask through the driver that starts it.
    process.umask(test.mask);
    try {
      return await startSession(app, {}, { home });
    } finally {
      process.umask(saved);
    }
  },
  () => {
    for (const home of homes.splice(0))
      rmSync(home, { recursive: true, force: true });
  },
);
