import { describe, expect, it, vi } from "vitest";
import { createPageEvents, PAGE_EVENT_DELAY_MS } from "./pageEvents";

describe("page events", () => {
  it("delivers a delayed event after the delay to the listeners there are then, and to no later one", () => {
    vi.useFakeTimers();
    try {
      const events = createPageEvents();
      const heard: string[] = [];
      const early = events.on("selectSettingsTab", (tab) => heard.push(`early:${tab}`));
      events.emitLater("selectSettingsTab", "diagnostics");
      vi.advanceTimersByTime(PAGE_EVENT_DELAY_MS - 1);
      expect(heard).toEqual([]);
      const during = events.on("selectSettingsTab", (tab) => heard.push(`during:${tab}`));
      vi.advanceTimersByTime(1);
      expect(heard).toEqual(["early:diagnostics", "during:diagnostics"]);
      // A listener that arrives after the delivery is not looked for.
      events.emitLater("selectSettingsTab", "about");
      early();
      during();
      vi.advanceTimersByTime(PAGE_EVENT_DELAY_MS + 120);
      const late = events.on("selectSettingsTab", (tab) => heard.push(`late:${tab}`));
      vi.advanceTimersByTime(5_000);
      expect(heard).toEqual(["early:diagnostics", "during:diagnostics"]);
      late();
      events.emit("selectSettingsTab", "general");
      expect(heard).toEqual(["early:diagnostics", "during:diagnostics"]);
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
