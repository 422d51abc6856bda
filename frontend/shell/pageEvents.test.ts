import { describe, expect, it, vi } from "vitest";
import { createPageEvents, PAGE_EVENT_DELAY_MS } from "./pageEvents";

describe("page events", () => {
  it("delivers a delayed event once its listener has arrived, and only then", () => {
    vi.useFakeTimers();
    try {
      const events = createPageEvents();
      const heard: string[] = [];
      events.emitLater("selectSettingsTab", "diagnostics");
      vi.advanceTimersByTime(PAGE_EVENT_DELAY_MS + 120);
      expect(heard).toEqual([]);
      const stop = events.on("selectSettingsTab", (tab) => heard.push(tab));
      vi.advanceTimersByTime(60);
      expect(heard).toEqual(["diagnostics"]);
      vi.advanceTimersByTime(5_000);
      expect(heard).toEqual(["diagnostics"]);
      stop();
      events.emit("selectSettingsTab", "about");
      expect(heard).toEqual(["diagnostics"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("gives an unheard event up after a while", () => {
    vi.useFakeTimers();
    try {
      const events = createPageEvents();
      events.emitLater("refreshToolsConfig");
      vi.advanceTimersByTime(10_000);
      const late = vi.fn();
      events.on("refreshToolsConfig", late);
      vi.advanceTimersByTime(10_000);
      expect(late).not.toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });
});
