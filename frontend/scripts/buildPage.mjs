// Builds the page (`npm run build` in frontend/) only when something it is made from changed
// since the last build, so a start with nothing changed costs no page build and, since the
// built files stay as they are, no embedding and no relink either.
// usage: node buildPage.mjs STAMP   (STAMP: the file that remembers the last build)
//
// The stamp holds a digest of the inputs (every file of the page's folder except what tools
// write there, the installed packages' lock and the checkout's commit, which the page carries)
// and a digest of what the build left in dist/ (names, sizes, times), so a page built or removed
// by hand meanwhile is built again.
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

// Written by the build, by npm or by the tests, never read by the page build.
const NOT_INPUTS = new Set(["node_modules", "dist", "browser-output"]);

function filesUnder(folder, skip = new Set()) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    if (skip.has(entry.name)) return [];
    const path = join(folder, entry.name);
    return entry.isDirectory() ? filesUnder(path) : [path];
  });
}

const relativeName = (folder, path) => relative(folder, path).split(sep).join("/");

function checkoutCommit(folder) {
  try {
    return execFileSync("git", ["rev-parse", "HEAD"], { cwd: folder, stdio: ["ignore", "pipe", "ignore"] })
      .toString()
      .trim();
  } catch {
    return "";
  }
}

/** The digest of everything the page in `folder` is built from. */
export function pageInputsDigest(folder) {
  const hash = createHash("sha256");
  const add = (name, data) => hash.update(`${name}\0${data.length}\0`).update(data);
  for (const path of filesUnder(folder, NOT_INPUTS).sort()) add(relativeName(folder, path), readFileSync(path));
  const installed = join(folder, "node_modules", ".package-lock.json");
  if (existsSync(installed)) add("node_modules/.package-lock.json", readFileSync(installed));
  add("commit", Buffer.from(checkoutCommit(folder)));
  return hash.digest("hex");
}

/** The digest of the built page in `folder`/dist as it lies on disk, or "" without one. */
export function builtPageDigest(folder) {
  const dist = join(folder, "dist");
  if (!existsSync(join(dist, "index.html"))) return "";
  const hash = createHash("sha256");
  for (const path of filesUnder(dist).sort()) {
    const info = statSync(path);
    hash.update(`${relativeName(dist, path)}\0${info.size}\0${info.mtimeMs}\n`);
  }
  return hash.digest("hex");
}

function readStamp(stamp) {
  try {
    return JSON.parse(readFileSync(stamp, "utf8"));
  } catch {
    return {};
  }
}

/**
 * Runs `build` (which builds the page in `folder`) unless `stamp` records a build from the
 * same inputs whose files are still in place; true when it ran. A failed build throws and
 * leaves the stamp as it was.
 */
export function buildPageIfChanged({ folder, stamp, build }) {
  const inputs = pageInputsDigest(folder);
  const last = readStamp(stamp);
  const built = builtPageDigest(folder);
  if (built && last.inputs === inputs && last.built === built) return false;
  build();
  mkdirSync(dirname(stamp), { recursive: true });
  // The digest of the inputs as they were before the build: a file changed during it is
  // picked up by the next one.
  writeFileSync(stamp, `${JSON.stringify({ inputs, built: builtPageDigest(folder) })}\n`);
  return true;
}

function npmBuild(folder) {
  const run = spawnSync("npm", ["run", "--silent", "build"], { cwd: folder, stdio: "inherit" });
  if (run.status !== 0) throw new Error(`The page build failed (npm run build, exit status ${run.status}).`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [stamp] = process.argv.slice(2);
  if (!stamp) {
    console.error("usage: node buildPage.mjs STAMP");
    process.exit(2);
  }
  const folder = dirname(dirname(fileURLToPath(import.meta.url)));
  try {
    if (!buildPageIfChanged({ folder, stamp: resolve(stamp), build: () => npmBuild(folder) })) {
      console.log("The page is up to date.");
    }
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}
