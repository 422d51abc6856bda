// The menu bar as plain data, built into GTK widgets by the shell.
#pragma once

#include <string>
#include <vector>

namespace gl::window {

struct MenuEntry {
  enum class Kind { kCustom, kSeparator, kQuit, kCopy, kPaste, kCut, kSelectAll };
  Kind kind = Kind::kCustom;
  std::string id;           // custom items: the id handed to the menu-event handler
  std::string label;        // empty: the platform's own label
  std::string accelerator;  // GTK syntax ("<Control>comma"); empty: none (platform: its own)
};

struct Submenu {
  std::string title;
  std::vector<MenuEntry> entries;
};

using MenuBarSpec = std::vector<Submenu>;

}  // namespace gl::window
