import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    // Classic scripts the pages load as they are, before their modules.
    files: ["public/**/*.js"],
    languageOptions: { globals: { ...globals.browser }, sourceType: "script" },
  },
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser }, ecmaVersion: 2022 },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_" },
      ],
    },
  },
  {
    // Doors to the native side: only the data layer, the commands, the start-up, the platform
    // wrappers and the quick pane (which has no data layer) send commands. Everything else goes
    // through them; the records' types may be imported anywhere.
    files: ["**/*.{ts,tsx}"],
    ignores: [
      "main/data/**",
      "main/commands/**",
      "main/startup/**",
      "shared/platform/**",
      "shared/bindings.ts",
      "quick-pane/**",
      "test/**",
      "**/*.test.{ts,tsx}",
    ],
    rules: {
      "@typescript-eslint/no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              regex: "(^|/)(ipc|bindings)$",
              allowTypeImports: true,
              message: "Reach the native side through main/data, main/commands or shared/platform.",
            },
          ],
        },
      ],
    },
  },
  {
    files: ["*.config.{js,ts}"],
    languageOptions: { globals: { ...globals.node } },
  },
);
