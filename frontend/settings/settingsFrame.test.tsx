import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it } from "vitest";
import { tabForDetail } from "./settingsTabs";
import { createViewState, useViewState, ViewStateContext } from "./viewState";

describe("tabForDetail", () => {
  it.each([
    ["general", { tab: "general" }],
    ["film-settings", { tab: "film-settings" }],
    ["camera-settings", { tab: "camera-settings" }],
    ["diagnostics", { tab: "diagnostics" }],
    ["about", { tab: "about" }],
    ["film-types", { tab: "film-settings", filmSubTab: "film-types" }],
    ["film-formats", { tab: "film-settings", filmSubTab: "film-formats" }],
    ["camera-sizes", { tab: "camera-settings" }],
    ["camera_sizes", null],
    ["", null],
    [undefined, null],
  ])("%s chooses %j", (detail, choice) => {
    expect(tabForDetail(detail)).toEqual(choice);
  });
});

describe("useViewState", () => {
  it("keeps a tab's state in the view when the tab is rebuilt", () => {
    const store = createViewState();
    const wrapper = ({ children }: { children: ReactNode }) => (
      <ViewStateContext.Provider value={store}>{children}</ViewStateContext.Provider>
    );
    const first = renderHook(() => useViewState("film:editing", "none"), { wrapper });
    expect(first.result.current[0]).toBe("none");
    act(() => first.result.current[1]((previous) => `${previous} → kodak`));
    first.unmount();
    const again = renderHook(() => useViewState("film:editing", "none"), { wrapper });
    expect(again.result.current[0]).toBe("none → kodak");
  });
});
