// The transport inside the program's window: WebKit's script message handler "grainledger"
// carries page messages as JSON text; the shell answers by calling
// window.__grainledgerHost.receive(message) with one host message object.
import { readHostMessage, type HostMessage, type PageMessage, type Transport } from "./protocol";

interface WebKitHandler {
  postMessage(message: unknown): void;
}

interface WebKitWindow {
  webkit?: { messageHandlers?: Record<string, WebKitHandler | undefined> };
  __grainledgerHost?: { receive(message: unknown): void };
}

export const WEBKIT_HANDLER = "grainledger";
export const ASSET_SCHEME = "gl-asset";

export function webkitHandler(win: unknown): WebKitHandler | undefined {
  return (win as WebKitWindow).webkit?.messageHandlers?.[WEBKIT_HANDLER];
}

/** The local-file URL of the window's asset scheme: each path segment percent-encoded. */
export function webkitAssetUrl(path: string): string {
  const encoded = path
    .split("/")
    .map((segment) => encodeURIComponent(segment))
    .join("/");
  return `${ASSET_SCHEME}://localhost${encoded.startsWith("/") ? "" : "/"}${encoded}`;
}

export function createWebKitTransport(win: Window = window): Transport {
  const handler = webkitHandler(win);
  if (!handler) throw new Error("The window's message handler is missing");
  let receiver: (message: HostMessage) => void = () => {};
  (win as unknown as WebKitWindow).__grainledgerHost = {
    receive(value: unknown) {
      const parsed = typeof value === "string" ? safeParse(value) : value;
      const message = readHostMessage(parsed);
      if (message) receiver(message);
    },
  };
  return {
    ready: Promise.resolve(),
    send(message: PageMessage) {
      try {
        handler.postMessage(JSON.stringify(message));
      } catch (error) {
        receiver({ type: "answer", id: message.id, error: `Bridge failure: ${String(error)}` });
      }
    },
    setReceiver(r) {
      receiver = r;
    },
    assetUrl: webkitAssetUrl,
  };
}

function safeParse(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}
