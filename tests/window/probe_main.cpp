// The program with a few probe commands for the window tests: a long asynchronous wait, event
// emission around an answer, activating a menu item the way a click does, and reading the
// test's fixture folder. Everything else is the program itself.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "commands/app.h"
#include "commands/command_table.h"
#include "core/runtime.h"
#include "main/program.h"
#include "platform/debug_logger.h"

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

// The newest visible dialog of the program's own.
GtkWidget* open_dialog() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it; it = it->next) {
    GtkWidget* window = GTK_WIDGET(it->data);
    if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(window) &&
        std::string(gtk_widget_get_name(window)).rfind("dialog:", 0) == 0) {
      found = window;
    }
  }
  g_list_free(windows);
  return found;
}

struct DialogAnswer {
  const App* app;
  std::vector<std::string> paths;
  int response;
  int attempts = 0;
  GtkWidget* dialog = nullptr;
};

bool selection_matches(GtkWidget* dialog, const std::vector<std::string>& paths) {
  if (!GTK_IS_FILE_CHOOSER(dialog) || paths.empty()) return true;
  std::vector<std::string> selected;
  GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
  for (GSList* it = files; it; it = it->next) {
    selected.emplace_back(static_cast<char*>(it->data));
    g_free(it->data);
  }
  g_slist_free(files);
  return selected == paths;
}

// Polled every 100 ms: waits for the dialog to open, selects the paths in a file chooser,
// waits for the chooser to show them selected (its folder loads in the background), answers.
gboolean answer_dialog(gpointer data) {
  auto* answer = static_cast<DialogAnswer*>(data);
  if (++answer->attempts > 300) {
    answer->app->log(gl::debug::LogLevel::kInfo, "dialog=none");
    delete answer;
    return G_SOURCE_REMOVE;
  }
  if (!answer->dialog) {
    answer->dialog = open_dialog();
    if (!answer->dialog) return G_SOURCE_CONTINUE;
    answer->app->log(gl::debug::LogLevel::kInfo,
                     std::string("dialog=") + gtk_widget_get_name(answer->dialog) + "|" +
                         (gtk_window_get_title(GTK_WINDOW(answer->dialog)) ?: ""));
    if (GTK_IS_FILE_CHOOSER(answer->dialog)) {
      for (const auto& path : answer->paths) {
        gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(answer->dialog), path.c_str());
      }
    }
  }
  if (!selection_matches(answer->dialog, answer->paths)) {
    for (const auto& path : answer->paths) {
      gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(answer->dialog), path.c_str());
    }
    return G_SOURCE_CONTINUE;
  }
  gtk_dialog_response(GTK_DIALOG(answer->dialog), answer->response);
  delete answer;
  return G_SOURCE_REMOVE;
}

int response_of(const std::string& name) {
  if (name == "accept") return GTK_RESPONSE_ACCEPT;
  if (name == "yes") return GTK_RESPONSE_YES;
  if (name == "no") return GTK_RESPONSE_NO;
  if (name == "ok") return GTK_RESPONSE_OK;
  return GTK_RESPONSE_CANCEL;
}

void register_probe_commands(gl::CommandTable& table) {
  // After `delayMs`, waits for the next dialog, logs its name and title, selects `paths` in a
  // file chooser and answers it with `response` ("accept", "cancel", "yes", "no", "ok").
  table.add("probe_answer_dialog", Mode::kSync, gl::kNone,
            std::make_tuple(arg<std::vector<std::string>>("paths"), arg<std::string>("response"),
                            arg<std::uint32_t>("delayMs")),
            [](App& app, std::vector<std::string> paths, std::string response,
               std::uint32_t delay) -> Result<void> {
              auto* answer = new DialogAnswer{&app, std::move(paths), response_of(response)};
              g_timeout_add(
                  delay,
                  [](gpointer data) -> gboolean {
                    g_timeout_add(100, answer_dialog, data);
                    return G_SOURCE_REMOVE;
                  },
                  answer);
              return gl::ok();
            });
  table.add("probe_wait", Mode::kAsync, gl::kNone, std::make_tuple(arg<std::uint32_t>("seconds")),
            [](App&, std::uint32_t seconds) -> Result<void> {
              std::this_thread::sleep_for(std::chrono::seconds(seconds));
              return gl::ok();
            });
  table.add("probe_emit", Mode::kSync, gl::kNone, std::make_tuple(arg<std::string>("tag")),
            [](App& app, std::string tag) -> Result<std::string> {
              app.emit(kProbeEvent, gl::json::Ordered(tag));
              return tag;
            });
  table.add("probe_emit_async", Mode::kAsync, gl::kNone, std::make_tuple(arg<std::string>("tag")),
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
  options.page_dir_allowed = true;
  return gl::program::run(options);
}
