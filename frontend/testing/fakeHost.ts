// An in-memory host for unit tests: commands answered by handlers, shell operations recorded,
// events and drops sent on demand.
import { FILE_DROP_EVENT } from "../bridge/events";
import type { HostMessage, PageMessage, Transport } from "../bridge/protocol";

export type FakeHandler = (args: Record<string, unknown>) => unknown | Promise<unknown>;

export interface FakeHost {
  readonly transport: Transport;
  /** Every message the page sent, in order. */
  readonly sent: PageMessage[];
  /** Answers `cmd` with the handler's value; a thrown value becomes the error text. */
  handle(cmd: string, handler: FakeHandler): void;
  /** Answers the shell operation `op` likewise. */
  handleShell(op: string, handler: FakeHandler): void;
  emit(name: string, payload: unknown): void;
  drop(kind: "enter" | "over" | "drop" | "leave", paths: string[]): void;
  /** Names of the commands called, in order. */
  calls(): string[];
}

export function createFakeHost(): FakeHost {
  const handlers = new Map<string, FakeHandler>();
  const shellHandlers = new Map<string, FakeHandler>();
  const sent: PageMessage[] = [];
  let receiver: (message: HostMessage) => void = () => {};

  const answer = async (id: number, run: () => unknown) => {
    try {
      const ok = await run();
      receiver({ type: "answer", id, ok: ok ?? null });
    } catch (error) {
      receiver({ type: "answer", id, error: typeof error === "string" ? error : String(error) });
    }
  };

  const transport: Transport = {
    ready: Promise.resolve(),
    send(message) {
      sent.push(message);
      if (message.kind === "invoke") {
        const handler = handlers.get(message.cmd);
        void answer(message.id, () => {
          if (!handler) throw `Command ${message.cmd} not found`;
          return handler(message.args);
        });
      } else {
        const handler = shellHandlers.get(message.op);
        void answer(message.id, () => (handler ? handler(message.args) : null));
      }
    },
    setReceiver(r) {
      receiver = r;
    },
    assetUrl: (path) => `fake-asset://${path}`,
  };

  return {
    transport,
    sent,
    handle: (cmd, handler) => handlers.set(cmd, handler),
    handleShell: (op, handler) => shellHandlers.set(op, handler),
    emit: (name, payload) => receiver({ type: "event", name, payload }),
    drop: (kind, paths) => receiver({ type: "event", name: FILE_DROP_EVENT, payload: { kind, paths } }),
    calls: () => sent.flatMap((m) => (m.kind === "invoke" ? [m.cmd] : [])),
  };
}
