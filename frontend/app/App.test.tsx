import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeHost, type FakeHost } from "../testing/fakeHost";
import { createPlatform } from "../bridge/platform";
import { App, START_OVER_MESSAGE } from "./App";
import { createPageEvents, PAGE_EVENT_DELAY_MS, type PageEventName } from "../ui/pageEvents";

let host: FakeHost;

const UPDATE_OFFER = {
  success: true,
  update_available: true,
  current_version: "0.1.0",
  channel: "stable",
  latest: { version: "0.2.0", download_url: "https://example.invalid/u" },
  skipped: false,
  checked_at: "2026-01-01T00:00:00Z",
  downloads_url: "",
};

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  host = createFakeHost();
  host.handle("is_debug_enabled", () => false);
  host.handle("get_debug_logs", () => "");
  // The photo step takes in only files that are there.
  host.handle("get_file_stats", (args) => ({
    created: "2025-10-17T12:00:00+00:00",
    modified: "2025-10-17T12:00:00+00:00",
    is_file: true,
    resolved_path: String(args.path),
  }));
  host.handleShell("dialog_open", () => ["/roll/01.jpg", "/roll/02.jpg"]);
  window.localStorage.setItem("filmstrip-data", "x");
});

afterEach(() => {
  vi.restoreAllMocks();
  window.localStorage.clear();
});

async function renderApp() {
  const platform = createPlatform(host.transport);
  await act(async () => {
    render(<App platform={platform} />);
  });
}

async function click(element: Element) {
  await act(async () => {
    fireEvent.click(element);
  });
}

const byId = (id: string) => document.getElementById(id);

async function toMethodStep() {
  await click(byId("photo-selection-dropzone")!);
  await click(byId("photo-selection-continue-button")!);
  // The continue button awaits its log lines before it hands over.
  await act(() => new Promise((r) => setTimeout(r, 0)));
}

describe("App", () => {
  it("starts on the photo step with the Tools button", async () => {
    await renderApp();
    expect(byId("photo-selection-step")).not.toBeNull();
    expect(byId("progress-tools-button")).not.toBeNull();
    expect(byId("progress-step-1-indicator")!.className).toContain("active");
    expect(byId("progress-step-2-indicator")!.className).toContain("inactive");
  });

  it("walks to the method step and back", async () => {
    await renderApp();
    await toMethodStep();
    expect(byId("method-step")!.textContent).toContain("How would you like to add metadata to your 2 photos?");
    expect(document.querySelector(".wizard-step-content")!.className).toContain("wizard-pane-enter-from-right");
    expect(byId("progress-steps")!.className).toContain("direction-forward");
    await click(byId("method-back-button")!);
    expect(byId("photo-selection-step")).not.toBeNull();
    expect(document.querySelector(".wizard-step-content")!.className).toContain("wizard-pane-enter-from-left");
  });

  it("Start Over asks when photos are loaded, and resets on confirmation", async () => {
    await renderApp();
    await toMethodStep();
    await click(byId("progress-start-over-button")!);
    expect(screen.getByText("Start Over?")).toBeTruthy();
    expect(document.querySelector(".modal-message")!.textContent).toBe(START_OVER_MESSAGE);
    await click(screen.getByText("Start Over", { selector: ".modal-button" }));
    expect(byId("photo-selection-step")).not.toBeNull();
    expect(document.querySelector(".modal-overlay")).toBeNull();
    expect(window.localStorage.getItem("filmstrip-data")).toBeNull();
  });

  it("Start Over's cancel keeps the step", async () => {
    await renderApp();
    await toMethodStep();
    await click(byId("progress-start-over-button")!);
    await click(screen.getByText("Cancel"));
    expect(byId("method-step")).not.toBeNull();
  });

  it("the start_over menu action on a fresh wizard resets without asking", async () => {
    await renderApp();
    await act(async () => host.emit("menu-action", "start_over"));
    expect(document.querySelector(".modal-overlay")).toBeNull();
    expect(window.localStorage.getItem("filmstrip-data")).toBeNull();
  });

  it("a drop of images waits for the photo step and fills its list", async () => {
    await renderApp();
    await act(async () => host.drop("drop", ["/x/a.txt", "/x/B.CR2", "/x/c.jpg"]));
    const frames = [...document.querySelectorAll(".photo-selection-frame")].map((f) => f.getAttribute("title"));
    expect(frames).toEqual(["/x/B.CR2", "/x/c.jpg"]);
  });

  it.each([
    [true, true],
    [false, false],
  ])("with logging on at start-up %s, shows Debug Logs: %s", async (enabled, shown) => {
    host.handle("is_debug_enabled", () => enabled);
    await renderApp();
    expect(byId("app-diagnostics-button") !== null).toBe(shown);
  });

  it("suppresses the context menu", async () => {
    await renderApp();
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    byId("app-header")!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });

  it("the Tools view hides the progress bar and its back returns to the step", async () => {
    await renderApp();
    await click(byId("progress-tools-button")!);
    expect(byId("app-progress-bar")).toBeNull();
    await click(screen.getByText("← Back to GrainLedger"));
    expect(byId("app-progress-bar")).not.toBeNull();
  });

  it("shows the start-up update result as the banner until Later", async () => {
    host.handle("check_for_updates", () => UPDATE_OFFER);
    await renderApp();
    expect(byId("update-banner")!.textContent).toContain("GrainLedger 0.2.0 is available.");
    await click(screen.getByText("Later"));
    expect(byId("update-banner")).toBeNull();
  });

  it.each([
    {
      what: "reading the debug logs",
      command: "get_debug_logs",
      text: "Failed to load debug logs:",
      arrange: () => host.handle("is_debug_enabled", () => true),
      act: () => click(byId("app-diagnostics-button")!),
    },
    {
      what: "skipping an update",
      command: "skip_update_version",
      text: "Failed to skip update version:",
      arrange: () => host.handle("check_for_updates", () => UPDATE_OFFER),
      act: () => click(screen.getByText("Skip this version")),
    },
  ])("a failure of $what reaches the console and the debug log", async ({ command, text, arrange, act: run }) => {
    arrange();
    host.handle(command, () => {
      throw "Permission denied";
    });
    await renderApp();
    await run();
    await waitFor(() => expect(console.error).toHaveBeenCalledWith(text, "Permission denied"));
    const logged = host.sent.flatMap((m) => (m.kind === "invoke" && m.cmd === "debug_log_error" ? [m.args] : []));
    expect(logged).toContainEqual({ component: "App", error: `${text} Permission denied` });
  });

  it("hands a revoked session's notice to the settings view", async () => {
    host.handle("account_session_check", () => ({
      signed_in: false,
      offline: false,
      signed_out_reason: "TOKEN_REVOKED",
      message: "This device was signed out.",
    }));
    await renderApp();
    await click(byId("app-settings-button")!);
    expect(byId("settings-modal-content")!.textContent).toContain("This device was signed out.");
  });

  it("a Tools menu action asks for its tab before the view's configuration reload", async () => {
    const events = createPageEvents();
    const seen: string[] = [];
    const names: PageEventName[] = ["selectToolsTab", "refreshToolsConfig", "selectSettingsTab"];
    for (const name of names) events.on(name, (detail) => seen.push(detail ? `${name}:${detail}` : name));
    await act(async () => {
      render(<App platform={createPlatform(host.transport)} events={events} />);
    });
    await act(async () => host.emit("menu-action", { action: "tools", tab: "erase" }));
    expect(byId("tools-root")).not.toBeNull();
    await act(() => new Promise((r) => setTimeout(r, 150)));
    expect(seen).toEqual(["selectToolsTab:erase", "refreshToolsConfig"]);
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe("Erase Metadata");
  });

  it("a second settings action switches the tab of the overlay already open", async () => {
    const events = createPageEvents();
    const seen: string[] = [];
    events.on("selectSettingsTab", (tab) => seen.push(tab));
    await act(async () => {
      render(<App platform={createPlatform(host.transport)} events={events} />);
    });
    await act(async () => host.emit("menu-action", "settings"));
    const overlay = byId("settings-modal-overlay");
    expect(overlay).not.toBeNull();
    await act(async () => host.emit("menu-action", "camera_sizes"));
    expect(byId("settings-modal-overlay")).toBe(overlay);
    expect(document.querySelectorAll("#settings-modal-overlay")).toHaveLength(1);
    await act(() => new Promise((r) => setTimeout(r, 150)));
    expect(seen).toEqual(["camera-settings"]);
  });

  // The page events here never arrive: a view opens on the named tab from the action alone.
  it.each<[string, unknown, string, string[]]>([
    ["about", "about", "settings-view", ["About"]],
    ["film formats", "film_formats", "settings-view", ["Film Settings", "Film Formats"]],
    ["camera sizes", "camera_sizes", "settings-view", ["Camera Settings"]],
    ["tools erase", { action: "tools", tab: "erase" }, "tools-tabs", ["Erase Metadata"]],
    ["tools rename", { action: "tools", tab: "rename" }, "tools-tabs", ["RodiVudivu"]],
  ])("the %s menu action opens its view on that tab at once", async (_name, payload, viewId, captions) => {
    const events = createPageEvents(() => {});
    await act(async () => {
      render(<App platform={createPlatform(host.transport)} events={events} />);
    });
    await act(async () => host.emit("menu-action", payload));
    const view = await waitFor(() => byId(viewId)!);
    const selected = within(view).getAllByRole("tab", { selected: true });
    expect(selected.map((tab) => tab.textContent)).toEqual(captions.map((caption) => expect.stringContaining(caption)));
  });

  it("opens a view on its first tab again when the next opening names none", async () => {
    // A menu action also sends its tab to an open view a moment later; a user reopens the
    // view long after that, so the test lets it pass before closing the view.
    const letTheTabEventPass = () => act(() => new Promise((done) => setTimeout(done, PAGE_EVENT_DELAY_MS + 50)));
    await renderApp();
    await act(async () => host.emit("menu-action", { action: "tools", tab: "erase" }));
    await letTheTabEventPass();
    await click(byId("tools-back-button")!);
    await click(byId("progress-tools-button")!);
    expect(within(byId("tools-tabs")!).getByRole("tab", { selected: true }).textContent).toContain("Cameras");

    await act(async () => host.emit("menu-action", "about"));
    await letTheTabEventPass();
    await click(byId("settings-modal-close-button")!);
    await click(byId("app-settings-button")!);
    const settingsTab = within(await waitFor(() => byId("settings-view")!)).getAllByRole("tab", { selected: true });
    expect(settingsTab[0].textContent).toContain("General");
  });

  it("ignores drag enter, over and leave, and a drop without images", async () => {
    await renderApp();
    await act(async () => {
      host.drop("enter", ["/x/a.jpg"]);
      host.drop("over", ["/x/a.jpg"]);
      host.drop("leave", ["/x/a.jpg"]);
      host.drop("drop", ["/x/notes.txt", "/x/folder"]);
      host.drop("drop", []);
    });
    expect(byId("photo-selection-dropzone")).not.toBeNull();
  });

  it("refuses a second drop listener on the same host while the first is registered", async () => {
    const platform = createPlatform(host.transport);
    await act(async () => {
      render(
        <>
          <App platform={platform} />
          <App platform={platform} />
        </>,
      );
    });
    expect(console.error).toHaveBeenCalledWith("Drag drop listener already registered");
  });
});
