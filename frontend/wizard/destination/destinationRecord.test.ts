import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { DestinationSettings } from "../../models/records";
import { canContinue, defaultValues, destinationRecord, initialValues } from "./destinationRecord";
import { DNG_CONVERSION_NOTICE_DISMISSED, dismissNotice, noticeDismissed, rawNoticeCountText } from "./rawNotice";

const savedZone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Pacific/Auckland";
});
afterAll(() => {
  process.env.TZ = savedZone;
});

const counter = [{ id: "counter-1", type: "tag" as const, value: "COUNTER" }];

describe("initial values", () => {
  it("defaults to the local day for the custom date", () => {
    // 09:00 on 1 May in Auckland is still 30 April in UTC.
    const now = new Date(2025, 4, 1, 9, 0, 0);
    expect(defaultValues(now).customDateValue).toBe("2025-05-01");
    expect(initialValues(null, now)).toEqual(defaultValues(now));
  });

  it("takes every value that is set and the default for false, empty or zero ones", () => {
    const now = new Date(2025, 4, 1, 9, 0, 0);
    const existing: DestinationSettings = {
      destinationType: "copy",
      destinationPath: "/out",
      filenamePattern: [],
      counterPadding: 0,
      dateFormat: "",
      useCustomDate: true,
      customDateFormat: "DD.MM",
      replaceDashes: false,
      dateValue: "per_frame",
      customDateValue: "",
      frameDates: { "/r/1.jpg": "2025-04-02" },
      useExistingFilenames: true,
    };
    expect(initialValues(existing, now)).toEqual({
      ...defaultValues(now),
      destinationType: "copy",
      destinationPath: "/out",
      useCustomDate: true,
      customDateFormat: "DD.MM",
      dateValue: "per_frame",
      frameDates: { "/r/1.jpg": "2025-04-02" },
      useExistingFilenames: true,
    });
  });
});

describe("the handed-over record", () => {
  const base = { ...defaultValues(new Date(2025, 9, 17)), filenamePattern: counter };

  it.each([
    [
      "first visit with the defaults",
      base,
      {
        destinationType: "overwrite",
        filenamePattern: counter,
        counterPadding: 3,
        dateFormat: "YYYY-MM-DD",
        useCustomDate: false,
        customDateFormat: "",
        replaceDashes: false,
        dateValue: "file_creation",
        customDateValue: "2025-10-17",
        useExistingFilenames: false,
      },
    ],
    [
      "a folder kept but in-place chosen: no folder",
      { ...base, destinationPath: "/out" },
      { destinationPath: undefined },
    ],
    [
      "copies: the folder",
      { ...base, destinationType: "copy" as const, destinationPath: "/out" },
      { destinationPath: "/out" },
    ],
    [
      "frame dates kept but today chosen: none",
      { ...base, frameDates: { a: "2025-01-01" }, dateValue: "today" as const },
      { frameDates: undefined },
    ],
    [
      "per frame: the frame dates",
      { ...base, frameDates: { a: "2025-01-01" }, dateValue: "per_frame" as const },
      { frameDates: { a: "2025-01-01" } },
    ],
  ])("%s", (_name, values, expected) => {
    const record = destinationRecord(values);
    for (const [key, value] of Object.entries(expected)) {
      if (value === undefined) expect(key in record, key).toBe(false);
      else expect(record[key as keyof DestinationSettings]).toEqual(value);
    }
  });

  it("lists its keys in order", () => {
    expect(
      Object.keys(
        destinationRecord({ ...base, destinationType: "copy", destinationPath: "/o", dateValue: "per_frame" }),
      ),
    ).toEqual([
      "destinationType",
      "destinationPath",
      "filenamePattern",
      "counterPadding",
      "dateFormat",
      "useCustomDate",
      "customDateFormat",
      "replaceDashes",
      "dateValue",
      "customDateValue",
      "frameDates",
      "useExistingFilenames",
    ]);
  });

  it.each([
    ["overwrite", "", true],
    ["copy", "", false],
    ["copy", "/out", true],
  ] as const)("%s with folder %j may continue: %s", (destinationType, destinationPath, expected) => {
    expect(canContinue({ destinationType, destinationPath })).toBe(expected);
  });
});

describe("the RAW notice", () => {
  it.each([
    [1, "A proprietary RAW file has been selected for this conversion."],
    [2, "2 proprietary RAW files have been selected for this conversion."],
  ])("%i file(s): %s", (n, text) => {
    expect(rawNoticeCountText(n)).toBe(text);
  });

  it("is dismissed only by the stored text true, and a failing storage counts as not dismissed", () => {
    const store = new Map<string, string>();
    const storage = () => ({
      getItem: (k: string) => store.get(k) ?? null,
      setItem: (k: string, v: string) => void store.set(k, v),
    });
    expect(noticeDismissed(storage)).toBe(false);
    store.set(DNG_CONVERSION_NOTICE_DISMISSED, "false");
    expect(noticeDismissed(storage)).toBe(false);
    dismissNotice(storage);
    expect(store.get("grainledger_dng_conversion_notice_dismissed")).toBe("true");
    expect(noticeDismissed(storage)).toBe(true);

    const broken = () => ({
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    });
    const out = { error: vi.fn() };
    expect(noticeDismissed(broken)).toBe(false);
    dismissNotice(broken, out);
    expect(out.error).toHaveBeenCalledWith(
      "Failed to set preference grainledger_dng_conversion_notice_dismissed:",
      expect.any(Error),
    );
  });
});
