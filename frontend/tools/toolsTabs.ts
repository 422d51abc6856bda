// The tabs of the tools view in their order, and what the Tools menu's tab names choose.
import { ToolIcons } from "../ui/toolIcons";

export type ToolsTab = "cameras" | "films" | "lenses" | "metadata" | "rename" | "plugin";

export const TOOLS_TABS: readonly { key: ToolsTab; label: string; icon: string }[] = [
  { key: "cameras", label: "Cameras", icon: ToolIcons.cameras },
  { key: "films", label: "Films", icon: ToolIcons.film },
  { key: "lenses", label: "Lenses", icon: ToolIcons.lens },
  { key: "metadata", label: "Erase Metadata", icon: ToolIcons.metadataErase },
  { key: "rename", label: "RodiVudivu", icon: ToolIcons.rodivudivu },
  { key: "plugin", label: "Lightroom Plugin", icon: ToolIcons.lrcPlugin },
];

const MENU_TABS: Readonly<Record<string, ToolsTab>> = {
  cameras: "cameras",
  films: "films",
  lenses: "lenses",
  erase: "metadata",
  rename: "rename",
  plugin: "plugin",
};

/** The tab a Tools menu item names, or null for a name the view does not know. */
export function tabForMenuName(name: unknown): ToolsTab | null {
  return typeof name === "string" && Object.hasOwn(MENU_TABS, name) ? MENU_TABS[name] : null;
}
