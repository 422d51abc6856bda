// The transport inside the program's window: the shell installs window.grainledger before
// the page's scripts run (invoke, listen, and its own operations under `shell`); answers and
// events reach the page through it in the order the program produced them.
import { EVENT_NAMES, FILE_DROP_EVENT } from "./events";
import type { HostMessage, PageMessage, ShellOp, Transport } from "./protocol";

interface WindowShellApi {
  openDialog(options: object): Promise<unknown>;
  saveDialog(options: object): Promise<unknown>;
  ask(message: string, options: object): Promise<unknown>;
  confirm(message: string, options: object): Promise<unknown>;
  message(message: string, options: object): Promise<unknown>;
  openUrl(url: string): Promise<unknown>;
  setTitle(title: string): Promise<unknown>;
  assetUrl(path: string): string;
}

export interface WindowApi {
  invoke(name: string, args: object): Promise<unknown>;
  listen(event: string, handler: (event: { event: string; payload: unknown }) => void): () => void;
  shell: WindowShellApi;
}

export function windowApi(win: unknown): WindowApi | undefined {
  const api = (win as { grainledger?: WindowApi }).grainledger;
  return api && typeof api.invoke === "function" && typeof api.listen === "function" ? api : undefined;
}

function runShellOp(shell: WindowShellApi, op: ShellOp, args: Record<string, unknown>): Promise<unknown> {
  const { message, ...options } = args as { message?: unknown } & Record<string, unknown>;
  switch (op) {
    case "dialog_open":
      return shell.openDialog(args);
    case "dialog_save":
      return shell.saveDialog(args);
    case "dialog_ask":
      return shell.ask(String(message ?? ""), options);
    case "dialog_confirm":
      return shell.confirm(String(message ?? ""), options);
    case "dialog_message":
      return shell.message(String(message ?? ""), options);
    case "open_url":
      return shell.openUrl(String(args.url ?? ""));
    case "set_title":
      return shell.setTitle(String(args.title ?? ""));
    default: {
      const unknownOp: never = op;
      return Promise.reject(`Unknown shell operation: ${String(unknownOp)}`);
    }
  }
}

export function createWebKitTransport(api: WindowApi): Transport {
  let receiver: (message: HostMessage) => void = () => {};
  const answer = (id: number, pending: Promise<unknown>) =>
    pending.then(
      (ok) => receiver({ type: "answer", id, ok: ok ?? null }),
      (error: unknown) =>
        receiver({ type: "answer", id, error: typeof error === "string" ? error : String(error) }),
    );
  for (const name of EVENT_NAMES) {
    api.listen(name, ({ payload }) => receiver({ type: "event", name, payload }));
  }
  api.listen(FILE_DROP_EVENT, ({ payload }) => {
    const drop = (payload ?? {}) as { kind?: unknown; paths?: unknown };
    const kind = drop.kind;
    if (kind !== "enter" && kind !== "over" && kind !== "drop" && kind !== "leave") return;
    const paths = Array.isArray(drop.paths) ? drop.paths.filter((p): p is string => typeof p === "string") : [];
    receiver({ type: "drop", kind, paths });
  });
  return {
    ready: Promise.resolve(),
    send(message: PageMessage) {
      try {
        void answer(
          message.id,
          message.kind === "invoke"
            ? api.invoke(message.cmd, message.args)
            : runShellOp(api.shell, message.op, message.args),
        );
      } catch (error) {
        receiver({ type: "answer", id: message.id, error: `Bridge failure: ${String(error)}` });
      }
    },
    setReceiver(r) {
      receiver = r;
    },
    assetUrl: (path) => api.shell.assetUrl(path),
  };
}
