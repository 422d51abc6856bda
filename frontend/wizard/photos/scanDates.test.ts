import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createPlatform } from "../../bridge/platform";
import { createFakeHost } from "../../testing/fakeHost";
import { collectScanDates, fileTimes, localDayOf, pathSetKey } from "./scanDates";

const savedZone = process.env.TZ;
afterAll(() => {
  process.env.TZ = savedZone;
});

describe.each([
  ["America/New_York", "2025-10-16"],
  ["America/Santiago", "2025-10-16"],
  ["Asia/Tokyo", "2025-10-17"],
])("in %s", (zone, lateEvening) => {
  beforeAll(() => {
    process.env.TZ = zone;
  });

  it.each([
    // The back end writes local times with their offset; the day is the page's local day.
    ["2025-10-17T01:30:00+00:00", lateEvening],
    ["2025-10-17T12:00:00.123+00:00", "2025-10-17"],
    ["2025-10-17", null],
    ["not a time", null],
    ["", null],
  ])("%s is the local day %s", (time, day) => expect(localDayOf(time)).toBe(day));
});

it("finds the day of a Santiago midnight that does not exist", () => {
  process.env.TZ = "America/Santiago";
  // 2024-09-08 00:00 local was skipped (clocks went from 00:00 to 01:00).
  expect(localDayOf("2024-09-08T01:00:00-03:00")).toBe("2024-09-08");
  expect(localDayOf("2024-09-07T23:59:59-04:00")).toBe("2024-09-07");
  process.env.TZ = savedZone;
});

function statsHost() {
  const host = createFakeHost();
  const asked: string[] = [];
  host.handle("get_file_stats", (args) => {
    const path = args.path as string;
    asked.push(path);
    if (path.includes("gone")) throw `File not found: ${path}`;
    return { created: "2025-10-17T12:00:00+00:00", modified: "2025-10-18T12:00:00+00:00" };
  });
  return { host, asked, invoke: createPlatform(host.transport).invoke };
}

describe("collectScanDates", () => {
  it("reads every photo in order; a failure only loses that photo's date", async () => {
    process.env.TZ = "UTC";
    const { invoke, asked } = statsHost();
    const lines: string[] = [];
    const dates = await collectScanDates(invoke, ["/r/a.jpg", "/r/gone.jpg", "/r/a.jpg"], (l) => lines.push(l));
    expect(asked).toEqual(["/r/a.jpg", "/r/gone.jpg", "/r/a.jpg"]);
    expect(dates).toEqual({ "/r/a.jpg": "2025-10-17" });
    expect(lines).toEqual([
      "Loading scan dates for 3 photos",
      "[0] a.jpg: Scan date = 2025-10-17 (from 2025-10-17T12:00:00+00:00)",
      "Failed to get scan date for /r/gone.jpg: File not found: /r/gone.jpg",
      "[2] a.jpg: Scan date = 2025-10-17 (from 2025-10-17T12:00:00+00:00)",
      "Collected scan dates for 1 photos",
    ]);
    process.env.TZ = savedZone;
  });

  it("stops and answers nothing once a newer pass has begun", async () => {
    const { invoke, asked } = statsHost();
    let current = true;
    const pass = collectScanDates(
      invoke,
      ["/r/1.jpg", "/r/2.jpg", "/r/3.jpg"],
      (line) => {
        if (line.startsWith("[0]")) current = false;
      },
      () => current,
    );
    expect(await pass).toBeNull();
    expect(asked).toEqual(["/r/1.jpg"]);
  });
});

describe("passes over a changed list", () => {
  it.each<[string, string[], string[], boolean]>([
    ["a move", ["/r/a.jpg", "/r/b.jpg"], ["/r/b.jpg", "/r/a.jpg"], true],
    ["a sort", ["/r/c.jpg", "/r/a.jpg", "/r/b.jpg"], ["/r/a.jpg", "/r/b.jpg", "/r/c.jpg"], true],
    ["a removal", ["/r/a.jpg", "/r/b.jpg"], ["/r/a.jpg"], false],
    ["another file", ["/r/a.jpg"], ["/r/b.jpg"], false],
    ["a name with a backslash", ["/r/a\\b.jpg"], ["/r/a/b.jpg"], false],
  ])("%s keeps the set of files: %s", (_what, before, after, same) => {
    expect(pathSetKey(before) === pathSetKey(after)).toBe(same);
  });

  it("reads only the photos no pass has read, even one that was overtaken", async () => {
    const { invoke, asked } = statsHost();
    const known = {};
    let current = true;
    const overtaken = await collectScanDates(
      invoke,
      ["/r/1.jpg", "/r/2.jpg", "/r/3.jpg"],
      (line) => {
        if (line.startsWith("[0]")) current = false;
      },
      () => current,
      known,
    );
    expect(overtaken).toBeNull();
    const next = await collectScanDates(
      invoke,
      ["/r/3.jpg", "/r/1.jpg"],
      () => {},
      () => true,
      known,
    );
    expect(asked).toEqual(["/r/1.jpg", "/r/3.jpg"]);
    expect(Object.keys(next!)).toEqual(["/r/3.jpg", "/r/1.jpg"]);
  });
});

it("fileTimes counts a photo whose stats fail as now", async () => {
  const { invoke } = statsHost();
  const times = await fileTimes(invoke, ["/r/a.jpg", "/r/gone.jpg"], () => 42);
  expect(times).toEqual([
    { created: Date.parse("2025-10-17T12:00:00+00:00"), modified: Date.parse("2025-10-18T12:00:00+00:00") },
    { created: 42, modified: 42 },
  ]);
});
