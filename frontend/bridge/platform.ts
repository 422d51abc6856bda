// The page's one way to its host: commands, events, file drops, native dialogs, local-file
// URLs, the URL opener, the window title and modules loaded on demand. Every screen reaches
// the shell through a Platform and nothing else.
import type { AnswerOf, ArgsOf, CommandName } from "./commands";
import { FILE_DROP_EVENT, type EventMap, type EventName, type FileDrop } from "./events";
import { readFileDrop, type HostMessage, type PageMessage, type ShellOp, type Transport } from "./protocol";

export type Unlisten = () => void;

export type { FileDrop } from "./events";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

export interface Dialogs {
  /** The chosen path(s), or null when the user cancelled. */
  open(options: OpenDialogOptions): Promise<string | string[] | null>;
  save(options: SaveDialogOptions): Promise<string | null>;
  ask(message: string, options?: MessageDialogOptions): Promise<boolean>;
  confirm(message: string, options?: MessageDialogOptions): Promise<boolean>;
  message(message: string, options?: MessageDialogOptions): Promise<void>;
}

export interface Platform {
  /** Calls a command; rejects with the command's error text (a string). */
  invoke<K extends CommandName>(cmd: K, args: ArgsOf<K>): Promise<AnswerOf<K>>;
  listen<E extends EventName>(event: E, handler: (payload: EventMap[E]) => void): Promise<Unlisten>;
  onFileDrop(handler: (drop: FileDrop) => void): Promise<Unlisten>;
  readonly dialogs: Dialogs;
  assetUrl(path: string): string;
  openUrl(url: string): Promise<void>;
  setTitle(title: string): Promise<void>;
  /** Loads a page module on first use; later calls get the same module. */
  loadModule<T>(key: string, loader: () => Promise<T>): Promise<T>;
}

/** The error text of a failed call, whatever was thrown. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** A Platform over one transport: numbers the calls, matches answers, fans out events. */
export function createPlatform(transport: Transport): Platform {
  let nextId = 1;
  const pending = new Map<number, { resolve(v: unknown): void; reject(e: string): void }>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const dropListeners = new Set<(drop: FileDrop) => void>();
  const modules = new Map<string, Promise<unknown>>();

  transport.setReceiver((message: HostMessage) => {
    if (message.type === "answer") {
      const call = pending.get(message.id);
      if (!call) return;
      pending.delete(message.id);
      if (message.error !== undefined) call.reject(message.error);
      else call.resolve(message.ok ?? null);
    } else if (message.name === FILE_DROP_EVENT) {
      const drop = readFileDrop(message.payload);
      if (drop) for (const handler of [...dropListeners]) handler(drop);
    } else {
      for (const handler of [...(listeners.get(message.name) ?? [])]) handler(message.payload);
    }
  });

  type Unsent = PageMessage extends infer M ? (M extends PageMessage ? Omit<M, "id"> : never) : never;
  const call = async (message: Unsent): Promise<unknown> => {
    await transport.ready;
    const id = nextId++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      transport.send({ ...message, id } as PageMessage);
    });
  };
  const shell = (op: ShellOp, args: Record<string, unknown>) => call({ kind: "shell", op, args });

  return {
    invoke: (cmd, args) =>
      call({ kind: "invoke", cmd, args: (args ?? {}) as Record<string, unknown> }) as Promise<AnswerOf<typeof cmd>>,
    listen: async (event, handler) => {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      const h = handler as (payload: unknown) => void;
      set.add(h);
      await transport.ready;
      return () => {
        set.delete(h);
      };
    },
    onFileDrop: async (handler) => {
      dropListeners.add(handler);
      await transport.ready;
      return () => {
        dropListeners.delete(handler);
      };
    },
    dialogs: {
      open: (options) => shell("dialog_open", { ...options }) as Promise<string | string[] | null>,
      save: (options) => shell("dialog_save", { ...options }) as Promise<string | null>,
      ask: async (message, options) => (await shell("dialog_ask", { message, ...options })) === true,
      confirm: async (message, options) => (await shell("dialog_confirm", { message, ...options })) === true,
      message: async (message, options) => {
        await shell("dialog_message", { message, ...options });
      },
    },
    assetUrl: (path) => transport.assetUrl(path),
    openUrl: async (url) => {
      await shell("open_url", { url });
    },
    setTitle: async (title) => {
      await shell("set_title", { title });
    },
    loadModule: <T>(key: string, loader: () => Promise<T>) => {
      let loading = modules.get(key);
      if (!loading) {
        loading = loader();
        modules.set(key, loading);
        // A failed load may be tried again later.
        loading.catch(() => modules.delete(key));
      }
      return loading as Promise<T>;
    },
  };
}
