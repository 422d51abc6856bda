// The messages between the page and its host, the same for every transport (see PROTOCOL.md).

/** The shell's own operations: they do not go through the command table. */
export type ShellOp =
  | "dialog_open"
  | "dialog_save"
  | "dialog_ask"
  | "dialog_confirm"
  | "dialog_message"
  | "open_url"
  | "set_title";

export type PageMessage =
  | { id: number; kind: "invoke"; cmd: string; args: Record<string, unknown> }
  | { id: number; kind: "shell"; op: ShellOp; args: Record<string, unknown> };

export type DropKind = "enter" | "over" | "drop" | "leave";

export type HostMessage =
  | { type: "answer"; id: number; ok?: unknown; error?: string }
  | { type: "event"; name: string; payload: unknown }
  | { type: "drop"; kind: DropKind; paths: string[] };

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
  if (
    m.type === "drop" &&
    (m.kind === "enter" || m.kind === "over" || m.kind === "drop" || m.kind === "leave")
  ) {
    const paths = Array.isArray(m.paths) ? m.paths.filter((p) => typeof p === "string") : [];
    return { type: "drop", kind: m.kind, paths };
  }
  return null;
}
