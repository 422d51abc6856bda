// The page's command map against the program's own command table.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { COMMAND_KEYS } from "../bridge/commands";
import { CLI, makeTempHome } from "./harness";

// Commands the page knows that the program does not serve yet; shrinks as they land.
const NOT_YET_SERVED = new Set<string>([
  "check_exiftool", "ensure_exiftool", "get_exiftool_version", "write_metadata",
  "clear_all_metadata", "clear_grainledger_metadata", "get_preview_cache_info",
  "clear_preview_cache", "get_preview", "generate_previews", "generate_rename_preview",
  "extract_photo_metadata", "apply_file_rename", "import_gldata", "calculate_35mm_equivalent",
  "load_film_presets", "load_lens_presets", "load_camera_presets", "save_film_preset",
  "save_lens_preset", "save_camera_preset", "delete_film_preset", "delete_lens_preset",
  "delete_camera_preset", "load_custom_config", "save_custom_config", "get_usage_store",
  "set_preset_pinned", "record_preset_usage", "clear_preset_usage", "export_backup",
  "preview_backup", "import_backup_with_decisions", "import_backup", "import_presets",
  "export_all_presets", "check_for_updates", "download_update", "install_lightroom_plugin",
  "uninstall_lightroom_plugin", "is_lightroom_plugin_installed", "get_installed_plugin_version",
]);

interface Row {
  name: string;
  mode: string;
  keys: string[];
}

function programTable(): Row[] {
  const home = makeTempHome();
  try {
    const out = execFileSync(CLI, ["commands"], { env: home.env, encoding: "utf8" });
    return out.split("\n").filter(Boolean).map((line) => JSON.parse(line) as Row);
  } finally {
    home.remove();
  }
}

describe("command map", () => {
  const table = programTable();
  const served = new Map(table.map((row) => [row.name, row.keys]));

  it("names every command the program serves, with its argument keys in order", () => {
    const mismatches = table.flatMap((row) => {
      const keys = (COMMAND_KEYS as Record<string, readonly string[]>)[row.name];
      if (!keys) return [`${row.name}: served but missing from the page's map`];
      return JSON.stringify(keys) === JSON.stringify(row.keys)
        ? []
        : [`${row.name}: page sends ${JSON.stringify(keys)}, program decodes ${JSON.stringify(row.keys)}`];
    });
    expect(mismatches).toEqual([]);
  });

  it("names no command the program lacks, beyond those still to land", () => {
    const unknown = Object.keys(COMMAND_KEYS).filter((name) => !served.has(name) && !NOT_YET_SERVED.has(name));
    expect(unknown).toEqual([]);
  });
});
