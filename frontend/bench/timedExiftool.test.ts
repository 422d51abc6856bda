import { execFileSync, spawnSync } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { exiftoolPlacement, parseExiftoolRuns, takeExiftoolRuns, writeTimedExiftool } from "./timedExiftool";

const root = mkdtempSync(join(tmpdir(), "gl-timed-exiftool-"));
afterAll(() => rmSync(root, { recursive: true, force: true }));

const source = join(root, "source.jpg");
execFileSync("convert", ["-size", "64x48", "xc:gray", source]);

describe("where ExifTool runs", () => {
  it.each([
    { setting: undefined, cpu: null, note: "left to the scheduler" },
    { setting: "", cpu: null, note: "left to the scheduler" },
    { setting: " 3 ", cpu: 3, note: "kept on CPU 3 on both sides (GL_EXIFTOOL_CPU)" },
  ])("GL_EXIFTOOL_CPU=$setting: CPU $cpu", ({ setting, cpu, note }) => {
    const placement = exiftoolPlacement(setting);
    expect(placement.cpu).toBe(cpu);
    expect(placement.note).toContain(note);
  });

  it("takes no setting but a CPU's number or fastest", () => {
    expect(() => exiftoolPlacement("first")).toThrow('GL_EXIFTOOL_CPU is "first": a CPU\'s number or "fastest"');
  });
});

describe("the timed ExifTool", () => {
  it.each([
    { case: "left to the scheduler", cpu: null },
    { case: "kept on one CPU", cpu: 0 },
  ])("$case: does ExifTool's work, answers its status and logs each run once", ({ case: name, cpu }) => {
    const dir = join(root, name.replaceAll(" ", "-"));
    const exiftool = writeTimedExiftool(dir, cpu);
    const photo = join(root, `${name}.jpg`);
    copyFileSync(source, photo);

    const write = spawnSync(exiftool, ["-overwrite_original", "-Make=Nikon", photo]);
    expect(write.status).toBe(0);
    expect(execFileSync("/usr/bin/exiftool", ["-s3", "-Make", photo]).toString().trim()).toBe("Nikon");
    const missing = spawnSync(exiftool, ["-s3", "-Make", join(root, "no such photo.jpg")]);
    expect(missing.status).toBe(1);

    const runs = takeExiftoolRuns(dir);
    expect(runs).toHaveLength(2);
    for (const run of runs) {
      // ExifTool's start alone is Perl compiling its modules: never no CPU at all.
      expect(run.cpuMs).toBeGreaterThan(0);
      expect(run.wallMs).toBeGreaterThan(0);
    }
    expect(takeExiftoolRuns(dir)).toEqual([]);
  });

  it("reads runs of a minute and more, and only whole records", () => {
    const log = [
      "run 100.250000 162.750000",
      "0m0.004s 0m0.001s",
      "1m2.000s 0m0.500s",
      "run 200.000000 200.100000",
      "0m0.004s 0m0.001s",
    ].join("\n");
    const runs = parseExiftoolRuns(log);
    expect(runs).toHaveLength(1);
    expect(runs[0].wallMs).toBeCloseTo(62_500);
    expect(runs[0].cpuMs).toBeCloseTo(62_500);
  });
});
