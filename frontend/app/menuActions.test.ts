import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { routeMenuAction, type MenuTarget } from "./menuActions";
import { createPageEvents, type PageEventName } from "../ui/pageEvents";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

type Seen = string[];

function target(seen: Seen): MenuTarget {
  const events = createPageEvents();
  const names: PageEventName[] = ["selectSettingsTab", "selectToolsTab", "refreshToolsConfig"];
  for (const name of names) events.on(name, (detail) => seen.push(`${name}:${String(detail)}`));
  return {
    openSettings: (tab) => seen.push(tab ? `openSettings:${tab}` : "openSettings"),
    importPhotos: () => seen.push("importPhotos"),
    startOver: () => seen.push("startOver"),
    showTools: (tab) => seen.push(tab ? `showTools:${tab}` : "showTools"),
    openUrl: (url) => {
      seen.push(`open:${url}`);
      return Promise.reject(new Error("no browser"));
    },
    websiteUrl: "https://site.example",
    events,
  };
}

describe("menu-action routing", () => {
  it.each<[string, unknown, string[], string[]]>([
    ["settings", "settings", ["openSettings"], []],
    ["diagnostics", "diagnostics", ["openSettings:diagnostics"], ["selectSettingsTab:diagnostics"]],
    ["about", "about", ["openSettings:about"], ["selectSettingsTab:about"]],
    ["film types", "film_types", ["openSettings:film-types"], ["selectSettingsTab:film-types"]],
    ["film formats", "film_formats", ["openSettings:film-formats"], ["selectSettingsTab:film-formats"]],
    ["camera sizes", "camera_sizes", ["openSettings:camera-settings"], ["selectSettingsTab:camera-settings"]],
    ["import photos", "import_photos", ["importPhotos"], []],
    ["start over", "start_over", ["startOver"], []],
    ["account", "manage_account", ["open:https://site.example/dashboard"], []],
    ["documentation", "documentation", ["open:https://site.example/documentation"], []],
    ["tools erase", { action: "tools", tab: "erase" }, ["showTools:erase"], ["selectToolsTab:erase"]],
    ["tools rename", { action: "tools", tab: "rename" }, ["showTools:rename"], ["selectToolsTab:rename"]],
    ["unknown text", "quit", [], []],
    ["inherited name", "toString", [], []],
    ["tools without tab", { action: "tools" }, [], []],
    ["other object", { action: "settings", tab: "about" }, [], []],
    ["null", null, [], []],
    ["number", 7, [], []],
  ])("%s", async (_name, payload, atOnce, after100ms) => {
    const seen: Seen = [];
    routeMenuAction(payload, target(seen));
    await Promise.resolve(); // a refused opener stays quiet
    expect(seen).toEqual(atOnce);
    vi.advanceTimersByTime(99);
    expect(seen).toEqual(atOnce);
    vi.advanceTimersByTime(1);
    expect(seen).toEqual([...atOnce, ...after100ms]);
  });
});
