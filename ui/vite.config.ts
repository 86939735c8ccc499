import { resolve } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

const root = import.meta.dirname;

export default defineConfig({
  root,
  // Pages are served from the app's own scheme, so asset URLs stay relative to the page.
  base: "./",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: resolve(root, "dist"),
    emptyOutDir: true,
    target: "es2022",
    rollupOptions: {
      input: {
        index: resolve(root, "index.html"),
        "quick-pane": resolve(root, "quick-pane.html"),
      },
      output: {
        // What both pages load lands in one chunk named for what it is; the editor's chunks,
        // loaded on first use, keep the names of their modules.
        chunkFileNames: (chunk) =>
          !chunk.facadeModuleId?.includes("/ui/editor/") &&
          chunk.moduleIds.some((id) => id.includes("/ui/shared/"))
            ? "assets/shared-[hash].js"
            : "assets/[name]-[hash].js",
      },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: [resolve(root, "test/setup.ts")],
    exclude: ["node_modules/**", "dist/**"],
    restoreMocks: true,
    // Machines here may be small and busy; the first parse of a date phrase takes a while.
    testTimeout: 30_000,
    // Local-day mistakes only show away from UTC: everything runs west of it, and the date code
    // (the dates folder and every "-dates" test elsewhere) runs again far east of it.
    projects: [
      {
        extends: true,
        test: {
          name: "los-angeles",
          include: ["**/*.test.{ts,tsx}"],
          env: { TZ: "America/Los_Angeles" },
        },
      },
      {
        extends: true,
        test: {
          name: "kiritimati",
          include: ["shared/dates/**/*.test.{ts,tsx}", "**/*-dates.test.{ts,tsx}"],
          env: { TZ: "Pacific/Kiritimati" },
        },
      },
    ],
  },
});
