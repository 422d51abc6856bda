// The native menu bar's content and the menu events (events::kMenuAction) its items send.
#pragma once

#include <optional>
#include <string_view>

#include "commands/app.h"
#include "core/json/json.h"
#include "platform/window/menu_model.h"

namespace gl::menu {

/// The menu bar: "GrainLedger", "File", "Edit", "Tools", "Help" with their items in order.
window::MenuBarSpec menu_bar();

/// The menu event's payload of a custom item: its id as a JSON string, or for the items of
/// the tools screen {"action": "tools", "tab": ...}. None for any other id (exact match).
std::optional<json::Ordered> menu_action_payload(std::string_view id);

/// The menu-event handler: emits events::kMenuAction with the id's payload; ignores other ids.
void handle_menu_event(const App& app, std::string_view id);

}  // namespace gl::menu
