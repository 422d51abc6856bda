// The messages between the page and its host, the same for every transport and for both hosts
// (the program's window and the loopback server; their side is src/platform/page_wire.h).

/** The shell's own operations: they do not go through the command table. The program's list
 * is checked against this one. */
export const SHELL_OPS = [
  "dialog_open",
  "dialog_save",
  "dialog_ask",
  "dialog_confirm",
  "dialog_message",
  "open_url",
  "reveal_path",
  "set_title",
] as const;

export type ShellOp = (typeof SHELL_OPS)[number];

export type PageMessage =
  | { id: number; kind: "invoke"; cmd: string; args: Record<string, unknown> }
  | { id: number; kind: "shell"; op: ShellOp; args: Record<string, unknown> };

export type DropKind = "enter" | "over" | "drop" | "leave";

export type HostMessage =
  { type: "answer"; id: number; ok?: unknown; error?: string } | { type: "event"; name: string; payload: unknown };

/** One way of carrying page messages to the host and host messages back, in order. */
export interface Transport {
  /** Resolves once host messages can be received; calls wait for it. */
  readonly ready: Promise<void>;
  /** Hands one message to the host. A message that cannot be delivered is answered by the
   * transport itself with an error, through the message handler. */
  send(message: PageMessage): void;
  /** Sets the one receiver of host messages. */
  setReceiver(receiver: (message: HostMessage) => void): void;
  /** A URL under which the web view can load the local file at `path`. */
  assetUrl(path: string): string;
}

/** Reads one host message from untrusted JSON; null when it is not one. */
export function readHostMessage(value: unknown): HostMessage | null {
  if (typeof value !== "object" || value === null) return null;
  const m = value as Record<string, unknown>;
  if (m.type === "answer" && typeof m.id === "number") {
    if (typeof m.error === "string") return { type: "answer", id: m.id, error: m.error };
    return { type: "answer", id: m.id, ok: m.ok ?? null };
  }
  if (m.type === "event" && typeof m.name === "string") {
    return { type: "event", name: m.name, payload: m.payload ?? null };
  }
  return null;
}

/** The file drop of a FILE_DROP_EVENT payload; null when it is not one. */
export function readFileDrop(payload: unknown): { kind: DropKind; paths: string[] } | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { kind, paths } = payload as { kind?: unknown; paths?: unknown };
  if (kind !== "enter" && kind !== "over" && kind !== "drop" && kind !== "leave") return null;
  return { kind, paths: Array.isArray(paths) ? paths.filter((p): p is string => typeof p === "string") : [] };
}
