// The transport of browser tests: the page is served by `grainledger-cli serve` under
// http://127.0.0.1:PORT/TOKEN/; calls are POSTed to TOKEN/call and every answer and event (file
// drops among them) comes back, in order, over the one event stream TOKEN/events.
import { readHostMessage, type HostMessage, type PageMessage, type Transport } from "./protocol";

/** The serving base ("/TOKEN/") of a loopback page address, or null when it has none. */
export function loopbackBase(location: { protocol: string; pathname: string }): string | null {
  if (location.protocol !== "http:") return null;
  const match = /^\/([0-9a-f]{32})(\/|$)/.exec(location.pathname);
  return match ? `/${match[1]}/` : null;
}

export function createLoopbackTransport(base: string): Transport {
  let receiver: (message: HostMessage) => void = () => {};
  let opened: () => void = () => {};
  const ready = new Promise<void>((resolve) => {
    opened = resolve;
  });
  const stream = new EventSource(`${base}events`);
  stream.onmessage = (event: MessageEvent<string>) => {
    let value: unknown;
    try {
      value = JSON.parse(event.data);
    } catch {
      return;
    }
    if ((value as { type?: unknown })?.type === "hello") {
      opened();
      return;
    }
    const message = readHostMessage(value);
    if (message) receiver(message);
  };
  // Requests of their own may overtake each other on the way; each call is posted once the one
  // before it was taken, so the server sees the calls in the order the page made them (as the
  // window's bridge delivers them), also those the page does not wait for.
  let posted: Promise<void> = Promise.resolve();
  return {
    ready,
    send(message: PageMessage) {
      posted = posted.then(() =>
        fetch(`${base}call`, {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify(message),
        }).then(
          (response) => {
            if (!response.ok) {
              receiver({ type: "answer", id: message.id, error: `Loopback call refused: HTTP ${response.status}` });
            }
          },
          (error: unknown) => {
            receiver({ type: "answer", id: message.id, error: `Loopback call failed: ${String(error)}` });
          },
        ),
      );
    },
    setReceiver(r) {
      receiver = r;
    },
    assetUrl: (path: string) => `${base}asset?path=${encodeURIComponent(path)}`,
  };
}
