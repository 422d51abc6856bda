// Backup & Restore in Chromium against the real back end: a backup written through the save
// dialog, and restored into another library with a conflict decided in the dialog.
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it, onTestFinished } from "vitest";
import { browserSuite, invokeCli, makeTempHome, screenshots, type TempHome } from "./harness";
import { openSettings } from "./roads";
import { customConfig } from "./homeFiles";

const suite = browserSuite();

const homes: TempHome[] = [];

afterEach(async () => {
  for (const home of homes.splice(0)) home.remove();
});

function camera(serial: string) {
  return {
    id: `new-${serial}`,
    name: "Nikon F3",
    manufacturer: "Nikon",
    model: "F3",
    serial,
    film_format: "35mm",
    supported_frame_sizes: ["24x36"],
    interchangeable_backs: false,
    created: "2026-01-01T00:00:00Z",
    modified: "2026-01-01T00:00:00Z",
  };
}

function presetTexts(home: TempHome): string[] {
  const folder = join(home.dataDir, "presets");
  return readdirSync(folder).map((name) => readFileSync(join(folder, name), "utf8"));
}

describe("backup and restore", () => {
  it("writes a backup and restores it elsewhere, replacing the camera the user chose to replace", async () => {
    const source = makeTempHome();
    homes.push(source);
    expect(await invokeCli(source, "save_camera_preset", { preset: camera("S-111") })).toMatch(/Nikon/);
    const config = JSON.stringify({ customFilmTypes: [{ value: "x_type", label: "X Type" }], customFilmFormats: [] });
    expect(await invokeCli(source, "save_custom_config", { config })).toBe("null");
    // Outside both homes: stopping a server removes its home.
    const shelf = mkdtempSync(join(tmpdir(), "gl-backups-"));
    const archive = join(shelf, "My Backup.glbackup");

    let server = await suite.serve(source);
    let opened = await suite.page(server);
    await openSettings(opened.page, "#settings-backup");
    await server.hook("dialog-answers", [archive]);
    await opened.page.getByRole("button", { name: "Create Backup" }).click();
    await opened.page.getByText("Backup created with 1 camera, 0 films, 0 lenses, and custom config.").waitFor();
    expect(existsSync(archive)).toBe(true);
    const dialogs =
      await server.record<{ op: string; args: { defaultPath?: string; filters?: { extensions: string[] }[] } }[]>(
        "dialogs",
      );
    expect(dialogs.at(-1)).toMatchObject({
      op: "dialog_save",
      args: { defaultPath: "GrainLedger-Backup.glbackup", filters: [{ extensions: ["glbackup"] }] },
    });
    await opened.context.close();
    await server.stop();

    const target = makeTempHome();
    onTestFinished(() => rmSync(shelf, { recursive: true, force: true }));
    expect(await invokeCli(target, "save_camera_preset", { preset: camera("S-999") })).toMatch(/Nikon/);
    server = await suite.serve(target);
    opened = await suite.page(server);
    await openSettings(opened.page, "#settings-backup");
    await server.hook("dialog-answers", [[archive]]);
    await opened.page.getByRole("button", { name: "Restore Backup" }).click();
    const dialog = opened.page.locator(".modal-import-conflicts");
    await dialog.getByText("1 conflict needs a decision.").waitFor();
    await screenshots(opened.page, "settings-restore-conflicts");
    await dialog.getByLabel("Replace Existing").check();
    await dialog.getByRole("button", { name: "Apply Import" }).click();
    await opened.page
      .getByText("Backup restore complete. Added: C0/F0/L0 • Replaced: C1/F0/L0 • Skipped: C0/F0/L0 • Config restored")
      .waitFor();
    const texts = presetTexts(target);
    expect(texts).toHaveLength(1);
    expect(texts[0]).toContain("S-111");
    expect(customConfig(target).customFilmTypes).toEqual([{ value: "x_type", label: "X Type" }]);
    await opened.context.close();
  });

  it("asks for a section and reports a broken archive", async () => {
    const home = makeTempHome();
    const { server, page, context } = await suite.open(home);
    await openSettings(page, "#settings-backup");
    for (const label of ["Cameras", "Films", "Lenses", "Custom Config"])
      await page.getByLabel(label, { exact: true }).uncheck();
    await page.getByRole("button", { name: "Create Backup" }).click();
    await page.getByText("Select at least one section to back up.").waitFor();
    await page.getByRole("button", { name: "OK" }).click();
    const broken = join(home.root, "broken.glbackup");
    writeFileSync(broken, "not a zip");
    await server.hook("dialog-answers", [broken]);
    await page.getByRole("button", { name: "Restore Backup" }).click();
    await page
      .locator(".modal-alert-error")
      .getByText(/^Failed to restore backup: /)
      .waitFor();
    await context.close();
  });
});
