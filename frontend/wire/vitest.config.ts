// The checks that the page and the program agree across the wire: records, commands, events
// and the photo-format tables. They run the built CLI in node, no browser; ctest runs them with
// the CLI's path in GL_CLI.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    environment: "node",
    include: ["wire/**/*.test.ts"],
    testTimeout: 20_000,
  },
});
