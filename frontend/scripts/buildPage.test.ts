import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { buildPageIfChanged } from "./buildPage.mjs";

// A page folder with a stand-in build: it writes dist/ from the sources, as the page build does,
// emptying it first, and counts its runs.
function pageFolder() {
  const root = mkdtempSync(join(tmpdir(), "gl-page-build-"));
  const folder = join(root, "frontend");
  const write = (name: string, text: string) => {
    mkdirSync(join(folder, name, ".."), { recursive: true });
    writeFileSync(join(folder, name), text);
  };
  write("main.tsx", "render();\n");
  write("ui/Button.tsx", "export const Button = 1;\n");
  write("package-lock.json", '{"lockfileVersion": 3}\n');
  write("node_modules/.package-lock.json", '{"packages": {}}\n');
  write("browser-output/screenshots/step.png", "png");
  const stamp = join(root, "build", "page-build.stamp");
  let runs = 0;
  const build = () => {
    runs += 1;
    rmSync(join(folder, "dist"), { recursive: true, force: true });
    mkdirSync(join(folder, "dist", "assets"), { recursive: true });
    writeFileSync(join(folder, "dist", "index.html"), "<script src=assets/index.js></script>");
    writeFileSync(join(folder, "dist", "assets", "index.js"), readFileSync(join(folder, "main.tsx")));
  };
  const git = (...args: string[]) =>
    execFileSync("git", ["-c", "user.name=Test", "-c", "user.email=test@example.invalid", ...args], {
      cwd: root,
      env: { ...process.env, HOME: root, GIT_CONFIG_NOSYSTEM: "1" },
      stdio: "ignore",
    });
  return { root, folder, stamp, write, git, build, runs: () => runs };
}

type Page = ReturnType<typeof pageFolder>;
type Case = { name: string; change: (page: Page) => void; rebuilds: boolean };
const later = (page: Page, name: string) => {
  const future = new Date(Date.now() + 60_000);
  utimesSync(join(page.folder, name), future, future);
};

const roots: string[] = [];
afterEach(() => {
  for (const root of roots.splice(0)) rmSync(root, { recursive: true, force: true });
});

describe("buildPageIfChanged", () => {
  it.each<Case>([
    { name: "nothing changed", change: () => {}, rebuilds: false },
    {
      name: "a source rewritten with the same text",
      change: (page) => (page.write("main.tsx", "render();\n"), later(page, "main.tsx")),
      rebuilds: false,
    },
    {
      name: "a screenshot written by the browser tests",
      change: (page) => page.write("browser-output/screenshots/step.png", "new"),
      rebuilds: false,
    },
    {
      name: "a source changed",
      change: (page) => page.write("ui/Button.tsx", "export const Button = 2;\n"),
      rebuilds: true,
    },
    { name: "a source added", change: (page) => page.write("ui/Link.tsx", "export const Link = 1;\n"), rebuilds: true },
    { name: "a source removed", change: (page) => rmSync(join(page.folder, "ui/Button.tsx")), rebuilds: true },
    {
      name: "the lock file changed",
      change: (page) => page.write("package-lock.json", '{"lockfileVersion": 4}\n'),
      rebuilds: true,
    },
    {
      name: "other packages installed",
      change: (page) => page.write("node_modules/.package-lock.json", '{"packages": {"a": {}}}\n'),
      rebuilds: true,
    },
    {
      name: "the built page removed",
      change: (page) => rmSync(join(page.folder, "dist"), { recursive: true }),
      rebuilds: true,
    },
    { name: "the built page rebuilt by hand", change: (page) => later(page, "dist/index.html"), rebuilds: true },
    { name: "the stamp removed", change: (page) => rmSync(page.stamp), rebuilds: true },
  ])("after $name, builds again: $rebuilds", ({ change, rebuilds: expected }) => {
    const page = pageFolder();
    roots.push(page.root);
    expect(buildPageIfChanged(page)).toBe(true);
    change(page);
    expect(buildPageIfChanged(page)).toBe(expected);
    expect(page.runs()).toBe(expected ? 2 : 1);
    // Once built, the next start builds nothing.
    expect(buildPageIfChanged(page)).toBe(false);
    expect(existsSync(join(page.folder, "dist", "index.html"))).toBe(true);
  });

  it("builds again after a commit, since the page carries the checkout's commit", () => {
    const page = pageFolder();
    roots.push(page.root);
    page.git("init", "-q");
    page.git("commit", "-q", "--allow-empty", "-m", "first");
    expect(buildPageIfChanged(page)).toBe(true);
    expect(buildPageIfChanged(page)).toBe(false);
    page.git("commit", "-q", "--allow-empty", "-m", "second");
    expect(buildPageIfChanged(page)).toBe(true);
  });

  it("keeps the stamp of the last good build when a build fails, so the next start tries again", () => {
    const page = pageFolder();
    roots.push(page.root);
    expect(buildPageIfChanged(page)).toBe(true);
    const stamp = readFileSync(page.stamp, "utf8");
    page.write("main.tsx", "broken(\n");
    const failing = () => {
      throw new Error("The page build failed (npm run build, exit status 2).");
    };
    expect(() => buildPageIfChanged({ ...page, build: failing })).toThrow("The page build failed");
    expect(readFileSync(page.stamp, "utf8")).toBe(stamp);
    expect(buildPageIfChanged(page)).toBe(true);
  });
});
