// The transport inside the program's window: the shell installs window.grainledger before the
// page's scripts run, a plain pipe for the messages of protocol.ts; answers and events reach
// the page through it in the order the program produced them.
import { readHostMessage, type HostMessage, type PageMessage, type Transport } from "./protocol";

export interface WindowBridge {
  /** Hands one page message to the program; throws when the program cannot be reached. */
  post(message: PageMessage): void;
  /** Sets the one receiver of the program's messages. */
  receive(receiver: (message: unknown) => void): void;
  /** The asset-scheme URL of a local image file. */
  assetUrl(path: string): string;
}

export function windowBridge(win: unknown): WindowBridge | undefined {
  const bridge = (win as { grainledger?: WindowBridge }).grainledger;
  return bridge && typeof bridge.post === "function" && typeof bridge.receive === "function" ? bridge : undefined;
}

export function createWebKitTransport(bridge: WindowBridge): Transport {
  let receiver: (message: HostMessage) => void = () => {};
  bridge.receive((value) => {
    const message = readHostMessage(value);
    if (message) receiver(message);
  });
  return {
    ready: Promise.resolve(),
    send(message: PageMessage) {
      try {
        bridge.post(message);
      } catch (error) {
        receiver({ type: "answer", id: message.id, error: `Bridge failure: ${String(error)}` });
      }
    },
    setReceiver(r) {
      receiver = r;
    },
    assetUrl: (path) => bridge.assetUrl(path),
  };
}
