import { describe, expect, it, vi } from "vitest";
import { COMMAND_KEYS } from "./commands";
import { createFakeHost } from "../testing/fakeHost";
import { createLoopbackTransport, loopbackBase } from "./loopbackTransport";
import { createPlatform } from "./platform";
import { SHELL_OPS, type PageMessage } from "./protocol";
import { createWebKitTransport, type WindowBridge } from "./webkitTransport";

// The window's bridge as the shell installs it: a pipe for the messages of protocol.ts. This
// one answers commands with their name and arguments, dialogs as a user would, and keeps
// every message it was handed.
function fakeWindowBridge() {
  const posted: PageMessage[] = [];
  let receiver: (message: unknown) => void = () => {};
  const shellAnswers: Partial<Record<string, unknown>> = {
    dialog_open: ["/a.jpg"],
    dialog_ask: true,
    dialog_confirm: false,
  };
  const bridge: WindowBridge = {
    post(message) {
      if (message.kind === "invoke" && message.cmd === "unreachable") throw new Error("gone");
      posted.push(message);
      const answer =
        message.kind === "shell"
          ? { type: "answer", id: message.id, ok: shellAnswers[message.op] ?? null }
          : message.cmd === "boom"
            ? { type: "answer", id: message.id, error: "Command boom not found" }
            : { type: "answer", id: message.id, ok: { name: message.cmd, args: message.args } };
      queueMicrotask(() => receiver(answer));
    },
    receive(r) {
      receiver = r;
    },
    assetUrl: (path: string) => `asset://localhost${path}`,
  };
  const emit = (name: string, payload: unknown) => receiver({ type: "event", name, payload });
  return { bridge, posted, emit };
}

describe("window transport", () => {
  it("answers commands and passes failures as their text", async () => {
    const { bridge } = fakeWindowBridge();
    const platform = createPlatform(createWebKitTransport(bridge));
    await expect(platform.invoke("get_app_version", {})).resolves.toEqual({ name: "get_app_version", args: {} });
    await expect(platform.invoke("boom" as "get_app_version", {})).rejects.toBe("Command boom not found");
    await expect(platform.invoke("unreachable" as "get_app_version", {})).rejects.toBe("Bridge failure: Error: gone");
  });

  it("sends each shell operation by its one name, with its arguments", async () => {
    const { bridge, posted } = fakeWindowBridge();
    const platform = createPlatform(createWebKitTransport(bridge));
    expect(await platform.dialogs.open({ multiple: true })).toEqual(["/a.jpg"]);
    await platform.dialogs.save({ defaultPath: "/b.glbackup" });
    expect(await platform.dialogs.ask("Sure?", { title: "T" })).toBe(true);
    expect(await platform.dialogs.confirm("Really?")).toBe(false);
    await platform.dialogs.message("Hi", { kind: "info" });
    await platform.openUrl("https://example.invalid/x");
    await platform.setTitle("GrainLedger 0.2");
    expect(posted.map((m) => (m.kind === "shell" ? [m.op, m.args] : [m.cmd]))).toEqual([
      ["dialog_open", { multiple: true }],
      ["dialog_save", { defaultPath: "/b.glbackup" }],
      ["dialog_ask", { message: "Sure?", title: "T" }],
      ["dialog_confirm", { message: "Really?" }],
      ["dialog_message", { message: "Hi", kind: "info" }],
      ["open_url", { url: "https://example.invalid/x" }],
      ["set_title", { title: "GrainLedger 0.2" }],
    ]);
    expect(posted.every((m) => m.kind !== "shell" || SHELL_OPS.includes(m.op))).toBe(true);
    expect(platform.assetUrl("/p/a b.jpg")).toBe("asset://localhost/p/a b.jpg");
  });

  it("delivers back-end events and the shell's file drops", async () => {
    const { bridge, emit } = fakeWindowBridge();
    const platform = createPlatform(createWebKitTransport(bridge));
    const menu = vi.fn();
    const drops = vi.fn();
    const stop = await platform.listen("menu-action", menu);
    await platform.onFileDrop(drops);
    emit("menu-action", "settings");
    emit("file-drop", { kind: "drop", paths: ["/x.jpg", 3] });
    emit("file-drop", { kind: "hover", paths: [] });
    stop();
    emit("menu-action", "about");
    expect(menu.mock.calls).toEqual([["settings"]]);
    expect(drops.mock.calls).toEqual([[{ kind: "drop", paths: ["/x.jpg"] }]]);
  });
});

describe("platform over the in-memory host", () => {
  it("loads a module once", async () => {
    const platform = createPlatform(createFakeHost().transport);
    const loader = vi.fn(async () => ({ value: 1 }));
    const [a, b] = await Promise.all([platform.loadModule("m", loader), platform.loadModule("m", loader)]);
    expect(a).toBe(b);
    expect(loader).toHaveBeenCalledTimes(1);
  });

  it("may load a module again after a failed load", async () => {
    const platform = createPlatform(createFakeHost().transport);
    const loader = vi.fn().mockRejectedValueOnce(new Error("offline")).mockResolvedValue("ok");
    await expect(platform.loadModule("m", loader)).rejects.toThrow("offline");
    await expect(platform.loadModule("m", loader)).resolves.toBe("ok");
  });
});

describe("loopback transport", () => {
  it("posts each call after the one before it was taken, so none overtakes another", async () => {
    vi.stubGlobal(
      "EventSource",
      class {
        onmessage = null;
      },
    );
    const taken: ((response: { ok: boolean; status: number }) => void)[] = [];
    const bodies: string[] = [];
    vi.stubGlobal("fetch", (_url: string, init: { body: string }) => {
      bodies.push(JSON.parse(init.body).cmd);
      return new Promise((resolve) => taken.push(resolve));
    });
    try {
      const errors: unknown[] = [];
      const transport = createLoopbackTransport("/t/");
      transport.setReceiver((m) => errors.push(m));
      transport.send({ id: 1, kind: "invoke", cmd: "debug_log_info", args: {} });
      transport.send({ id: 2, kind: "invoke", cmd: "write_metadata", args: {} });
      await new Promise((r) => setTimeout(r, 0));
      expect(bodies).toEqual(["debug_log_info"]);
      taken.shift()!({ ok: true, status: 204 });
      await vi.waitFor(() => expect(bodies).toEqual(["debug_log_info", "write_metadata"]));
      taken.shift()!({ ok: false, status: 400 });
      await vi.waitFor(() =>
        expect(errors).toEqual([{ type: "answer", id: 2, error: "Loopback call refused: HTTP 400" }]),
      );
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("loopback address", () => {
  const token = "0123456789abcdef0123456789abcdef";
  const cases: [string, string, string | null][] = [
    ["http:", `/${token}/`, `/${token}/`],
    ["http:", `/${token}`, `/${token}/`],
    ["http:", `/${token}/index.html`, `/${token}/`],
    ["https:", `/${token}/`, null],
    ["http:", "/", null],
    ["http:", `/${token.slice(1)}/`, null],
    ["grainledger:", "/index.html", null],
  ];
  it.each(cases)("%s %s gives %s", (protocol, pathname, base) => {
    expect(loopbackBase({ protocol, pathname })).toBe(base);
  });
});

describe("the command list", () => {
  it("lists every command once", () => {
    expect(new Set(Object.keys(COMMAND_KEYS)).size).toBe(79);
  });
});
