// The shell a wizard step's unit test renders in: the fake host's platform, a silent debug log,
// page events delivered at once.
import { createPlatform } from "../bridge/platform";
import { createDebugLogClient } from "../lib/debugLogClient";
import { createPageEvents } from "../ui/pageEvents";
import type { Shell } from "../ui/ShellContext";
import type { FakeHost } from "../testing/fakeHost";

/** A shell on `fake`'s transport whose debug log writes nothing to the console. */
export function quietShell(fake: FakeHost): Shell {
  const platform = createPlatform(fake.transport);
  return {
    platform,
    log: createDebugLogClient(platform, { log() {}, warn() {}, error() {} }),
    events: createPageEvents((run) => run()),
  };
}
