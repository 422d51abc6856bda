import { describe, expect, it, vi } from "vitest";
import { COMMAND_KEYS, describeCall } from "./commands";
import { createFakeHost } from "../testing/fakeHost";
import { loopbackBase } from "./loopbackTransport";
import { createPlatform } from "./platform";
import { createWebKitTransport, type WindowApi } from "./webkitTransport";

function fakeWindowApi() {
  const handlers = new Map<string, Set<(e: { event: string; payload: unknown }) => void>>();
  const calls: [string, ...unknown[]][] = [];
  const record = (name: string) => (...args: unknown[]) => {
    calls.push([name, ...args]);
    return Promise.resolve(name === "openDialog" ? ["/a.jpg"] : name === "ask" ? true : null);
  };
  const api: WindowApi = {
    invoke: vi.fn(async (name: string, args: object) => {
      if (name === "boom") throw "Command boom not found";
      return { name, args };
    }),
    listen: (event, handler) => {
      const set = handlers.get(event) ?? new Set();
      handlers.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    },
    shell: {
      openDialog: record("openDialog"),
      saveDialog: record("saveDialog"),
      ask: record("ask"),
      confirm: record("confirm"),
      message: record("message"),
      openUrl: record("openUrl"),
      setTitle: record("setTitle"),
      assetUrl: (path: string) => `asset://localhost${path}`,
    },
  };
  const emit = (event: string, payload: unknown) => {
    for (const h of handlers.get(event) ?? []) h({ event, payload });
  };
  return { api, calls, emit };
}

describe("window transport", () => {
  it("answers commands and passes failures as their text", async () => {
    const { api } = fakeWindowApi();
    const platform = createPlatform(createWebKitTransport(api));
    await expect(platform.invoke("get_app_version", {})).resolves.toEqual({ name: "get_app_version", args: {} });
    await expect(platform.invoke("boom" as "get_app_version", {})).rejects.toBe("Command boom not found");
  });

  it("maps each shell operation onto the window's own", async () => {
    const { api, calls } = fakeWindowApi();
    const platform = createPlatform(createWebKitTransport(api));
    expect(await platform.dialogs.open({ multiple: true })).toEqual(["/a.jpg"]);
    await platform.dialogs.save({ defaultPath: "/b.glbackup" });
    expect(await platform.dialogs.ask("Sure?", { title: "T" })).toBe(true);
    expect(await platform.dialogs.confirm("Really?")).toBe(false);
    await platform.dialogs.message("Hi", { kind: "info" });
    await platform.openUrl("https://example.invalid/x");
    await platform.setTitle("GrainLedger 0.2");
    expect(calls).toEqual([
      ["openDialog", { multiple: true }],
      ["saveDialog", { defaultPath: "/b.glbackup" }],
      ["ask", "Sure?", { title: "T" }],
      ["confirm", "Really?", {}],
      ["message", "Hi", { kind: "info" }],
      ["openUrl", "https://example.invalid/x"],
      ["setTitle", "GrainLedger 0.2"],
    ]);
    expect(platform.assetUrl("/p/a b.jpg")).toBe("asset://localhost/p/a b.jpg");
  });

  it("delivers back-end events and the shell's file drops", async () => {
    const { api, emit } = fakeWindowApi();
    const platform = createPlatform(createWebKitTransport(api));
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

describe("diagnostic text of a call", () => {
  it("withholds the arguments of the sign-in commands", () => {
    const secret = { email: "a@b.c", password: "hunter2", firstName: "A", lastName: "B" };
    for (const cmd of ["account_login", "account_register"]) {
      const text = describeCall(cmd, secret);
      expect(text).not.toContain("hunter2");
      expect(text).not.toContain("a@b.c");
    }
    expect(describeCall("copy_file", { source: "/a", destination: "/b" })).toBe(
      'copy_file {"source":"/a","destination":"/b"}',
    );
  });

  it("lists every command once", () => {
    expect(new Set(Object.keys(COMMAND_KEYS)).size).toBe(79);
  });
});
