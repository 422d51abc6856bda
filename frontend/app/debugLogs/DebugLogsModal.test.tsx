import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPlatform } from "../../bridge/platform";
import { createFakeHost, type FakeHost } from "../../testing/fakeHost";
import { App } from "../App";
import { FIRST_CHUNKS, MORE_CHUNKS } from "./DebugLogsModal";
import { LINES_PER_CHUNK } from "./logChunks";

let host: FakeHost;
let log: string;
let clearFails: boolean;

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  host = createFakeHost();
  log = "[t] first line\n";
  clearFails = false;
  host.handle("is_debug_enabled", () => true);
  host.handle("get_debug_logs", () => log);
  host.handle("clear_debug_logs_with_message", (args) => {
    if (clearFails) throw "Permission denied";
    log = `Debug logs cleared: ${String(args.message)}\n`;
    return null;
  });
});

afterEach(() => vi.restoreAllMocks());

/** The log as shown: its blocks of lines, newline-joined as a copy would give them. */
const text = () => {
  const view = document.getElementById("debug-logs-modal-text");
  if (!view) return undefined;
  const chunks = [...view.querySelectorAll("pre")].map((p) => p.textContent);
  return chunks.length ? `${chunks.join("\n")}\n` : "";
};
const click = (el: Element) => act(async () => void fireEvent.click(el));

async function openViewer() {
  await act(async () => {
    render(<App platform={createPlatform(host.transport)} />);
  });
  log = "[t] first line\n[t] second line\n";
  await click(document.getElementById("app-diagnostics-button")!);
}

describe("the debug logs viewer", () => {
  it("reads the log again when opened and on Refresh", async () => {
    await openViewer();
    expect(text()).toBe("[t] first line\n[t] second line\n");
    log += "[t] third line\n";
    await click(screen.getByText("Refresh"));
    expect(text()).toContain("third line");
  });

  it("clears after the question and shows the fresh log", async () => {
    await openViewer();
    await click(screen.getByText("Clear Logs"));
    expect(screen.getByText("Are you sure you want to clear all debug logs?")).toBeTruthy();
    await click(screen.getByText("Clear", { selector: ".modal-button" }));
    expect(text()).toBe("Debug logs cleared: Cleared from debug logs modal\n");
    expect(document.querySelector(".modal-confirm")).toBeNull();
  });

  it.each([
    ["Cancel", () => screen.getByText("Cancel")],
    ["the ×", () => document.querySelector(".modal-confirm .modal-close")!],
    ["a click outside", () => document.querySelectorAll(".modal-overlay")[0]],
  ])("leaves the log untouched on %s", async (_name, target) => {
    await openViewer();
    await click(screen.getByText("Clear Logs"));
    await click(target());
    expect(host.calls()).not.toContain("clear_debug_logs_with_message");
    expect(text()).toContain("second line");
  });

  it("keeps the text when clearing fails", async () => {
    clearFails = true;
    await openViewer();
    await click(screen.getByText("Clear Logs"));
    await click(screen.getByText("Clear", { selector: ".modal-button" }));
    expect(text()).toContain("second line");
    expect(console.error).toHaveBeenCalledWith("Failed to clear debug logs:", "Permission denied");
  });

  it("shows the placeholder for an empty log, stays open on a click in the text, closes outside", async () => {
    log = "";
    await act(async () => {
      render(<App platform={createPlatform(host.transport)} />);
    });
    await click(document.getElementById("app-diagnostics-button")!);
    const area = document.getElementById("debug-logs-modal-text")!;
    expect(text()).toBe("");
    expect(area.textContent).toBe("Debug logs will appear here when debug mode is enabled...");
    expect(area.getAttribute("aria-readonly")).toBe("true");
    await click(area);
    expect(document.getElementById("debug-logs-modal-overlay")).not.toBeNull();
    await click(document.getElementById("debug-logs-modal-overlay")!);
    expect(document.getElementById("debug-logs-modal-overlay")).toBeNull();
  });

  it("renders log text as text, never as markup", async () => {
    await openViewer();
    log = '<img src=x onerror="alert(1)"><b>bold</b>\n';
    await click(screen.getByText("Refresh"));
    expect(text()).toBe('<img src=x onerror="alert(1)"><b>bold</b>\n');
    expect(document.querySelector("#debug-logs-modal-content img, #debug-logs-modal-content b")).toBeNull();
  });

  it("opens a long log at its start and adds the later lines as the user scrolls down, or all on select-all", async () => {
    await openViewer();
    const blocks = FIRST_CHUNKS + MORE_CHUNKS + 1;
    const lines = Array.from({ length: blocks * LINES_PER_CHUNK }, (_, i) => `[t] line ${i}`);
    log = `${lines.join("\n")}\n`;
    await click(screen.getByText("Refresh"));
    const area = document.getElementById("debug-logs-modal-text")!;
    const shownBlocks = () => area.querySelectorAll("pre").length;
    expect(shownBlocks()).toBe(FIRST_CHUNKS);
    expect(text()).toBe(`${lines.slice(0, FIRST_CHUNKS * LINES_PER_CHUNK).join("\n")}\n`);

    // Near the end of what is shown (jsdom lays nothing out: every view is at its end).
    await act(async () => void fireEvent.scroll(area));
    expect(shownBlocks()).toBe(FIRST_CHUNKS + MORE_CHUNKS);
    expect(text()).toBe(`${lines.slice(0, (FIRST_CHUNKS + MORE_CHUNKS) * LINES_PER_CHUNK).join("\n")}\n`);

    await act(async () => void fireEvent.keyDown(area, { key: "a", ctrlKey: true }));
    expect(text()).toBe(log);
    expect(window.getSelection()?.toString()).toContain(lines.at(-1)!);

    // A log read again keeps the blocks the user had reached; its newer lines follow below.
    log += "[t] a newer line\n";
    await click(screen.getByText("Refresh"));
    expect(shownBlocks()).toBe(blocks);
    await act(async () => void fireEvent.scroll(area));
    expect(text()).toBe(log);
  });
});
