// The program's side of the wire checks: `grainledger-cli` run in a temporary home of its own,
// its JSON lines read back. Nothing here needs a browser or reaches beyond this machine.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { homeEnv } from "../testing/homeEnv";

export const CLI = resolve(process.env.GL_CLI ?? join(__dirname, "../../build/grainledger-cli"));

/** Runs the CLI with `args` (and `input` on its standard input) in a fresh temporary home;
 * each line of its output, parsed. */
export function programLines<T>(args: readonly string[], input?: string): T[] {
  const root = mkdtempSync(join(tmpdir(), "gl-wire-"));
  try {
    const out = execFileSync(CLI, args, { env: homeEnv(root), input, encoding: "utf8" });
    return out
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line) as T);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

/** How a key table's mismatches are said: a row the page lacks, and what each side does with the keys. */
export interface MismatchWords {
  missing: string;
  page: string;
  program: string;
}

/** The rows of the program's table that the page's `pageKeys` lack or name with other keys or
 * in another order, each said in `words`. */
export function keyMismatches(
  rows: readonly { name: string; keys: readonly string[] }[],
  pageKeys: Record<string, readonly string[]>,
  words: MismatchWords,
): string[] {
  return rows.flatMap((row) => {
    const keys = pageKeys[row.name];
    if (!keys) return [`${row.name}: ${words.missing}`];
    return JSON.stringify(keys) === JSON.stringify(row.keys)
      ? []
      : [`${row.name}: ${words.page} ${JSON.stringify(keys)}, ${words.program} ${JSON.stringify(row.keys)}`];
  });
}

/** The names in the page's `pageKeys` that the program's table lacks. */
export function pageOnly(rows: readonly { name: string }[], pageKeys: Record<string, unknown>): string[] {
  const names = new Set(rows.map((row) => row.name));
  return Object.keys(pageKeys).filter((name) => !names.has(name));
}
