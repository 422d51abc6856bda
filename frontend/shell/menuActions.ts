// What each menu choice does to the page, decided from the "menu-action" payload alone, and
// the routing that carries it out.
import type { PageEvents } from "./pageEvents";

export type MenuEffect =
  | { kind: "settings"; tab?: string }
  | { kind: "importPhotos" }
  | { kind: "startOver" }
  | { kind: "website"; path: "/dashboard" | "/documentation" }
  | { kind: "tools"; tab: string }
  | { kind: "ignore" };

// Menu item id → the settings view's own tab key.
const SETTINGS_TABS: Readonly<Record<string, string>> = {
  diagnostics: "diagnostics",
  about: "about",
  film_types: "film-types",
  film_formats: "film-formats",
  camera_sizes: "camera-settings",
};

export function menuEffect(payload: unknown): MenuEffect {
  if (typeof payload === "string") {
    if (payload === "settings") return { kind: "settings" };
    if (Object.hasOwn(SETTINGS_TABS, payload)) return { kind: "settings", tab: SETTINGS_TABS[payload] };
    if (payload === "import_photos") return { kind: "importPhotos" };
    if (payload === "start_over") return { kind: "startOver" };
    if (payload === "manage_account") return { kind: "website", path: "/dashboard" };
    if (payload === "documentation") return { kind: "website", path: "/documentation" };
    return { kind: "ignore" };
  }
  if (typeof payload === "object" && payload !== null) {
    const { action, tab } = payload as { action?: unknown; tab?: unknown };
    if (action === "tools" && typeof tab === "string") return { kind: "tools", tab };
  }
  return { kind: "ignore" };
}

/** What App lends the routing. Opening an overlay that is open already changes nothing, so a
 * second settings action only switches the tab. */
export interface MenuTarget {
  openSettings: () => void;
  importPhotos: () => void;
  startOver: () => void;
  showTools: () => void;
  openUrl: (url: string) => Promise<void>;
  websiteUrl: string;
  events: Pick<PageEvents, "emitLater">;
}

export function routeMenuAction(payload: unknown, target: MenuTarget): void {
  const effect = menuEffect(payload);
  switch (effect.kind) {
    case "settings":
      target.openSettings();
      // Later, so that a settings view mounted by this action is listening.
      if (effect.tab) target.events.emitLater("selectSettingsTab", effect.tab);
      return;
    case "importPhotos":
      target.importPhotos();
      return;
    case "startOver":
      target.startOver();
      return;
    case "website":
      // The opener's answer is not awaited and a failure is not reported.
      target.openUrl(`${target.websiteUrl}${effect.path}`).catch(() => {});
      return;
    case "tools":
      target.showTools();
      target.events.emitLater("selectToolsTab", effect.tab);
      return;
    case "ignore":
      return;
    default: {
      const unknownEffect: never = effect;
      return unknownEffect;
    }
  }
}
