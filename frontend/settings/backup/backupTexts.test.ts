import { describe, expect, it } from "vitest";
import { importSummary } from "../../testing/backupSummary";
import { backupCreatedMessage, restoreAlert } from "./backupTexts";

const none = importSummary();

describe("backup texts", () => {
  it.each([
    [
      { cameras: 1, films: 0, lenses: 2, config_included: true },
      "Backup created with 1 camera, 0 films, 2 lenses, and custom config.",
    ],
    [{ cameras: 0, films: 1, lenses: 1, config_included: false }, "Backup created with 0 cameras, 1 film, 1 lens."],
    [{ cameras: 3, films: 4, lenses: 5, config_included: false }, "Backup created with 3 cameras, 4 films, 5 lenses."],
  ])("%j", (summary, message) => {
    expect(backupCreatedMessage(summary)).toBe(message);
  });

  it("reports a clean restore as a success on one line", () => {
    expect(
      restoreAlert({ ...none, cameras_added: 2, films_replaced: 1, lenses_skipped: 3, config_restored: true }),
    ).toEqual({
      type: "success",
      message: "Backup restore complete. Added: C2/F0/L0 • Replaced: C0/F1/L0 • Skipped: C0/F0/L3 • Config restored",
    });
  });

  it("names each skipped item in a warning", () => {
    const alert = restoreAlert({
      ...none,
      films_added: 1,
      invalid: [
        { kind: "camera", incoming_index: 0, incoming: {}, reason: "Missing manufacturer" },
        { kind: "film", incoming_index: 2, incoming: { manufacturer: "Kodak", name: "Gold" }, reason: "Missing ISO" },
        { kind: "lens", incoming_index: 1, incoming: {}, reason: "Missing lens name" },
      ],
    });
    expect(alert.type).toBe("warning");
    expect(alert.message.split("\n")).toEqual([
      "Backup restore complete.",
      "Added: C0/F1/L0 • Replaced: C0/F0/L0 • Skipped: C0/F0/L0 • Invalid: 3",
      "",
      "Skipped:",
      "Unknown Unknown (Missing manufacturer)",
      "Kodak Gold (Missing ISO)",
      "Unknown lens (Missing lens name)",
    ]);
  });
});
