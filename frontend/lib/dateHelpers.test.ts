import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  exifDateWithOffset,
  formatDateLabel,
  frameDateFor,
  hasFrameDate,
  startOfLocalDay,
  todayYmd,
} from "./dateHelpers";

const ZONES = ["America/New_York", "America/Santiago", "Asia/Tokyo"];
const savedZone = process.env.TZ;
afterAll(() => {
  process.env.TZ = savedZone;
});

describe.each(ZONES)("in %s", (zone) => {
  beforeAll(() => {
    process.env.TZ = zone;
  });

  it.each([
    ["2025-12-31", 86400, "2026:01:01 00:00:00"],
    ["2025-10-17", 61, "2025:10:17 00:01:01"],
    ["2025-10-17", 0, "2025:10:17 00:00:00"],
    ["2024-02-29", 3599, "2024:02:29 00:59:59"],
    ["2025-02-30", 0, null],
    ["2025-13-01", 0, null],
    ["", 0, null],
    ["2025-10-17T00:00", 0, null],
  ])("exifDateWithOffset(%s, %i) is %s", (day, seconds, expected) => {
    expect(exifDateWithOffset(day, seconds)).toBe(expected);
  });

  it("reads a day as local, never as UTC midnight", () => {
    const start = startOfLocalDay("2025-10-17")!;
    expect([start.getFullYear(), start.getMonth(), start.getDate()]).toEqual([2025, 9, 17]);
  });

  it("todayYmd is the local day", () => {
    const late = new Date(2025, 9, 17, 23, 59, 30);
    expect(todayYmd(late)).toBe("2025-10-17");
  });
});

describe("a day whose midnight does not exist", () => {
  beforeAll(() => {
    process.env.TZ = "America/Santiago";
  });

  // Chile moved its clocks from 00:00 to 01:00 on 2022-09-11.
  it("starts at its first real instant and keeps the roll's order", () => {
    expect(exifDateWithOffset("2022-09-11", 0)).toBe("2022:09:11 01:00:00");
    expect(exifDateWithOffset("2022-09-11", 1)).toBe("2022:09:11 01:00:01");
    expect(formatDateLabel("2022-09-11", "en-GB")).toBe("11 Sept 2022");
  });
});

describe("frameDateFor", () => {
  const photos = ["/r/1.jpg", "/r/2.jpg", "/r/3.jpg", "/r/4.jpg", "/r/5.jpg", "/r/6.jpg", "/r/7.jpg", "/r/8.jpg"];
  const dated = { "/r/3.jpg": "2025-05-03", "/r/7.jpg": "2025-05-07", "/r/5.jpg": "" };
  it.each([
    [0, dated, null, "2025-05-03"],
    [2, dated, null, "2025-05-03"],
    [5, dated, null, "2025-05-03"],
    [6, dated, null, "2025-05-07"],
    [7, dated, null, "2025-05-07"],
    [7, null, "2025-01-01", "2025-01-01"],
    [7, {}, "", null],
    [3, undefined, undefined, null],
    [0, { "/r/8.jpg": "2025-06-01" }, "2025-01-01", "2025-06-01"],
  ])("frame %i of %j (fallback %s) gets %s", (index, frameDates, fallback, expected) => {
    expect(frameDateFor(photos, index, frameDates, fallback)).toBe(expected);
  });
});

describe("hasFrameDate and formatDateLabel", () => {
  it.each([
    ["/a.jpg", { "/a.jpg": "2025-01-02" }, true],
    ["/a.jpg", { "/a.jpg": "" }, false],
    ["/a.jpg", undefined, false],
    ["/b.jpg", { "/a.jpg": "2025-01-02" }, false],
  ])("hasFrameDate(%s, %j) is %s", (photo, frameDates, expected) => {
    expect(hasFrameDate(photo, frameDates)).toBe(expected);
  });

  it.each([
    ["2025-10-17", "17 Oct 2025"],
    ["", ""],
    ["2025-00-17", "2025-00-17"],
    ["0-10-17", "0-10-17"],
    ["2025-02-30", "2025-02-30"],
  ])("formatDateLabel(%s) is %s", (day, expected) => {
    expect(formatDateLabel(day, "en-GB")).toBe(expected);
  });
});
