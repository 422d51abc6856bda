// Builds the page from assets/index.html into dist/: every file under dist/assets carries an
// eight-character content suffix, and nothing is inlined, so each icon is a file of its own.
// The suffix is drawn from lower-case letters and digits only: stored icon values are cut at
// the name's last "-", which a suffix holding a "-" of its own would move.
import react from "@vitejs/plugin-react";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { basename, join } from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import { buildStampDefines } from "./buildInfo";

const here = fileURLToPath(new URL(".", import.meta.url));

function filesUnder(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

// Every icon is a page file, whether or not a screen of this build draws it: presets store
// icon names, and the stored names must stay servable. An icon a screen imports comes out as
// the same file (same name, same content, same suffix).
function iconInventory(): Plugin {
  return {
    name: "grainledger-icon-inventory",
    apply: "build",
    generateBundle() {
      for (const path of filesUnder(`${here}assets/icons`)) {
        this.emitFile({ type: "asset", name: basename(path), source: readFileSync(path) });
      }
    },
  };
}

export default defineConfig({
  root: `${here}assets`,
  base: "./",
  plugins: [react(), iconInventory()],
  define: buildStampDefines(here),
  publicDir: false,
  build: {
    outDir: `${here}dist`,
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        hashCharacters: "base36",
        entryFileNames: "assets/[name]-[hash:8].js",
        chunkFileNames: "assets/[name]-[hash:8].js",
        assetFileNames: "assets/[name]-[hash:8][extname]",
      },
    },
  },
});
