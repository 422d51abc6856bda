// Test back end for the preset modules: the custom configuration text and the usage store
// held in memory, every call recorded, any command made to fail on demand.
import type { AnswerOf, ArgsOf, CommandName } from "../bridge/commands";
import type { UsageStore } from "../bridge/records";
import type { PresetBackend } from "./backend";

export interface MemoryBackend extends PresetBackend {
  /** The stored custom configuration text ("" = no file). */
  text: string;
  usage: UsageStore;
  /** Every config text written, in order. */
  readonly writes: string[];
  readonly calls: { cmd: string; args: unknown }[];
  /** Makes the next calls of `cmd` fail with `error` until cleared with null. */
  failing: Partial<Record<CommandName, string | null>>;
}

export function memoryBackend(text = ""): MemoryBackend {
  const backend: MemoryBackend = {
    text,
    usage: { version: 1, pinned: {}, usage: {}, camera_lens: {} },
    writes: [],
    calls: [],
    failing: {},
    async invoke<K extends CommandName>(cmd: K, args: ArgsOf<K>): Promise<AnswerOf<K>> {
      backend.calls.push({ cmd, args });
      const failure = backend.failing[cmd];
      if (failure) throw failure;
      const a = args as Record<string, unknown>;
      switch (cmd) {
        case "load_custom_config":
          return backend.text as AnswerOf<K>;
        case "save_custom_config":
          backend.text = a.config as string;
          backend.writes.push(backend.text);
          return null as AnswerOf<K>;
        case "get_usage_store":
        case "record_preset_usage":
          return structuredClone(backend.usage) as AnswerOf<K>;
        case "set_preset_pinned": {
          const kind = a.kind as "camera" | "film" | "lens";
          const list = (backend.usage.pinned[kind] ?? []).filter((key) => key !== a.key);
          backend.usage.pinned[kind] = a.pinned ? [a.key as string, ...list] : list;
          return structuredClone(backend.usage) as AnswerOf<K>;
        }
        default:
          throw `Command ${cmd} not found`;
      }
    },
  };
  return backend;
}
