// The program with a few probe commands for the window tests: a long asynchronous wait, event
// emission around an answer, activating a menu item the way a click does, and reading the
// test's fixture folder. Everything else is the program itself.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/app.h"
#include "core/command_table.h"
#include "core/runtime.h"
#include "main/program.h"

namespace {

using gl::App;
using gl::arg;
using gl::Mode;
using gl::Result;

constexpr const char* kProbeEvent = "probe-event";

GtkWidget* find_named(GtkWidget* widget, const std::string& name) {
  if (gtk_widget_get_name(widget) == name) return widget;
  GtkWidget* found = nullptr;
  if (GTK_IS_MENU_ITEM(widget)) {
    if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget))) {
      found = find_named(submenu, name);
    }
  }
  if (!found && GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* it = children; it && !found; it = it->next) {
      found = find_named(GTK_WIDGET(it->data), name);
    }
    g_list_free(children);
  }
  return found;
}

void register_probe_commands(gl::CommandTable& table) {
  table.add("probe_wait", Mode::kAsync, gl::kNone, std::make_tuple(arg<std::uint32_t>("seconds")),
            [](App&, std::uint32_t seconds) -> Result<void> {
              std::this_thread::sleep_for(std::chrono::seconds(seconds));
              return gl::ok();
            });
  table.add("probe_emit", Mode::kSync, gl::kApp, std::make_tuple(arg<std::string>("tag")),
            [](App& app, std::string tag) -> Result<std::string> {
              app.emit(kProbeEvent, gl::json::Ordered(tag));
              return tag;
            });
  table.add("probe_emit_async", Mode::kAsync, gl::kApp, std::make_tuple(arg<std::string>("tag")),
            [](App& app, std::string tag) -> Result<std::string> {
              app.emit(kProbeEvent, gl::json::Ordered(tag));
              return tag;
            });
  // Activates a menu item of the main window by its widget name (the item id, or
  // "platform:quit" and the like for the platform's items), as a click does.
  table.add("probe_activate_menu", Mode::kSync, gl::kNone,
            std::make_tuple(arg<std::string>("name")), [](App&, std::string name) -> Result<bool> {
              GList* windows = gtk_window_list_toplevels();
              GtkWidget* item = nullptr;
              for (GList* it = windows; it && !item; it = it->next) {
                item = find_named(GTK_WIDGET(it->data), name);
              }
              g_list_free(windows);
              if (!item || !GTK_IS_MENU_ITEM(item)) return false;
              // After the answer, as a click comes from the event loop.
              g_idle_add(
                  [](gpointer data) -> gboolean {
                    gtk_menu_item_activate(GTK_MENU_ITEM(data));
                    return G_SOURCE_REMOVE;
                  },
                  item);
              return true;
            });
  table.add("probe_fixture_dir", Mode::kSync, gl::kNone, std::make_tuple(),
            [](App&) -> Result<std::string> {
              const char* dir = std::getenv("GRAINLEDGER_PROBE_FIXTURES");
              return std::string(dir ? dir : "");
            });
}

}  // namespace

int main() {
  gl::program::Options options;
  options.extra_commands = register_probe_commands;
  return gl::program::run(options);
}
