// Picks the transport the page runs on: the program's window, or the loopback server of the
// browser tests.
import { createLoopbackTransport, loopbackBase } from "./loopbackTransport";
import { createPlatform, type Platform } from "./platform";
import { createWebKitTransport, windowBridge } from "./webkitTransport";

export function connectPlatform(win: Window = window): Platform {
  const bridge = windowBridge(win);
  if (bridge) return createPlatform(createWebKitTransport(bridge));
  const base = loopbackBase(win.location);
  if (base) return createPlatform(createLoopbackTransport(base));
  throw new Error("GrainLedger's page runs only inside the program's window");
}

export type { Platform, Unlisten, FileDrop } from "./platform";
export { errorText } from "./platform";
