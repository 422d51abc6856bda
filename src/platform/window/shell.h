// The window shell: the one GTK window with its WebKit view, the page and asset schemes, the
// bridge to the page, the menu bar, native dialogs, file drops and the URL opener.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/answer.h"
#include "core/events.h"
#include "core/json/json.h"
#include "core/result.h"
#include "platform/page_assets.h"
#include "platform/window/menu_model.h"

struct _GtkWidget;
struct _WebKitWebView;

namespace gl::window {

struct WindowConfig {
  std::string label = "main";
  std::string title = "GrainLedger";
  std::string page = "index.html";
  int width = 1000;
  int height = 800;
  int min_width = 900;
  int min_height = 700;
  bool maximized = true;
};

struct ShellConfig {
  WindowConfig window;
  page::PageSource page = page::PageSource::embedded();
  std::string content_security_policy;
  bool developer_tools = false;
  /// Where the web view keeps its storage and cache; empty: the web view's own choice.
  std::filesystem::path data_dir;
  std::filesystem::path cache_dir;
};

class Shell;

struct ShellHandlers {
  /// Every command call of the page; `respond` may be called from any thread.
  std::function<void(std::string name, json::Value args, Responder respond)> invoke;
  /// Called once on the event loop's first turn, after the window exists and the page loads.
  std::function<Result<void>(Shell&)> setup;
  /// A click on a custom menu item, with its id (main thread).
  std::function<void(std::string_view id)> menu_event;
};

/// The payload paths of dropped "file://" URIs, in order; other URIs are left out.
std::vector<std::string> paths_from_uris(const std::vector<std::string>& uris);

/// The GTK file-name pattern matching files ending in "." + `extension` in any letter case,
/// e.g. "*.[jJ][pP][gG]"; glob characters in the extension match only themselves.
std::string case_insensitive_pattern(std::string_view extension);

class Shell {
 public:
  /// Checks the configuration; GTK must be initialised. Opens nothing yet.
  static Result<std::unique_ptr<Shell>> create(ShellConfig config, ShellHandlers handlers);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  /// Runs the event loop until the window closes or Quit is chosen. On its first turn it opens
  /// the window, starts loading the page and calls the setup hook; the hook's error ends the
  /// loop and is returned.
  Result<void> run();

  /// Creates the window and the web view and starts loading the page (what run's first turn
  /// does before the setup hook; tests drive the loop themselves).
  void open_window();
  /// Builds the menu bar and puts it on the window; errors on an unknown accelerator.
  Result<void> install_menu(const MenuBarSpec& spec);
  /// Ends the event loop (a no-op outside run); quit_requested() holds from then on.
  void quit();
  bool quit_requested() const { return quit_requested_; }

  /// Sends an event to the page's listeners; callable from any thread.
  void emit(std::string_view event, const json::Ordered& payload);
  template <class Payload>
  void emit(const events::Event<Payload>& event, const Payload& payload) {
    emit(event.name, events::payload_json(payload));
  }
  /// Reports a file drop to the page (events::kFileDrop).
  void emit_file_drop(std::string_view kind, const std::vector<std::string>& paths);

  _GtkWidget* window() const { return window_; }
  _GtkWidget* menu_bar() const { return menu_bar_; }
  _WebKitWebView* web_view() const { return web_view_; }
  const ShellConfig& config() const { return config_; }
  const ShellHandlers& handlers() const { return handlers_; }

  struct Outbox;
  struct Internals;

 private:
  Shell(ShellConfig config, ShellHandlers handlers);

  ShellConfig config_;
  ShellHandlers handlers_;
  std::shared_ptr<Outbox> outbox_;
  std::unique_ptr<Internals> internals_;
  _GtkWidget* window_ = nullptr;
  _GtkWidget* box_ = nullptr;
  _GtkWidget* menu_bar_ = nullptr;
  _WebKitWebView* web_view_ = nullptr;
  std::atomic<bool> quit_requested_ = false;
};

}  // namespace gl::window
