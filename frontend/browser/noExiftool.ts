// A home in which the back end finds no ExifTool to run.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { TempHome } from "./harness";

/** Leaves only an empty folder on the home's PATH; with the release address a closed port (as
 * every test home has it), no ExifTool is to be had either. */
export function hideExiftool(home: TempHome): void {
  const emptyPath = join(home.root, "empty-bin");
  mkdirSync(emptyPath);
  home.env.PATH = emptyPath;
}
