// The menu bar and its items' menu event payloads, from one table.
#include "main/menu.h"

#include <string>
#include <vector>

namespace gl::menu {

namespace {

using Kind = window::MenuEntry::Kind;

// The views own no text. They point at the string literals in menus(), so a row filled from a
// temporary string would dangle.
struct Item {
  Kind kind = Kind::kCustom;
  std::string_view id;           // custom items: the id, and the payload unless tools_tab
  std::string_view label;        // empty: the platform's own
  std::string_view accelerator;  // empty: none (platform items: their own)
  std::string_view tools_tab;    // items of the tools screen: the tab they open
};

struct Menu {
  std::string_view title;
  std::vector<Item> items;
};

// Leaves tools_tab empty, which is what makes menu_action_payload answer with the bare id.
Item item(std::string_view id, std::string_view label, std::string_view accelerator = "") {
  return {Kind::kCustom, id, label, accelerator, ""};
}
Item tools(std::string_view id, std::string_view label, std::string_view tab) {
  return {Kind::kCustom, id, label, "", tab};
}
Item separator() { return {Kind::kSeparator, "", "", "", ""}; }
Item platform(Kind kind, std::string_view label = "") { return {kind, "", label, "", ""}; }

// Built on the first call and shared from then on. menu_bar and menu_action_payload both walk it,
// so an item added here gets its entry and its payload together. Custom ids must be unique across
// all menus, because the lookup stops at the first match.
const std::vector<Menu>& menus() {
  static const std::vector<Menu> table = {
      {"GrainLedger",
       {item("settings", "Settings...", "<Control>comma"), item("manage_account", "Manage Account"),
        separator(), platform(Kind::kQuit, "Quit GrainLedger")}},
      {"File",
       {item("import_photos", "Import Photos...", "<Control>i"), separator(),
        item("start_over", "Start Over...", "<Control>n")}},
      {"Edit",
       {platform(Kind::kCopy), platform(Kind::kPaste), platform(Kind::kCut),
        platform(Kind::kSelectAll)}},
      {"Tools",
       {tools("camera_presets", "Camera Presets", "cameras"),
        tools("film_presets", "Film Presets", "films"),
        tools("lens_presets", "Lens Presets", "lenses"), separator(),
        item("film_types", "Film Types"), item("film_formats", "Film Formats"),
        item("camera_sizes", "Camera Frame Sizes"), separator(),
        tools("erase_metadata", "Erase Metadata", "erase"),
        tools("meta_rename", "RodiVudivu", "rename"), separator(),
        tools("lightroom_plugin", "Lightroom Plugin", "plugin")}},
      {"Help",
       {item("about", "About GrainLedger"), separator(), item("documentation", "Documentation"),
        item("diagnostics", "Diagnostics")}},
  };
  return table;
}

}  // namespace

window::MenuBarSpec menu_bar() {
  window::MenuBarSpec spec;
  for (const auto& menu : menus()) {
    window::Submenu submenu{std::string(menu.title), {}};
    for (const auto& entry : menu.items) {
      // tools_tab is not handed to the window: a chosen item comes back as its id alone, and
      // menu_action_payload finds the tab again from that.
      submenu.entries.push_back({entry.kind, std::string(entry.id), std::string(entry.label),
                                 std::string(entry.accelerator)});
    }
    spec.push_back(std::move(submenu));
  }
  return spec;
}

std::optional<json::Ordered> menu_action_payload(std::string_view id) {
  for (const auto& menu : menus()) {
    for (const auto& entry : menu.items) {
      // Separators and platform items carry an empty id, so without the kind test an empty `id`
      // would match the first separator and yield an empty string as payload.
      if (entry.kind != Kind::kCustom || entry.id != id) continue;
      // "film_types" has no tab and gives the string "film_types"; "meta_rename" has one and gives
      // {"action": "tools", "tab": "rename"}, where its own id no longer appears.
      if (entry.tools_tab.empty()) return json::Ordered(std::string(id));
      json::Ordered payload;
      payload["action"] = "tools";
      payload["tab"] = std::string(entry.tools_tab);
      return payload;
    }
  }
  return std::nullopt;
}

// An id without a payload ends here with no event sent, so the caller need not filter ids first.
void handle_menu_event(const App& app, std::string_view id) {
  if (auto payload = menu_action_payload(id))
    app.emit(events::kMenuAction, events::MenuAction{*payload});
}

}  // namespace gl::menu
