import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { memoryBackend } from "../../presets/memoryBackend";
import { EMPTY_USAGE_STORE } from "../../presets/presetSections";
import { useUsageStoreOf } from "./useUsageStore";

afterEach(() => vi.restoreAllMocks());

describe("useUsageStore", () => {
  it("starts empty, takes the store, and pins and unpins with the answered store", async () => {
    const backend = memoryBackend();
    backend.usage.pinned = { film: ["a"] };
    const { result } = renderHook(() => useUsageStoreOf(backend));
    expect(result.current.usage).toEqual(EMPTY_USAGE_STORE);
    await waitFor(() => expect(result.current.usage.pinned).toEqual({ film: ["a"] }));

    await act(() => result.current.togglePin("film", "b"));
    expect(result.current.usage.pinned.film).toEqual(["b", "a"]);
    await act(() => result.current.togglePin("film", "a"));
    expect(result.current.usage.pinned.film).toEqual(["b"]);
    await act(() => result.current.togglePin("film", ""));

    expect(backend.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["get_usage_store", {}],
      ["set_preset_pinned", { kind: "film", key: "b", pinned: true }],
      ["set_preset_pinned", { kind: "film", key: "a", pinned: false }],
    ]);
  });

  it("keeps the empty store and warns when loading fails; a failed pin changes nothing", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const backend = memoryBackend();
    backend.failing.get_usage_store = "poisoned lock: another task failed inside";
    backend.failing.set_preset_pinned = "disk full";
    const { result } = renderHook(() => useUsageStoreOf(backend));
    await waitFor(() =>
      expect(warn).toHaveBeenCalledWith("Failed to load usage store:", "poisoned lock: another task failed inside"),
    );
    await act(() => result.current.togglePin("lens", "k"));
    expect(warn).toHaveBeenCalledWith("Failed to update pin:", "disk full");
    expect(result.current.usage).toEqual(EMPTY_USAGE_STORE);
  });
});
