import { describe, expect, it } from "vitest";
import { createPlatform } from "../bridge/platform";
import type { PageMessage } from "../bridge/protocol";
import { createFakeHost, type FakeHost } from "../testing/fakeHost";
import {
  getLightboxPreview,
  isPreviewRaw,
  loadPreviews,
  makeSessionId,
  previewEntry,
  type PreviewEntry,
} from "./previewsClient";

const asset = (path: string) => `fake-asset://${path}`;

describe("isPreviewRaw", () => {
  it.each([
    ["/r/a.DNG", true],
    ["/r/a.crw", true],
    ["/r/a.nrw", true],
    ["/r/a.jpg", false],
    ["/r/a.tiff", false],
    ["/r/dng", false],
    ["nef", true], // no dot: the whole path is the extension
    ["/r/a.b.ARW", true],
  ])("%s → %s", (path, raw) => expect(isPreviewRaw(path)).toBe(raw));
});

describe("previewEntry", () => {
  it.each<[string, string | null, string | null, PreviewEntry]>([
    ["/r/a.nef", "/cache/a.jpg", null, { url: asset("/cache/a.jpg"), fallback: false }],
    ["/r/a.nef", null, "bad raw", { url: null, fallback: false, error: "bad raw" }],
    ["/r/a.tif", null, "too big", { url: asset("/r/a.tif"), fallback: true, error: "too big" }],
    ["/r/a.jpg", null, null, { url: asset("/r/a.jpg"), fallback: true, error: undefined }],
  ])("%s with preview %s and error %s", (path, preview, error, expected) =>
    expect(previewEntry(asset, path, preview, error)).toEqual(expected),
  );
});

it("makes session ids that differ within one millisecond", () => {
  const ids = new Set(Array.from({ length: 50 }, () => makeSessionId(1_700_000_000_000)));
  expect(ids.size).toBe(50);
  for (const id of ids) expect(id).toMatch(/^[0-9a-z]+-[0-9a-z]{6}$/);
});

interface Call {
  path: string;
  entry: PreviewEntry;
  done: number;
  total: number;
}

/** A host whose generate_previews reports `report` (per position, 1-based) and then answers
 * or fails. */
function previewHost(report: number[], failure?: string): FakeHost & { session: () => string } {
  const host = createFakeHost();
  let lastSession = "";
  host.handle("generate_previews", (args) => {
    const paths = args.paths as string[];
    const session = args.session as string;
    lastSession = session;
    // Another request's event in between: it must not count.
    host.emit("preview-ready", {
      session: "other",
      path: paths[0],
      preview_path: "/x",
      error: null,
      done: 1,
      total: 1,
    });
    for (const position of report) {
      const path = paths[position - 1];
      const broken = path.includes("broken");
      host.emit("preview-ready", {
        session,
        path,
        preview_path: broken ? null : `/cache/${position}.jpg`,
        error: broken ? "cannot decode" : null,
        done: position,
        total: paths.length,
      });
    }
    if (failure) throw failure;
    return {};
  });
  return Object.assign(host, { session: () => lastSession });
}

describe("loadPreviews", () => {
  it.each([
    {
      name: "every position reported",
      paths: ["/r/a.jpg", "/r/broken.nef", "/r/c.tif"],
      report: [1, 2, 3],
      failure: undefined,
      expected: [
        ["/r/a.jpg", asset("/cache/1.jpg"), 1],
        ["/r/broken.nef", null, 2],
        ["/r/c.tif", asset("/cache/3.jpg"), 3],
      ],
    },
    {
      name: "the same path twice gets a callback per position",
      paths: ["/r/a.jpg", "/r/a.jpg"],
      report: [1, 2],
      failure: undefined,
      expected: [
        ["/r/a.jpg", asset("/cache/1.jpg"), 1],
        ["/r/a.jpg", asset("/cache/2.jpg"), 2],
      ],
    },
    {
      name: "a failing command accounts for every missing position in order",
      paths: ["/r/a.jpg", "/r/b.nef", "/r/c.tif", "/r/c.tif"],
      report: [1],
      failure: "Preview task failed: pool gone",
      expected: [
        ["/r/a.jpg", asset("/cache/1.jpg"), 1],
        ["/r/b.nef", null, 2],
        ["/r/c.tif", asset("/r/c.tif"), 3],
        ["/r/c.tif", asset("/r/c.tif"), 4],
      ],
    },
    {
      name: "a command failing before any event",
      paths: ["/r/a.cr2", "/r/b.png"],
      report: [],
      failure: "Preview task failed: x",
      expected: [
        ["/r/a.cr2", null, 1],
        ["/r/b.png", asset("/r/b.png"), 2],
      ],
    },
  ])("$name", async ({ paths, report, failure, expected }) => {
    const host = previewHost(report, failure);
    const platform = createPlatform(host.transport);
    const calls: Call[] = [];
    const result = await loadPreviews(platform, paths, 800, (path, entry, done, total) =>
      calls.push({ path, entry, done, total }),
    );
    expect(calls.map((c) => [c.path, c.entry.url, c.done])).toEqual(expected);
    expect(calls.every((c) => c.total === paths.length)).toBe(true);
    if (failure) {
      for (const c of calls.slice(report.length)) expect(c.entry.error).toBe(failure);
    }
    expect([...result.keys()].sort()).toEqual([...new Set(paths)].sort());
    // The listener is gone: a late event reaches nobody.
    const late = { session: host.session(), path: paths[0], preview_path: null, error: null };
    host.emit("preview-ready", { ...late, done: paths.length + 1, total: paths.length + 1 });
    expect(calls).toHaveLength(expected.length);
  });

  it("registers its listener before it sends the command, and asks with the target size", async () => {
    const host = previewHost([1]);
    const order: string[] = [];
    const platform = createPlatform(host.transport);
    const listen = platform.listen.bind(platform);
    platform.listen = (async (event: never, handler: never) => {
      const stop = await listen(event, handler);
      order.push("listening");
      return stop;
    }) as typeof platform.listen;
    const sent = host.sent as PageMessage[];
    const original = host.transport.send.bind(host.transport);
    host.transport.send = (message) => {
      if (message.kind === "invoke") order.push(message.cmd);
      original(message);
    };
    await loadPreviews(platform, ["/r/a.jpg"], 800);
    expect(order).toEqual(["listening", "generate_previews"]);
    const call = sent.find((m) => m.kind === "invoke");
    expect(call && call.kind === "invoke" && call.args).toMatchObject({ paths: ["/r/a.jpg"], targetPx: 800 });
  });

  it("answers an empty list at once without a command", async () => {
    const host = createFakeHost();
    const result = await loadPreviews(createPlatform(host.transport), [], 800);
    expect(result.size).toBe(0);
    expect(host.calls()).toEqual([]);
  });
});

describe("getLightboxPreview", () => {
  it.each([
    ["a preview path", () => "/cache/big.jpg", asset("/cache/big.jpg")],
    [
      "a failure",
      () => {
        throw "File does not exist: /r/a.jpg";
      },
      null,
    ],
  ])("with %s", async (_name, handler, expected) => {
    const host = createFakeHost();
    let asked: unknown;
    host.handle("get_preview", (args) => {
      asked = args;
      return handler();
    });
    expect(await getLightboxPreview(createPlatform(host.transport), "/r/a.jpg", 1600)).toBe(expected);
    expect(asked).toEqual({ path: "/r/a.jpg", targetPx: 1600 });
  });
});
