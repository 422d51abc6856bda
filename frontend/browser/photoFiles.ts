// Real image files for the tests to load, made with ImageMagick so the back end reads them as a
// user's scans.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import type { TempHome } from "./harness";

/** Writes a `size` ("60x40") JPEG painted with ImageMagick's `fill` ("xc:gray") at `path`,
 * making its folder first; `path`. */
export function makeJpeg(path: string, size: string, fill: string): string {
  mkdirSync(dirname(path), { recursive: true });
  execFileSync("convert", ["-size", size, fill, path]);
  return path;
}

/** JPEGs of the given sizes in the home's "roll" folder, named "frame 01.jpg" on. */
export function makeRoll(home: TempHome, sizes: string[], fill: string): string[] {
  const folder = join(home.root, "roll");
  return sizes.map((size, i) => makeJpeg(join(folder, `frame ${String(i + 1).padStart(2, "0")}.jpg`), size, fill));
}
