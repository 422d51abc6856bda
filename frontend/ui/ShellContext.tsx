// Hands the platform, the debug-log client and the page events to the screens below App,
// and lets a component listen to the page events while it is shown.
import { createContext, useContext, useEffect, useRef } from "react";
import type { Platform } from "../bridge/platform";
import type { DebugLogClient } from "../lib/debugLogClient";
import type { PageEventMap, PageEventName, PageEvents } from "./pageEvents";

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

/** Calls `handler` for every `name` event while the component is shown. */
export function usePageEvent<K extends PageEventName>(name: K, handler: (detail: PageEventMap[K]) => void): void {
  const { events } = useShell();
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => events.on(name, (detail) => latest.current(detail)), [events, name]);
}
