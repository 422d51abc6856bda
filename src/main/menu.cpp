// The menu bar table and the mapping of its item ids to menu event payloads.
#include "main/menu.h"

#include <string>

namespace gl::menu {

namespace {

using Kind = window::MenuEntry::Kind;

window::MenuEntry custom(const char* id, const char* label, const char* accelerator = "") {
  return {Kind::kCustom, id, label, accelerator};
}
window::MenuEntry separator() { return {Kind::kSeparator, "", "", ""}; }
window::MenuEntry platform(Kind kind, const char* label = "") { return {kind, "", label, ""}; }

// Items whose payload is their id as a string.
constexpr std::string_view kStringIds[] = {
    "settings",     "manage_account", "import_photos", "start_over",    "film_types",
    "film_formats", "camera_sizes",   "about",         "documentation", "diagnostics",
};

struct ToolsTab {
  std::string_view id;
  std::string_view tab;
};
constexpr ToolsTab kToolsTabs[] = {
    {"camera_presets", "cameras"}, {"film_presets", "films"}, {"lens_presets", "lenses"},
    {"erase_metadata", "erase"},   {"meta_rename", "rename"}, {"lightroom_plugin", "plugin"},
};

}  // namespace

window::MenuBarSpec menu_bar() {
  return {
      {"GrainLedger",
       {custom("settings", "Settings...", "<Control>comma"),
        custom("manage_account", "Manage Account"), separator(),
        platform(Kind::kQuit, "Quit GrainLedger")}},
      {"File",
       {custom("import_photos", "Import Photos...", "<Control>i"), separator(),
        custom("start_over", "Start Over...", "<Control>n")}},
      {"Edit",
       {platform(Kind::kCopy), platform(Kind::kPaste), platform(Kind::kCut),
        platform(Kind::kSelectAll)}},
      {"Tools",
       {custom("camera_presets", "Camera Presets"), custom("film_presets", "Film Presets"),
        custom("lens_presets", "Lens Presets"), separator(), custom("film_types", "Film Types"),
        custom("film_formats", "Film Formats"), custom("camera_sizes", "Camera Frame Sizes"),
        separator(), custom("erase_metadata", "Erase Metadata"),
        custom("meta_rename", "RodiVudivu"), separator(),
        custom("lightroom_plugin", "Lightroom Plugin")}},
      {"Help",
       {custom("about", "About GrainLedger"), separator(), custom("documentation", "Documentation"),
        custom("diagnostics", "Diagnostics")}},
  };
}

std::optional<json::Ordered> menu_action_payload(std::string_view id) {
  for (auto known : kStringIds) {
    if (id == known) return json::Ordered(std::string(id));
  }
  for (const auto& entry : kToolsTabs) {
    if (id == entry.id) {
      json::Ordered payload;
      payload["action"] = "tools";
      payload["tab"] = std::string(entry.tab);
      return payload;
    }
  }
  return std::nullopt;
}

void handle_menu_event(const App& app, std::string_view id) {
  if (auto payload = menu_action_payload(id))
    app.emit(events::kMenuAction, events::MenuAction{*payload});
}

}  // namespace gl::menu
