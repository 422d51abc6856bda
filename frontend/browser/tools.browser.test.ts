// The tools view in Chromium against the real back end: erasing tags from real photos and the
// Lightroom plug-in installed from a download service on 127.0.0.1.
import { execFileSync } from "node:child_process";
import { existsSync, linkSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it, onTestFinished } from "vitest";
import { browserSuite, eventually, invokeCli, makeTempHome, readDebugLog, screenshots, type TempHome } from "./harness";
import { downloadService } from "./fakeServices";
import { openTools } from "./roads";
import { makeJpeg } from "./photoFiles";
import { hideExiftool } from "./noExiftool";

const suite = browserSuite();

/** Tagged JPEGs in a folder of the server's home; the names have spaces on purpose. */
function taggedPhotos(home: TempHome, names: string[]): string[] {
  const folder = join(home.root, "roll one");
  return names.map((name) => {
    const path = makeJpeg(join(folder, name), "40x30", "xc:gray");
    execFileSync("exiftool", ["-q", "-overwrite_original", "-Make=Nikon", "-Model=F3", "-XMP-dc:Source=roll", path]);
    return path;
  });
}

function tags(path: string): Record<string, unknown> {
  return JSON.parse(execFileSync("exiftool", ["-j", "-Make", "-Model", "-XMP:Source", path], { encoding: "utf8" }))[0];
}

/** A user.* extended attribute, as a file manager keeps tags and ratings (Node has no call for it). */
function setAttribute(path: string, name: string, value: string): void {
  execFileSync("python3", [
    "-c",
    "import os, sys; os.setxattr(sys.argv[1], sys.argv[2], sys.argv[3].encode())",
    path,
    name,
    value,
  ]);
}

function attribute(path: string, name: string): string {
  return execFileSync(
    "python3",
    ["-c", "import os, sys; print(os.getxattr(sys.argv[1], sys.argv[2]).decode(), end='')", path, name],
    {
      encoding: "utf8",
    },
  );
}

describe("Erase Metadata", () => {
  it("erases two photos after the warning, keeping their times and leaving no backups", async () => {
    const server = await suite.serve();
    const photos = taggedPhotos(server.home, ["frame 1.jpg", "frame 2.jpg"]);
    // ExifTool keeps the modification time to the second.
    const seconds = (p: string) => Math.floor(statSync(p).mtimeMs / 1000);
    const times = photos.map(seconds);
    const { page, context } = await suite.page(server);
    await openTools(page, "Erase Metadata");
    await server.hook("dialog-answers", [photos]);
    await page.getByText("Drag & Drop Photos Here").click();
    await page.getByText("2 photos selected").waitFor();
    expect(await page.locator(".erase-metadata__list li").allInnerTexts()).toEqual(["frame 1.jpg", "frame 2.jpg"]);
    await screenshots(page, "tools-erase-list");

    await page.getByRole("button", { name: "Clear Metadata from 2 Photos" }).click();
    const dialog = page.locator(".modal-confirm");
    expect(await dialog.locator(".modal-title").innerText()).toBe("⚠️ WARNING: This action is PERMANENT");
    await dialog.getByRole("button", { name: "Confirm" }).click();
    await page.getByText("Successfully cleared metadata from 2 photos!").waitFor();
    for (const [i, photo] of photos.entries()) {
      expect(tags(photo)).toEqual({ SourceFile: photo });
      expect(seconds(photo)).toBe(times[i]);
    }
    expect(readdirSync(join(server.home.root, "roll one")).sort()).toEqual(["frame 1.jpg", "frame 2.jpg"]);
    await page.getByRole("button", { name: "OK" }).click();
    await page.getByText("Drag & Drop Photos Here").waitFor();
    await context.close();
  });

  it("a cancelled warning leaves the photos byte for byte", async () => {
    const server = await suite.serve();
    const [photo] = taggedPhotos(server.home, ["only.jpg"]);
    const before = readFileSync(photo);
    const { page, context } = await suite.page(server);
    await openTools(page, "Erase Metadata");
    await server.hook("drop", { kind: "drop", paths: [photo] });
    await page.getByText("1 photo selected").waitFor();
    await page.getByRole("button", { name: "Clear Metadata from 1 Photo" }).click();
    expect(await page.locator(".modal-message").innerText()).toContain("all metadata from 1 photo.");
    await page.getByRole("button", { name: "Cancel" }).click();
    expect(readFileSync(photo).equals(before)).toBe(true);
    await page.getByText("1 photo selected").waitFor();
    await context.close();
  });

  it("opens on the tab a menu item names, and keeps a drop on another tab until Erase is opened", async () => {
    const server = await suite.serve();
    const [photo] = taggedPhotos(server.home, ["waiting.jpg"]);
    const { page, context } = await suite.page(server);
    await page.locator("#photo-selection-step").waitFor();
    await server.hook("menu-action", { action: "tools", tab: "lenses" });
    await page.getByRole("tab", { name: "Lenses", selected: true }).waitFor();
    await server.hook("drop", { kind: "drop", paths: [photo] });
    await page.getByRole("tab", { name: "Cameras" }).click();
    await page.getByRole("tab", { name: "Erase Metadata" }).click();
    await page.getByText("1 photo selected").waitFor();
    expect(await page.locator(".erase-metadata__list li").allInnerTexts()).toEqual(["waiting.jpg"]);
    await context.close();
  });

  it("says how many of how many were cleared and keeps the one that was not", async () => {
    const server = await suite.serve();
    const [good] = taggedPhotos(server.home, ["good.jpg"]);
    const broken = join(server.home.root, "roll one", "broken.jpg");
    writeFileSync(broken, "this is not a JPEG");
    const { page, context } = await suite.page(server);
    await openTools(page, "Erase Metadata");
    await server.hook("dialog-answers", [[good, broken]]);
    await page.getByText("Drag & Drop Photos Here").click();
    await page.getByRole("button", { name: "Clear Metadata from 2 Photos" }).click();
    await page.getByRole("button", { name: "Confirm" }).click();
    const error = page.locator(".erase-metadata__error");
    await error.waitFor();
    expect(await error.innerText()).toContain("Cleared metadata from 1 of 2 photos.");
    expect(await page.locator(".erase-metadata__list li").allInnerTexts()).toEqual(["broken.jpg"]);
    expect(tags(good)).toEqual({ SourceFile: good });
    await screenshots(page, "tools-erase-partial");
    await context.close();
  });

  it("says why each photo still listed could not be cleared: gone, or no image", async () => {
    const server = await suite.serve();
    const [good, gone] = taggedPhotos(server.home, ["good.jpg", "gone.jpg"]);
    const broken = join(server.home.root, "roll one", "broken.jpg");
    writeFileSync(broken, "this is not a JPEG");
    const { page, context } = await suite.page(server);
    await openTools(page, "Erase Metadata");
    await server.hook("dialog-answers", [[good, gone, broken]]);
    await page.getByText("Drag & Drop Photos Here").click();
    rmSync(gone);
    await page.getByRole("button", { name: "Clear Metadata from 3 Photos" }).click();
    await page.getByRole("button", { name: "Confirm" }).click();
    const error = page.locator(".erase-metadata__error");
    await error.waitFor();
    expect(await error.innerText()).toBe(
      "❌ Cleared metadata from 1 of 3 photos. The photos still listed could not be cleared: " +
        `gone.jpg: File not found: ${gone}; broken.jpg: not an image whose metadata can be cleared`,
    );
    expect(await page.locator(".erase-metadata__list li").allInnerTexts()).toEqual(["gone.jpg", "broken.jpg"]);
    expect(tags(good)).toEqual({ SourceFile: good });
    expect(readFileSync(broken, "utf8")).toBe("this is not a JPEG");
    await screenshots(page, "tools-erase-reasons");
    await context.close();
  });

  it("names the system's reason for an immutable photo, and erases the others", async (ctx) => {
    const server = await suite.serve();
    const [good, locked] = taggedPhotos(server.home, ["good.jpg", "Zdjęcie zablokowane.jpg"]);
    try {
      execFileSync("chattr", ["+i", locked], { stdio: "pipe" });
    } catch (refused) {
      ctx.skip(`chattr +i refused here: ${String((refused as { stderr?: unknown }).stderr ?? refused).trim()}`);
    }
    onTestFinished(() => {
      execFileSync("chattr", ["-i", locked]);
    });
    const before = readFileSync(locked);
    const { page, context } = await suite.page(server);
    await openTools(page, "Erase Metadata");
    await server.hook("dialog-answers", [[locked, good]]);
    await page.getByText("Drag & Drop Photos Here").click();
    await page.getByRole("button", { name: "Clear Metadata from 2 Photos" }).click();
    await page.getByRole("button", { name: "Confirm" }).click();
    const error = page.locator(".erase-metadata__error");
    await error.waitFor();
    expect(await error.innerText()).toBe(
      "❌ Cleared metadata from 1 of 2 photos. The photo still listed could not be cleared: " +
        `Zdjęcie zablokowane.jpg: Failed to replace ${locked}: Operation not permitted (os error 1)`,
    );
    expect(await page.locator(".erase-metadata__list li").allInnerTexts()).toEqual(["Zdjęcie zablokowane.jpg"]);
    expect(tags(good)).toEqual({ SourceFile: good });
    expect(readFileSync(locked).equals(before)).toBe(true);
    expect(readdirSync(join(server.home.root, "roll one")).sort()).toEqual(["Zdjęcie zablokowane.jpg", "good.jpg"]);
    await screenshots(page, "tools-erase-immutable");
    await context.close();
  });

  it("erases each photo whole, under every name and past ExifTool's leftover, and names the one that failed", async () => {
    const server = await suite.serve();
    const folder = join(server.home.root, "roll one");
    const [linked, beside] = taggedPhotos(server.home, ["Фото 01.jpg", "Zdjęcie 02.jpg"]);
    // A second name in an album folder, file-manager tags on both photos, and the file an
    // in-place erase killed midway would have left beside the second.
    const album = join(server.home.root, "альбом");
    mkdirSync(album, { recursive: true });
    const other = join(album, "写真 01.jpg");
    linkSync(linked, other);
    for (const photo of [linked, beside]) setAttribute(photo, "user.xdg.tags", "rolka 12,keeper");
    const leftover = `${beside}_exiftool_tmp`;
    writeFileSync(leftover, "half a photo");
    const broken = join(folder, "写真.tif");
    writeFileSync(broken, "this is not a TIFF");
    const inode = statSync(linked).ino;

    const { page, context } = await suite.page(server);
    await openTools(page, "Erase Metadata");
    await server.hook("dialog-answers", [[linked, beside, broken]]);
    await page.getByText("Drag & Drop Photos Here").click();
    await page.getByRole("button", { name: "Clear Metadata from 3 Photos" }).click();
    await page.getByRole("button", { name: "Confirm" }).click();
    const error = page.locator(".erase-metadata__error");
    await error.waitFor();
    expect(await error.innerText()).toBe(
      "❌ Cleared metadata from 2 of 3 photos. The photo still listed could not be cleared: " +
        "写真.tif: not an image whose metadata can be cleared",
    );
    expect(await page.locator(".erase-metadata__list li").allInnerTexts()).toEqual(["写真.tif"]);
    await screenshots(page, "tools-erase-whole");

    for (const photo of [linked, other, beside]) expect(tags(photo)).toEqual({ SourceFile: photo });
    for (const photo of [linked, beside]) expect(attribute(photo, "user.xdg.tags")).toBe("rolka 12,keeper");
    expect(statSync(linked).ino).toBe(inode);
    expect(statSync(other).ino).toBe(inode);
    expect(readFileSync(leftover, "utf8")).toBe("half a photo");
    expect(readFileSync(broken, "utf8")).toBe("this is not a TIFF");
    expect(readdirSync(folder).sort()).toEqual(
      ["Zdjęcie 02.jpg", "Zdjęcie 02.jpg_exiftool_tmp", "Фото 01.jpg", "写真.tif"].sort(),
    );
    await context.close();
  });

  it("with ExifTool missing, says so once and keeps every photo listed", async () => {
    const home = makeTempHome();
    hideExiftool(home);
    expect(await invokeCli(home, "enable_debug_logging")).toBe("null");
    const server = await suite.serve(home);
    const photos = taggedPhotos(server.home, ["frame 1.jpg", "frame 2.jpg", "frame 3.jpg"]);
    const { page, context } = await suite.page(server);
    await openTools(page, "Erase Metadata");
    await server.hook("dialog-answers", [photos]);
    await page.getByText("Drag & Drop Photos Here").click();
    await page.getByRole("button", { name: "Clear Metadata from 3 Photos" }).click();
    await page.getByRole("button", { name: "Confirm" }).click();
    const error = page.locator(".erase-metadata__error");
    await error.waitFor();
    const shown = await error.innerText();
    expect(shown).toMatch(/^❌ Failed to clear metadata: .+/);
    expect(await page.locator(".erase-metadata__list li").allInnerTexts()).toEqual([
      "frame 1.jpg",
      "frame 2.jpg",
      "frame 3.jpg",
    ]);
    await page.getByRole("button", { name: "Clear Metadata from 3 Photos" }).waitFor();
    const failures = () =>
      readDebugLog(home)
        .split("\n")
        .filter((line) => line.includes("Metadata clear failed: "));
    await eventually("the failure's debug line", () => failures().length > 0);
    expect(failures()).toHaveLength(1);
    expect(failures()[0]).toContain(`Metadata clear failed: ${shown.replace("❌ Failed to clear metadata: ", "")}`);
    for (const photo of photos) expect(tags(photo)).toMatchObject({ Make: "Nikon", Model: "F3" });
    await screenshots(page, "tools-erase-no-exiftool");
    await context.close();
  });
});

/** A download service on 127.0.0.1 that answers the plug-in archive. */
async function pluginService(root: string): Promise<string> {
  const stage = join(root, "stage");
  const plugin = join(stage, "GrainLedger_LR_Plugin.lrdevplugin");
  mkdirSync(plugin, { recursive: true });
  writeFileSync(join(plugin, "Info.lua"), 'return {\n  VERSION = "2.4.1",\n  LrToolkitIdentifier = "x",\n}\n');
  execFileSync("zip", ["-qr", join(root, "plugin.zip"), "GrainLedger_LR_Plugin.lrdevplugin"], { cwd: stage });
  const archive = readFileSync(join(root, "plugin.zip"));
  const origin = await downloadService({
    "/downloads/GrainLedger_LR_Plugin.zip": { type: "application/zip", body: archive },
  });
  return `${origin}/downloads/GrainLedger_LR_Plugin.zip`;
}

describe("Lightroom plug-in", () => {
  it("installs from the download service, shows its version, and uninstalls after the question", async () => {
    const home = makeTempHome();
    home.env.GRAINLEDGER_PLUGIN_DOWNLOAD_URL = await pluginService(home.root);
    const { page, context } = await suite.open(home);
    await openTools(page, "Lightroom Plugin");
    await page.getByText("Plugin Not Installed").waitFor();
    await screenshots(page, "tools-plugin-not-installed");
    await page.getByRole("button", { name: "Install Lightroom Plugin" }).click();
    await page.getByText("Version: 2.4.1").waitFor();
    await page.getByText("✓ Plugin Installed Successfully!").waitFor();
    const folder = join(
      home.root,
      "Library/Application Support/Adobe/Lightroom/Modules/GrainLedger_LR_Plugin.lrdevplugin",
    );
    expect(existsSync(join(folder, "Info.lua"))).toBe(true);
    await screenshots(page, "tools-plugin-installed");

    await page.getByRole("button", { name: "Uninstall Plugin" }).click();
    await page.locator(".modal-confirm").getByRole("button", { name: "Uninstall" }).click();
    await page.getByText("Lightroom Plugin uninstalled successfully!").waitFor();
    await page.getByRole("button", { name: "OK" }).click();
    await page.getByText("Plugin Not Installed").waitFor();
    expect(existsSync(folder)).toBe(false);
    await context.close();
  });

  it("shows a failed install in the red box and lets the user try again", async () => {
    const { page, context } = await suite.open();
    await openTools(page, "Lightroom Plugin");
    await page.getByRole("button", { name: "Install Lightroom Plugin" }).click();
    const error = page.locator(".error-message");
    await error.waitFor();
    expect(await error.innerText()).toMatch(/^Error: Failed to download plugin: /);
    expect(await page.getByRole("button", { name: "Install Lightroom Plugin" }).isEnabled()).toBe(true);
    await context.close();
  });
});
