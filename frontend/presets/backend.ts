// What the shared preset modules need of the shell: the command call alone.
import type { Platform } from "../bridge/platform";

export type PresetBackend = Pick<Platform, "invoke">;
