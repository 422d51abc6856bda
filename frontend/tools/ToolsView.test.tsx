import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { createPlatform } from "../bridge/platform";
import { createDebugLogClient } from "../lib/debugLogClient";
import { createPageEvents } from "../ui/pageEvents";
import { ShellContext } from "../ui/ShellContext";
import { createFakeHost } from "../testing/fakeHost";
import { tabForMenuName } from "./toolsTabs";
import { ToolsView } from "./ToolsView";

describe("tabForMenuName", () => {
  it.each([
    ["cameras", "cameras"],
    ["films", "films"],
    ["lenses", "lenses"],
    ["erase", "metadata"],
    ["rename", "rename"],
    ["plugin", "plugin"],
    ["metadata", null],
    ["toString", null],
    [42, null],
  ])("%s chooses %s", (name, tab) => {
    expect(tabForMenuName(name)).toBe(tab);
  });
});

function renderView(droppedFiles: string[], consumed = vi.fn()) {
  const platform = createPlatform(createFakeHost().transport);
  const events = createPageEvents((run) => run());
  const shell = { platform, log: createDebugLogClient(platform), events };
  const view = (files: string[]) => (
    <ShellContext.Provider value={shell}>
      <ToolsView onBack={() => {}} droppedFiles={files} onDroppedFilesConsumed={consumed} />
    </ShellContext.Provider>
  );
  const result = render(view(droppedFiles));
  return { events, consumed, rerender: (files: string[]) => result.rerender(view(files)) };
}

const selectedTab = () => screen.getByRole("tab", { selected: true }).textContent;

describe("ToolsView", () => {
  it("starts on Cameras and follows the Tools menu, ignoring unknown names", () => {
    const { events } = renderView([]);
    expect(selectedTab()).toBe("Cameras");
    act(() => events.emit("selectToolsTab", "erase"));
    expect(selectedTab()).toBe("Erase Metadata");
    act(() => events.emit("selectToolsTab", "nonsense"));
    expect(selectedTab()).toBe("Erase Metadata");
  });

  it("leaves dropped photos with the App until Erase Metadata is opened", () => {
    const { consumed } = renderView(["/r/a.jpg"]);
    expect(consumed).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("tab", { name: "Erase Metadata" }));
    expect(consumed).toHaveBeenCalledTimes(1);
  });

  it("takes a drop at once while Erase Metadata is shown", () => {
    const { consumed, rerender, events } = renderView([]);
    act(() => events.emit("selectToolsTab", "erase"));
    rerender(["/r/b.jpg"]);
    expect(consumed).toHaveBeenCalledTimes(1);
  });
});
