import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it } from "vitest";
import { createPlatform } from "../bridge/platform";
import type { FilmPreset } from "../bridge/records";
import { createDebugLogClient } from "../lib/debugLogClient";
import { createPageEvents } from "../ui/pageEvents";
import { ShellContext } from "../ui/ShellContext";
import { createFakeHost } from "../testing/fakeHost";
import { listWithStored, usePresetLibrary, type SaveListing } from "./usePresetLibrary";

const film = (id: string, name = id): FilmPreset => ({ id, name }) as FilmPreset;
const ids = (list: readonly { id: string; name: string }[]) => list.map((p) => `${p.id}:${p.name}`);

function setup(stored: FilmPreset[], { failSave = false, failLoad = false, failDelete = false } = {}) {
  const fake = createFakeHost();
  const errors: unknown[][] = [];
  let release: () => void = () => {};
  const answered = new Promise<void>((resolve) => (release = resolve));
  fake.handle("load_film_presets", () => {
    if (failLoad) throw "disk gone";
    return stored;
  });
  fake.handle("save_film_preset", async (args) => {
    await answered;
    if (failSave) throw "disk full";
    const sent = args.preset as FilmPreset;
    return { ...sent, id: `/presets/${sent.name}.txt` };
  });
  fake.handle("delete_film_preset", () => {
    if (failDelete) throw "read-only";
    return null;
  });
  for (const cmd of ["debug_log_error", "debug_log_info"]) fake.handle(cmd, () => null);
  const platform = createPlatform(fake.transport);
  const out = { log() {}, warn() {}, error: (...line: unknown[]) => void errors.push(line) };
  const shell = { platform, log: createDebugLogClient(platform, out), events: createPageEvents((run) => run()) };
  const wrapper = ({ children }: { children: ReactNode }) => (
    <ShellContext.Provider value={shell}>{children}</ShellContext.Provider>
  );
  const hook = renderHook(() => usePresetLibrary("film", { component: "Test" }), { wrapper });
  return { hook, fake, errors, release };
}

const listed = (hook: ReturnType<typeof setup>["hook"]) => ids(hook.result.current.presets);

describe("listWithStored", () => {
  it.each([
    ["replaces the record sent, under the stored id", ["a", "b"], "a", ["/a:A", "b:b"]],
    ["adds a record not listed at the end", ["a"], "n", ["a:a", "/a:A"]],
  ])("%s", (_, before, sentId, expected) => {
    expect(
      ids(
        listWithStored(
          before.map((id) => film(id)),
          sentId,
          film("/a", "A"),
        ),
      ),
    ).toEqual(expected);
  });
});

describe("usePresetLibrary", () => {
  it("lists what the back end holds once loaded", async () => {
    const { hook } = setup([film("a")]);
    expect(hook.result.current.loading).toBe(true);
    await waitFor(() => expect(hook.result.current.loading).toBe(false));
    expect(listed(hook)).toEqual(["a:a"]);
  });

  it("reports a failed load and ends loading with an empty list", async () => {
    const { hook, errors } = setup([film("a")], { failLoad: true });
    await waitFor(() => expect(hook.result.current.loading).toBe(false));
    expect(listed(hook)).toEqual([]);
    expect(errors).toEqual([["Failed to load film presets:", "disk gone"]]);
  });

  // What the list shows while the save is under way and after it, per listing and outcome.
  const cases: [SaveListing | undefined, string, boolean, string[], string[]][] = [
    [undefined, "an edit", false, ["a:a", "b:b"], ["/presets/A2.txt:A2", "b:b"]],
    [undefined, "an edit", true, ["a:a", "b:b"], ["a:a", "b:b"]],
    [undefined, "a new record", false, ["a:a", "b:b"], ["a:a", "b:b", "/presets/N.txt:N"]],
    [undefined, "a new record", true, ["a:a", "b:b"], ["a:a", "b:b"]],
    ["at-once", "an edit", false, ["a:A2", "b:b"], ["/presets/A2.txt:A2", "b:b"]],
    // A failed save puts the list back: nothing looks stored that is not.
    ["at-once", "an edit", true, ["a:A2", "b:b"], ["a:a", "b:b"]],
    ["at-once", "a new record", false, ["a:a", "b:b", "n:N"], ["a:a", "b:b", "/presets/N.txt:N"]],
    ["at-once", "a new record", true, ["a:a", "b:b", "n:N"], ["a:a", "b:b"]],
  ];
  it.each(cases)(
    "listing %s, %s, failing %s: shows %j while saving, then %j",
    async (listing, what, failSave, during, after) => {
      const { hook, release } = setup([film("a"), film("b")], { failSave });
      await waitFor(() => expect(hook.result.current.loading).toBe(false));
      const sent = what === "an edit" ? film("a", "A2") : film("n", "N");
      let saving!: Promise<FilmPreset>;
      act(() => {
        saving = hook.result.current.save(sent, listing ? { listing } : undefined);
      });
      expect(listed(hook)).toEqual(during);
      release();
      await act(async () => {
        await saving.then(
          (stored) => expect(stored.id).toBe(`/presets/${sent.name}.txt`),
          (error: unknown) => expect(String(error)).toContain("disk full"),
        );
      });
      expect(listed(hook)).toEqual(after);
    },
  );

  it.each([
    [false, ["b:b"]],
    [true, ["a:a", "b:b"]],
  ])("remove failing %s leaves %j", async (failDelete, after) => {
    const { hook } = setup([film("a"), film("b")], { failDelete });
    await waitFor(() => expect(hook.result.current.loading).toBe(false));
    await act(async () => {
      await hook.result.current.remove("a").catch((error: unknown) => expect(String(error)).toContain("read-only"));
    });
    expect(listed(hook)).toEqual(after);
  });
});
