// The native menu bar's content and the "menu-action" events its items send to the page.
#pragma once

#include <optional>
#include <string_view>

#include "commands/app.h"
#include "core/json.h"
#include "platform/window/menu_model.h"

namespace gl::menu {

inline constexpr const char* kMenuActionEvent = "menu-action";

/// The menu bar: "GrainLedger", "File", "Edit", "Tools", "Help" with their items in order.
window::MenuBarSpec menu_bar();

/// The "menu-action" payload of a custom item: its id as a JSON string, or for the items of
/// the tools screen {"action": "tools", "tab": ...}. None for any other id (exact match).
std::optional<json::Ordered> menu_action_payload(std::string_view id);

/// The menu-event handler: emits "menu-action" with the id's payload; ignores other ids.
void handle_menu_event(const App& app, std::string_view id);

}  // namespace gl::menu
