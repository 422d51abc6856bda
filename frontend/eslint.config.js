// Lint rules of the page: TypeScript's recommended set, the rules of hooks, and the two
// boundaries of the page's shape — only the bridge talks to the shell's global, and screens
// talk to each other through props and the shell's context, never through window events.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

const shellGlobal = {
  selector: "MemberExpression[property.name='grainledger']",
  message: "Only frontend/bridge reaches the shell's global; use the Platform from useShell().",
};
const windowEventBus = {
  selector: "NewExpression[callee.name='CustomEvent']",
  message: "Screens talk through props or the page events of useShell(), not window events.",
};

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "no-restricted-syntax": ["error", shellGlobal, windowEventBus],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["bridge/**"],
    rules: { "no-restricted-syntax": ["error", windowEventBus] },
  },
  {
    files: ["scripts/**/*.mjs"],
    languageOptions: { globals: { console: "readonly", process: "readonly", Buffer: "readonly" } },
  },
);
