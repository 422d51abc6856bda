// What each menu choice does to the page, decided from the "menu-action" payload alone, and
// the routing that carries it out.
import { openLink } from "../ui/openLink";
import type { PageEvents } from "../ui/pageEvents";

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

/** What App lends the routing. A view opened by an action opens on the tab it names; opening
 * a view that is open already changes nothing, so a second action only switches the tab. */
export interface MenuTarget {
  openSettings: (tab?: string) => void;
  importPhotos: () => void;
  startOver: () => void;
  showTools: (tab?: string) => void;
  openUrl: (url: string) => Promise<void>;
  websiteUrl: string;
  events: Pick<PageEvents, "emitLater">;
}

export function routeMenuAction(payload: unknown, target: MenuTarget): void {
  const effect = menuEffect(payload);
  switch (effect.kind) {
    case "settings":
      target.openSettings(effect.tab);
      // For a settings view open already: one this action opens starts on the tab.
      if (effect.tab) target.events.emitLater("selectSettingsTab", effect.tab);
      return;
    case "importPhotos":
      target.importPhotos();
      return;
    case "startOver":
      target.startOver();
      return;
    case "website":
      openLink(target, `${target.websiteUrl}${effect.path}`);
      return;
    case "tools":
      target.showTools(effect.tab);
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
