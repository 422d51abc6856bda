import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { exiftoolTotals, outsideExiftool, pairedRuns, recordedRuns, shellLoop, shellRun } from "./benchRoll";

const root = mkdtempSync(join(tmpdir(), "gl-bench-roll-"));
afterAll(() => rmSync(root, { recursive: true, force: true }));

const make = (path: string) => execFileSync("/usr/bin/exiftool", ["-s3", "-Make", path]).toString().trim();

/** An argument file as the recording ExifTool leaves it: the new file its standard output and
 * the photo its standard input, noted last; or, as earlier back ends wrote, both named. */
function argFile(name: string, written: string, photo: string, throughStreams: boolean): string {
  const file = join(root, `${name}.args`);
  const lines = throughStreams
    ? ["-o", "-", "-Make=Nikon", "/dev/stdin", `#stdin=${photo}`]
    : ["-o", written, "-Make=Nikon", photo];
  writeFileSync(file, [...lines, ""].join("\n"));
  return file;
}

describe("the bare loop does the program's work", () => {
  const source = join(root, "source.jpg");
  execFileSync("convert", ["-size", "64x48", "xc:gray", source]);
  const config = join(root, "config.pl");
  writeFileSync(config, "1;\n");

  it.each([
    { case: "in place", copied: false, throughStreams: true },
    { case: "copied into a folder", copied: true, throughStreams: true },
    { case: "in place, both named", copied: false, throughStreams: false },
    { case: "copied, both named", copied: true, throughStreams: false },
  ])(
    "$case: the photo is replaced by its tagged form and no new file is left",
    ({ case: name, copied, throughStreams }) => {
      const folder = join(root, name.replaceAll(" ", "-"));
      mkdirSync(folder);
      const photo = join(folder, "frame 01.jpg");
      copyFileSync(source, photo);
      const out = copied ? join(folder, "out") : undefined;
      const target = out ? join(out, "frame 01.jpg") : photo;
      const written = join(out ?? folder, throughStreams ? ".frame 01.jpg.bench-new" : ".frame 01.jpg.new");
      const args = argFile(name.replaceAll(" ", "-"), written, target, throughStreams);
      expect(recordedRuns([args])).toEqual([{ written, photo: target, throughStreams }]);

      shellRun(shellLoop([args], config, [photo], out));
      expect(make(target)).toBe("Nikon");
      expect(existsSync(written)).toBe(false);
      if (copied) expect(make(photo)).toBe("");
    },
  );
});

describe("the pairs", () => {
  it("alternate which side runs first, and answer each side's runs in pairs' order", async () => {
    const order: string[] = [];
    let pageRuns = 0;
    let shellRuns = 0;
    const { page, shell } = await pairedRuns(
      4,
      async () => {
        order.push("program");
        return ++pageRuns;
      },
      () => {
        order.push("loop");
        return ++shellRuns * 10;
      },
    );
    expect(order).toEqual(["program", "loop", "loop", "program", "program", "loop", "loop", "program"]);
    expect(page).toEqual([1, 2, 3, 4]);
    expect(shell).toEqual([10, 20, 30, 40]);
  });

  it("charge a side's time outside ExifTool with its run less its ExifTool runs' wall time", () => {
    const exiftool = exiftoolTotals(
      [
        { wallMs: 300, cpuMs: 250 },
        { wallMs: 500, cpuMs: 400 },
      ],
      2,
      "the program",
    );
    expect(exiftool).toEqual({ wallMs: 800, cpuMs: 650 });
    expect(outsideExiftool({ seconds: [1], exiftool: [exiftool] }, 2)).toEqual([100]);
    expect(() => exiftoolTotals([{ wallMs: 1, cpuMs: 1 }], 2, "the program")).toThrow(
      "the program ran ExifTool 1 times for 2 photos",
    );
  });
});
