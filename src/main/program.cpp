// The windowed program's start-up, event loop and shut-down.
#include "main/program.h"

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "commands/app.h"
#include "core/settings/settings.h"
#include "core/text/fill.h"
#include "main/backend_host.h"
#include "main/menu.h"
#include "main/startup.h"
#include "main/startup_tasks.h"
#include "platform/folders.h"
#include "platform/page_assets.h"
#include "platform/window/shell.h"

namespace gl::program {

namespace {

constexpr const char* kConfigFailedText = "Failed to prepare the application configuration: ";
constexpr const char* kDisplayFailedText = "Failed to start the window: cannot open the display";
constexpr const char* kShellFailedText = "Failed to start the window: ";
constexpr const char* kSetupFailedText = "Failed to set up the window: ";
constexpr auto kClaimLimit = std::chrono::seconds(2);
constexpr const char* kBusAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* kNoBusAddress = "unix:";
constexpr const char* kNoAnswerText = "the session bus gave no answer within 2 s";
constexpr const char* kAloneText = "[Startup] Running as the only window: {}";

#ifdef NDEBUG
constexpr bool kDeveloperTools = false;
#else
constexpr bool kDeveloperTools = true;
#endif

// Events may be emitted before the shell exists and from any thread.
class EventRelay {
 public:
  void attach(window::Shell* shell) {
    std::lock_guard lock(mutex_);
    shell_ = shell;
  }
  void emit(std::string_view name, const json::Ordered& payload) {
    std::lock_guard lock(mutex_);
    if (shell_) shell_->emit(name, payload);
  }

 private:
  std::mutex mutex_;
  window::Shell* shell_ = nullptr;
};

Result<window::ShellConfig> prepare_configuration(const Options& options) {
  window::ShellConfig config;
  // The page folder of the environment, for a debug build or a test host only.
  config.page = page::PageSource::from_environment(kDeveloperTools || options.page_dir_allowed);
  if (!config.page.serve(config.window.page)) {
    return fail(kConfigFailedText + ("no " + config.window.page + " in the page's files (" +
                                     config.page.describe() + ")"));
  }
  config.content_security_policy = page::content_security_policy(settings::web_font_origin());
  config.developer_tools = kDeveloperTools;
  if (auto data = platform::data_dir()) config.data_dir = *data / kAppIdentifier;
  if (auto cache = platform::cache_dir()) config.cache_dir = *cache / kAppIdentifier;
  return config;
}

// Runs the main thread's queued commands from the GTK loop; one idle at a time.
void attach_main_queue(MainQueue& queue) {
  struct Waker {
    MainQueue* queue;
    std::atomic<bool> scheduled = false;
  };
  auto* waker = new Waker{&queue};  // lives as long as the process
  queue.set_waker([waker] {
    if (waker->scheduled.exchange(true)) return;
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* waker = static_cast<Waker*>(data);
          waker->scheduled = false;
          waker->queue->run_pending();
          return G_SOURCE_REMOVE;
        },
        waker);
  });
}

// The one window of this user: registers the application's id on the session bus. Answers
// false when another process already holds it; that process has then been asked to bring its
// window forward. Without a session bus every start runs on its own (the state files' locks
// still keep what two windows write whole), and so does a start whose bus, or whose first
// window, gives no answer within kClaimLimit: a silent bus or a frozen window must not keep
// this window from opening.
class SingleInstance {
 public:
  bool claim() {
    application_ = g_application_new(kAppIdentifier, G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(application_, "activate", G_CALLBACK(&SingleInstance::on_activate), this);
    GError* error = nullptr;
    if (!register_within_limit(&error)) {
      alone_reason_ = error ? error->message : "unknown error";
      g_clear_error(&error);
      return true;
    }
    if (!g_application_get_is_remote(application_)) return true;
    g_application_activate(application_);
    if (GDBusConnection* bus = g_application_get_dbus_connection(application_)) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return false;
  }
  /// The window a later start brings forward; before it exists, a later start changes nothing.
  void attach(window::Shell* shell) { shell_ = shell; }
  /// Why this start runs on its own without holding the id (the bus's error, or no answer
  /// within the limit); empty when it holds it.
  const std::string& alone_reason() const { return alone_reason_; }

 private:
  // g_application_register waits on the bus (connecting, claiming the name, asking a first
  // window for its actions) without a limit of its own: a watchdog cancels it.
  bool register_within_limit(GError** error) {
    GCancellable* cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock lock(mutex);
      if (!done_changed.wait_for(lock, kClaimLimit, [&] { return done; })) {
        g_cancellable_cancel(cancellable);
      }
    });
    // Without a bus GApplication registers as a lone application: a cancelled wait for the
    // bus looks like success, with no connection.
    bool registered = g_application_register(application_, cancellable, error);
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    done_changed.notify_one();
    watchdog.join();
    if (g_cancellable_is_cancelled(cancellable) &&
        (!registered || !g_application_get_dbus_connection(application_))) {
      registered = false;
      g_clear_error(error);
      g_set_error(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, kNoAnswerText);
      // GTK and the web view ask the session bus things of their own, with no limit either:
      // from here on this process, and the web view's processes, run as without a bus. The
      // address is refused at once, without trying to connect or to start a bus.
      ::setenv(kBusAddressVariable, kNoBusAddress, 1);
    }
    g_object_unref(cancellable);
    return registered;
  }

  static void on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<SingleInstance*>(data);
    if (self->shell_ && self->shell_->window()) {
      gtk_window_present(GTK_WINDOW(self->shell_->window()));
    }
  }

  GApplication* application_ = nullptr;
  window::Shell* shell_ = nullptr;
  std::string alone_reason_;
};

int stop(const std::string& message) {
  std::cerr << message << std::endl;
  return kStartupFailedExit;
}

}  // namespace

int run(const Options& options) {
  auto config = prepare_configuration(options);
  if (!config) return stop(config.error());

  // Before anything touches the app folder: a second start leaves all of it to the first.
  auto* instance = new SingleInstance;  // lives as long as the process
  if (!instance->claim()) return 0;

  startup::write_defaults();

  auto relay = std::make_shared<EventRelay>();
  HostOptions host_options;
  host_options.after_storage = [](const storage::Storage& store) {
    startup::tidy_at_start(store, std::cerr);
  };
  host_options.extra_commands = options.extra_commands;
  auto opened = BackendHost::open(
      [relay](std::string_view name, const json::Ordered& payload) { relay->emit(name, payload); },
      std::move(host_options));
  if (!opened) return stop(opened.error());
  // The host lives until the process ends: nothing is torn down at exit.
  BackendHost* host = std::move(opened).value().release();
  if (!instance->alone_reason().empty()) {
    if (auto logger = host->logger().try_lock_quietly()) {
      (*logger)->log_with_level(debug::LogLevel::kWarn, fill(kAloneText, instance->alone_reason()));
    }
  }

  if (!gtk_init_check(nullptr, nullptr)) return stop(kDisplayFailedText);
  attach_main_queue(host->main_queue());

  window::ShellHandlers handlers;
  handlers.invoke = [host](std::string name, json::Value args, Responder respond) {
    host->invoke(std::move(name), std::move(args), std::move(respond));
  };
  handlers.menu_event = [host](std::string_view id) { menu::handle_menu_event(host->app(), id); };
  handlers.setup = [host](window::Shell& shell) -> Result<void> {
    auto installed = shell.install_menu(menu::menu_bar());
    if (!installed) return installed;
    startup::start_background_tasks(host->app(), startup::background_tasks());
    return ok();
  };
  auto shell = window::Shell::create(std::move(config).value(), std::move(handlers));
  if (!shell) return stop(kShellFailedText + shell.error());
  relay->attach(shell->get());
  instance->attach(shell->get());

  auto ran = (*shell)->run();
  if (!ran) {
    std::cerr << kSetupFailedText << ran.error() << std::endl;
    std::fflush(nullptr);
    std::_Exit(kStartupFailedExit);
  }
  // Closing the window or Quit: the process ends here, cutting off whatever still runs.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace gl::program
