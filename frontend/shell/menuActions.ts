// What each menu choice does to the page, decided from the "menu-action" payload alone.

export type MenuEffect =
  | { kind: "settings"; tab?: string }
  | { kind: "importPhotos" }
  | { kind: "startOver" }
  | { kind: "website"; path: "/dashboard" | "/documentation" }
  | { kind: "tools"; tab: string }
  | { kind: "ignore" };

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
    if (payload in SETTINGS_TABS) return { kind: "settings", tab: SETTINGS_TABS[payload] };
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
