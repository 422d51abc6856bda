// Lint rules of the page: TypeScript's recommended set, the rules of hooks, and the
// boundaries of the page's shape — only the bridge talks to the shell's global, screens talk
// to each other through props and the shell's context, never through window events, and the
// rooms import one way: app/ mounts the screens (wizard/, tools/, settings/), a screen never
// imports another, and the shared rooms (ui/, lib/, models/, presets/, bridge/) import no
// screen; lib/ and models/ hold no components either.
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

const SCREENS = ["wizard", "tools", "settings"];
const under = (room) => [`**/${room}`, `**/${room}/**`];
// Each entry: the rooms a file may not import, and why.
const notImporting = (...groups) => ({
  "no-restricted-imports": [
    "error",
    { patterns: groups.map(([rooms, message]) => ({ group: rooms.flatMap(under), message })) },
  ],
});
const screenMessage = "Screens never import each other: share through ui/, lib/ or models/, or let app/ pass it in.";
const rootMessage = "Only app/ mounts the screens and holds the root; app/ passes a screen what it needs.";
const sharedMessage = "Shared code imports no screen and not app/: the screen or app/ passes in what it needs.";
const pureMessage = "lib/ and models/ hold pure rules and records: no components, hooks or context from ui/.";
// Tests and benchmarks may reach whatever they exercise.
const testFiles = ["**/*.test.{ts,tsx}", "**/*.bench.ts"];
const roomRules = [
  ...SCREENS.map((screen) => ({
    files: [`${screen}/**/*.{ts,tsx}`],
    ignores: testFiles,
    rules: notImporting([SCREENS.filter((other) => other !== screen), screenMessage], [["app"], rootMessage]),
  })),
  {
    files: ["{ui,presets,bridge}/**/*.{ts,tsx}"],
    ignores: testFiles,
    rules: notImporting([[...SCREENS, "app"], sharedMessage]),
  },
  {
    files: ["{lib,models}/**/*.{ts,tsx}"],
    ignores: testFiles,
    rules: notImporting([[...SCREENS, "app"], sharedMessage], [["ui"], pureMessage]),
  },
  { files: ["main.tsx"], rules: notImporting([SCREENS, rootMessage]) },
];

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**", "browser-output/**"] },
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
  ...roomRules,
  {
    files: ["scripts/**/*.mjs"],
    languageOptions: { globals: { console: "readonly", process: "readonly", Buffer: "readonly" } },
  },
);
