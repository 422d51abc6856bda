// Hands the platform, the debug-log client and the page events to the screens below App.
import { createContext, useContext } from "react";
import type { Platform } from "../bridge/platform";
import type { DebugLogClient } from "./debugLogClient";
import type { PageEvents } from "./pageEvents";

export interface Shell {
  platform: Platform;
  log: DebugLogClient;
  events: PageEvents;
}

export const ShellContext = createContext<Shell | null>(null);

export function useShell(): Shell {
  const shell = useContext(ShellContext);
  if (!shell) throw new Error("useShell outside the page's shell");
  return shell;
}
