// The page in Chromium against the real back end: the photo step, the method step and back,
// Start Over's confirmation, and the start-up lines in the debug log.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { makeJpeg } from "./photoFiles";
import { browserSuite, eventually, invokeCli, makeTempHome, readDebugLog, screenshots } from "./harness";
import { choosePhotos, toFilmStep } from "./roads";

const suite = browserSuite();

describe("the wizard in a browser", () => {
  it("walks photos → method → back, then Start Over with its confirmation", async () => {
    const { server, page, context } = await suite.open();
    await page.locator("#photo-selection-step").waitFor();
    expect(await page.title()).toBe("GrainLedger - Film Photography Metadata Manager");

    await choosePhotos(
      page,
      server,
      ["/roll/frame 01.jpg", "/roll/frame 02.jpg", "/roll/frame 03.tif"],
      "3 frames loaded",
    );
    const dialogs = await server.record<{ op: string; args: { multiple: boolean } }[]>("dialogs");
    expect(dialogs.map((d) => [d.op, d.args.multiple])).toEqual([["dialog_open", true]]);

    await page.click("#photo-selection-continue-button");
    await page.locator("#method-step").waitFor();
    expect(await page.locator("#method-step-header").innerText()).toContain(
      "How would you like to add metadata to your 3 photos?",
    );
    expect(await page.locator("#progress-step-2-indicator").getAttribute("class")).toContain("active");
    await screenshots(page, "method-step");

    await page.click("#method-back-button");
    await page.locator("#photo-selection-step").waitFor();
    expect(await page.locator("#progress-steps").getAttribute("class")).toContain("direction-backward");

    await toFilmStep(page, server, ["/roll/a.jpg"]);
    await page.locator("#film-step-root").waitFor();

    await page.click("#progress-start-over-button");
    const dialog = page.locator(".modal-confirm");
    await dialog.waitFor();
    expect(await dialog.locator(".modal-title").innerText()).toBe("Start Over?");
    // Two paragraphs from one text: the blank line shows as space between them.
    const message = dialog.locator(".modal-message");
    expect(await message.evaluate((el) => getComputedStyle(el).whiteSpace)).toBe("pre-line");
    expect((await message.innerText()).split("\n").filter(Boolean)).toEqual([
      "This will clear all loaded photos and any entered data (film, camera, lens, destination settings).",
      "All changes will be lost and cannot be undone.",
    ]);
    await dialog.locator(".modal-button-danger").click();
    await page.locator("#photo-selection-step").waitFor();
    expect(await page.locator(".modal-overlay").count()).toBe(0);
    expect(await page.locator(".photo-selection-frame").count()).toBe(0);
    await page.locator("#photo-selection-dropzone").waitFor();
    await context.close();
  });

  it("writes the start-up lines to debug.log when debug logging is on", async () => {
    const home = makeTempHome();
    expect(await invokeCli(home, "enable_debug_logging")).toBe("null");
    const { page, context } = await suite.open(home);
    await page.locator("#app-diagnostics-button").waitFor();
    const log = await eventually("the start-up lines", () => {
      const text = readDebugLog(home);
      return text.includes("App initialization took") ? text : "";
    });
    const expected = [
      "[App] App: GrainLedger application starting up",
      "[ExifTool] ExifTool: Checking ExifTool availability...",
      "ExifTool: Status: ",
      "ExifTool check took ",
      "[App] App: Application initialization completed successfully",
      "App initialization took ",
    ];
    let from = 0;
    for (const text of expected) {
      const at = log.indexOf(text, from);
      expect(at, `"${text}" after position ${from} in:\n${log}`).toBeGreaterThanOrEqual(0);
      from = at + text.length;
    }
    expect(log).toMatch(/System: /);
    await context.close();
  });

  it("answers a menu action and a file drop from the shell", async () => {
    const { server, page, context } = await suite.open();
    await page.locator("#photo-selection-step").waitFor();
    const scans = join(server.home.root, "scans");
    const [notes, raw, jpeg] = ["notes.txt", "IMG_7.CR2", "IMG_8.jpg"].map((name) => join(scans, name));
    makeJpeg(jpeg, "30x20", "xc:gray");
    writeFileSync(raw, "II*\0 and no raw data after it");
    writeFileSync(notes, "notes");
    await server.hook("drop", { kind: "drop", paths: [notes, raw, jpeg] });
    await page.locator("#photo-selection-count").getByText("2 frames loaded").waitFor();
    expect(
      await page.locator(".photo-selection-frame").evaluateAll((els) => els.map((e) => e.getAttribute("title"))),
    ).toEqual([raw, jpeg]);

    await server.hook("menu-action", { action: "tools", tab: "erase" });
    await page.locator("#tools-root").waitFor();
    await page.getByRole("tab", { name: "Erase Metadata", selected: true }).waitFor();
    expect(await page.locator("#app-progress-bar").count()).toBe(0);

    await server.hook("menu-action", "documentation");
    const urls = await eventually("the opened link", () =>
      server.record<string[]>("opened-urls").then((list) => (list.length ? list : null)),
    );
    // The harness points the website setting at a closed port on this machine.
    expect(urls).toEqual(["http://127.0.0.1:9/documentation"]);
    await context.close();
  });

  it("keeps text fields free of corrections and opens no context menu", async () => {
    const { page, context } = await suite.open();
    await page.locator("#photo-selection-step").waitFor();
    const attributes = await page.evaluate(async () => {
      const text = document.createElement("input");
      const box = document.createElement("input");
      box.type = "checkbox";
      document.body.append(text, box);
      await new Promise((r) => setTimeout(r, 0));
      const read = (el: Element) =>
        ["autocorrect", "autocapitalize", "autocomplete", "spellcheck"].map((a) => el.getAttribute(a));
      return { text: read(text), box: read(box) };
    });
    expect(attributes).toEqual({ text: ["off", "off", "off", "false"], box: [null, null, null, null] });
    const prevented = await page.evaluate(() => {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      document.getElementById("photo-selection-dropzone")!.dispatchEvent(event);
      return event.defaultPrevented;
    });
    expect(prevented).toBe(true);
    await context.close();
  });
});
