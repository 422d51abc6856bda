// A benchmark's own page (bench/<name>/index.html) built as the program ships it.
import react from "@vitejs/plugin-react";
import { resolve } from "node:path";
import { build, type BuildOptions } from "vite";

/** Builds the page in `bench/<name>` into `outDir`; `options` add to the build's own. */
export async function buildBenchPage(name: string, outDir: string, options: BuildOptions = {}): Promise<void> {
  // The runner sets NODE_ENV to "test"; the page is measured as it ships.
  const runnerEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({
      mode: "production",
      root: resolve(__dirname, name),
      base: "./",
      logLevel: "warn",
      plugins: [react()],
      build: { ...options, outDir, emptyOutDir: true },
    });
  } finally {
    process.env.NODE_ENV = runnerEnv;
  }
}
