import { resolve } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const root = import.meta.dirname;

/**
 * The main page's module script and its preloads start once the page's static frame has
 * painted: a module is parsed as soon as it arrives, and the parse of the first chunks would
 * hold that paint back by as long. A window that draws no frame (hidden) starts them anyway.
 */
export function scriptAfterFirstPaint(page: string): Plugin {
  return {
    name: "script-after-first-paint",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html, { filename }) {
        if (!filename.endsWith(`/${page}`)) return html;
        const modules: string[] = [];
        const preloads: string[] = [];
        const rest = html
          .replace(/\s*<script type="module" crossorigin src="([^"]+)"><\/script>/g, (_, src) => {
            modules.push(src);
            return "";
          })
          .replace(/\s*<link rel="modulepreload" crossorigin href="([^"]+)">/g, (_, href) => {
            preloads.push(href);
            return "";
          });
        if (modules.length !== 1) throw new Error(`${page}: expected one module script`);
        const loader = `(() => {
        let started = false;
        const start = () => {
          if (started) return;
          started = true;
          for (const href of ${JSON.stringify(preloads)}) {
            const link = document.createElement("link");
            link.rel = "modulepreload";
            link.crossOrigin = "";
            link.href = href;
            document.head.append(link);
          }
          const script = document.createElement("script");
          script.type = "module";
          script.crossOrigin = "";
          script.src = ${JSON.stringify(modules[0])};
          document.head.append(script);
        };
        requestAnimationFrame(() => setTimeout(start));
        setTimeout(start, 100);
      })();`;
        return rest.replace("</body>", `  <script>\n      ${loader}\n    </script>\n  </body>`);
      },
    },
  };
}

export default defineConfig({
  root,
  // Pages are served from the app's own scheme, so asset URLs stay relative to the page.
  base: "./",
  plugins: [react(), tailwindcss(), scriptAfterFirstPaint("index.html")],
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
