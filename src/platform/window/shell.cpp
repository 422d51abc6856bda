// The GTK window, its WebKit view, the page and asset schemes, the bridge and file drops.
#include "platform/window/shell.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/opener.h"
#include "platform/page_assets.h"
#include "platform/page_wire.h"
#include "platform/window/app_icon.h"
#include "platform/window/bridge.h"
#include "platform/window/shell_ops.h"

namespace gl::window {

namespace {

// Runs the program's GTK window and the web view in it. Shell::run opens the window from the main
// loop and then calls the setup handler; after that, WebKit and GTK signals enter through the
// static functions of Internals. A page message becomes a call for run_shell_op or the invoke
// handler, and its answer, like an emitted event, goes into the Outbox, which sends queued
// messages to the page in batches. The Outbox has its own mutex and may outlive the shell, while
// the widgets and drag flags are handled in main loop callbacks.
constexpr const char* kUriList = "text/uri-list";

// A DRM render node ("/dev/dri/renderD128" and so on) is what hardware GL needs.
bool has_gpu_render_node() {
  std::error_code error;
  // If the folder is missing, the error code makes this an empty range and the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

bool is_page_uri(const char* uri) {
  if (!uri) return false;
  std::string_view text(uri);
  std::string_view origin(kPageOrigin);
  // After the origin the text must end or go on with a slash. Comparing the prefix alone would
  // also accept a longer host name that starts with the same letters.
  return text.substr(0, origin.size()) == origin &&
         (text.size() == origin.size() || text[origin.size()] == '/');
}

// Answers a scheme request from memory. The headers may be null; otherwise the response takes them
// over, so the caller must not free or reuse them.
void finish_with_bytes(WebKitURISchemeRequest* request, int status, const std::string& type,
                       std::string bytes, SoupMessageHeaders* headers) {
  const gsize size = bytes.size();
  // The stream reads after this function has returned, when bytes is gone, so it gets its own copy
  // and frees it with g_free.
  gpointer data = g_memdup2(bytes.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_data(data, size, g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  if (headers) webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request holds what it still needs; these calls drop only the references made here.
  g_object_unref(response);
  g_object_unref(stream);
}

// The platform's own menu items: their label, accelerator, widget name and what they do (an
// editing command of the web view, or Quit when it has none).
struct PlatformItem {
  MenuEntry::Kind kind;
  const char* label;
  const char* accelerator;
  const char* name;
  const char* editing_command;
};
constexpr PlatformItem kPlatformItems[] = {
    {MenuEntry::Kind::kQuit, "_Quit", "<Control>q", "platform:quit", nullptr},
    {MenuEntry::Kind::kCopy, "_Copy", "<Control>c", "platform:copy", WEBKIT_EDITING_COMMAND_COPY},
    {MenuEntry::Kind::kPaste, "_Paste", "<Control>v", "platform:paste",
     WEBKIT_EDITING_COMMAND_PASTE},
    {MenuEntry::Kind::kCut, "Cu_t", "<Control>x", "platform:cut", WEBKIT_EDITING_COMMAND_CUT},
    {MenuEntry::Kind::kSelectAll, "Select _All", "<Control>a", "platform:select_all",
     WEBKIT_EDITING_COMMAND_SELECT_ALL},
};

// Gives null for kinds without a row, which are custom items and separators. The pointer refers to
// a constant table and stays valid.
const PlatformItem* platform_item(MenuEntry::Kind kind) {
  for (const auto& item : kPlatformItems) {
    if (item.kind == kind) return &item;
  }
  return nullptr;
}

// What a click on a menu item does: a custom item's id to the menu-event handler, a platform
// item's own action.
struct Activation {
  // Borrowed: the shell has to outlive the menu item that carries this activation.
  Shell* shell;
  std::string id;
  // Null marks a custom item, and then id is what counts.
  const PlatformItem* platform;

  void run() const {
    if (!platform) {
      if (shell->handlers().menu_event) shell->handlers().menu_event(id);
    } else if (!platform->editing_command) {
      shell->quit();
    } else if (WebKitWebView* view = shell->web_view()) {
      // Once the window is gone the shell has no view, and the editing command is skipped.
      webkit_web_view_execute_editing_command(view, platform->editing_command);
    }
  }
};

// One menu item (a separator for a separator entry) with its accelerator and its action.
Result<GtkWidget*> menu_item(Shell& shell, GtkAccelGroup* accel_group, const MenuEntry& entry) {
  if (entry.kind == MenuEntry::Kind::kSeparator) return gtk_separator_menu_item_new();
  const PlatformItem* platform =
      entry.kind == MenuEntry::Kind::kCustom ? nullptr : platform_item(entry.kind);
  // An explicit label is shown as it is, underscores included. Only the platform's own labels are
  // read as mnemonics, where "Cu_t" underlines the t.
  GtkWidget* item = !entry.label.empty() || !platform
                        ? gtk_menu_item_new_with_label(entry.label.c_str())
                        : gtk_menu_item_new_with_mnemonic(platform->label);
  gtk_widget_set_name(item, platform ? platform->name : entry.id.c_str());
  // The entry's own accelerator wins, then the platform's. A copy entry with none gets
  // "<Control>c", while a custom entry with none gets no shortcut.
  const std::string accelerator = !entry.accelerator.empty() ? entry.accelerator
                                  : platform                 ? platform->accelerator
                                                             : "";
  if (!accelerator.empty()) {
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(accelerator.c_str(), &key, &mods);
    // GTK reports text it cannot parse as key 0. The item has no parent yet that would clean it
    // up, so it is destroyed here.
    if (key == 0) {
      gtk_widget_destroy(item);
      return fail("Invalid menu accelerator: " + accelerator);
    }
    gtk_widget_add_accelerator(item, "activate", accel_group, key, mods, GTK_ACCEL_VISIBLE);
  }
  // The signal connection owns the Activation: its destroy callback deletes it when the item goes
  // away or the handler is disconnected.
  g_signal_connect_data(
      item, "activate",
      G_CALLBACK(+[](GtkMenuItem*, gpointer data) { static_cast<const Activation*>(data)->run(); }),
      new Activation{&shell, entry.id, platform},
      [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags(0));
  return item;
}

}  // namespace

// Queue of messages for the page. It is held by shared pointer so that a pending idle callback can
// still run after the shell is gone, and so that a late answer can tell through a weak pointer
// that nobody is listening.
struct Shell::Outbox : std::enable_shared_from_this<Shell::Outbox> {
  std::mutex mutex;
  // Each item is finished JSON text, since flush pastes it into a script as a literal.
  std::vector<std::string> items;
  // True from the push that adds an idle callback until flush takes the queue, so that one
  // callback at a time is waiting.
  bool scheduled = false;
  WebKitWebView* view = nullptr;  // set while the shell's view lives

  // May be called from another thread: it touches only the locked queue and leaves the web view to
  // flush. Three pushes before the main loop gets its turn add one callback and lead to one script
  // with three messages.
  void push(std::string message) {
    std::lock_guard lock(mutex);
    items.push_back(std::move(message));
    if (scheduled) return;
    scheduled = true;
    // The heap copy of the shared pointer keeps the outbox alive until GLib removes the idle
    // source and deletes the copy.
    auto* self = new std::shared_ptr<Outbox>(shared_from_this());
    g_idle_add_full(G_PRIORITY_DEFAULT, &Outbox::flush, self,
                    [](gpointer data) { delete static_cast<std::shared_ptr<Outbox>*>(data); });
  }

  // Sends everything queued in one script, in queue order (main thread).
  static gboolean flush(gpointer data) {
    auto& self = *static_cast<std::shared_ptr<Outbox>*>(data);
    std::vector<std::string> batch;
    WebKitWebView* target = nullptr;
    {
      std::lock_guard lock(self->mutex);
      // Queue and flag change under the same lock, so a push that comes later sees scheduled as
      // false and adds a new callback. The script is built and run after the lock is released, so
      // pushing threads do not wait for it.
      batch.swap(self->items);
      self->scheduled = false;
      target = self->view;
    }
    // Without a view the batch has already left the queue and is dropped, not kept for a later
    // window.
    if (!target || batch.empty()) return G_SOURCE_REMOVE;
    // The test lets a document without the receive function ignore the batch instead of raising an
    // error. For items a and b, the array part of the script reads ([a,b]);.
    std::string script = "if (window.";
    script += kReceiveFunction;
    script += ") window.";
    script += kReceiveFunction;
    script += "([";
    for (size_t i = 0; i < batch.size(); ++i) {
      if (i) script += ',';
      script += batch[i];
    }
    script += "]);";
    webkit_web_view_evaluate_javascript(target, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return G_SOURCE_REMOVE;
  }
};

// The static members are signal and scheme callbacks that get the shell as their data pointer; the
// fields hold state between those callbacks.
struct Shell::Internals {
  // Set once "enter" has been reported, and cleared by the matching "leave" or "drop".
  bool dragging = false;
  // Set from the drop until its data arrives.
  bool dropping = false;
  bool first_turn_done = false;
  // Carries a failure of the setup handler out of the idle callback, so that run can return it
  // after the loop ends.
  std::optional<Failure> setup_failure;
  // Holds a reference of its own, made by the first install_menu and released in the destructor.
  GtkAccelGroup* accel_group = nullptr;

  // Serves a file of the page. Because unknown paths fall back to the index page, the 404 is
  // reached only when the chosen file cannot be read.
  static void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto file = shell->config_.page.serve(path ? path : "");
    if (!file) {
      finish_with_bytes(request, 404, "text/plain; charset=utf-8", "Not found", nullptr);
      return;
    }
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (!shell->config_.content_security_policy.empty()) {
      soup_message_headers_append(headers, "Content-Security-Policy",
                                  shell->config_.content_security_policy.c_str());
    }
    // WebKit keeps no stored copy, so a changed file in a page folder shows up on the next load.
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    finish_with_bytes(request, 200, file->content_type, std::move(file->bytes), headers);
  }

  // Serves a file that decide_asset has approved. A refusal is answered with the status and reason
  // of that decision.
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    page::AssetDecision decision = page::decide_asset(uri ? uri : "");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Assets come from a different origin than the page, which could not read them with fetch
    // without this header. It is set before the branches so that error answers carry it too.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kPageOrigin);
    if (decision.status != 200) {
      finish_with_bytes(request, decision.status, "text/plain; charset=utf-8", decision.reason,
                        headers);
      return;
    }
    GFile* file = g_file_new_for_path(decision.file.c_str());
    GError* error = nullptr;
    // The file is streamed rather than read into memory, so a large asset does not have to fit
    // there.
    GFileInputStream* stream = g_file_read(file, nullptr, &error);
    g_object_unref(file);
    if (!stream) {
      std::string reason = error ? error->message : "Cannot read the file";
      if (error) g_error_free(error);
      finish_with_bytes(request, 404, "text/plain; charset=utf-8", reason, headers);
      return;
    }
    std::error_code size_error;
    const auto size = std::filesystem::file_size(decision.file, size_error);
    // A length of -1 tells WebKit that the size is unknown; it then reads until the stream ends.
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(
        G_INPUT_STREAM(stream), size_error ? -1 : static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, decision.content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }

  // Entry point for what the page posts. Messages that are not strings, do not parse or have no id
  // are dropped without a reply; from the id onwards every failure shown here is sent back as an
  // answer.
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    // Only the program's own page may use the bridge.
    if (!shell->web_view_ || !is_page_uri(webkit_web_view_get_uri(shell->web_view_))) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    auto parsed = json::parse(text ? text : "");
    g_free(text);
    if (!parsed) return;
    // A message without an id cannot be answered.
    auto id = wire::call_id(*parsed);
    if (!id) return;
    // Handlers may keep the responder and answer much later. The weak pointer does not keep the
    // outbox alive, so an answer that comes after its end is dropped.
    std::weak_ptr<Outbox> outbox = shell->outbox_;
    Responder respond = [outbox, id = *id](Answer answer) {
      if (auto box = outbox.lock())
        box->push(json::write_compact(wire::answer_message(id, answer)));
    };
    auto call = wire::read_call(std::move(*parsed));
    if (!call) return respond(call.failure());
    if (call->kind == wire::CallKind::kShell) {
      // Shell calls go to the built-in operations and do not reach the program's invoke handler.
      run_shell_op(*shell, call->name, call->args, std::move(respond));
    } else if (!shell->handlers_.invoke) {
      respond(fail(command_not_found_text(call->name)));
    } else {
      shell->handlers_.invoke(std::move(call->name), std::move(call->args), std::move(respond));
    }
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // Other decisions, such as those about a response, are left to WebKit's default.
      return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // This covers navigation in the existing view only. A request for a new window goes on below,
    // even when it names the page itself.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_uri(uri)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // The window only ever shows the program's page: links elsewhere go to the desktop's
    // handler when the user clicked them, and everything else (a dropped file, a script's
    // redirect) is not followed.
    const bool clicked = webkit_navigation_action_get_navigation_type(action) ==
                             WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                         webkit_navigation_action_is_user_gesture(action);
    // The result is discarded: if the desktop cannot open the link, the page is not told.
    if (clicked && uri && page::is_openable_url(uri)) (void)platform::open_url(uri);
    webkit_policy_decision_ignore(decision);
    // TRUE tells WebKit that the decision was made here, so its default handler does not run.
    return TRUE;
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // no second window
  }

  static gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                 gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    // GTK has no separate enter signal for a drag, so the first motion stands for it and later
    // ones are "over". Paths are not known before the drop, hence the empty list.
    shell->emit_file_drop(shell->internals_->dragging ? "over" : "enter", {});
    shell->internals_->dragging = true;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    // Returning TRUE marks the motion as handled and keeps the web view's own drag handling out.
    return TRUE;
  }

  static void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
    // Stopping the signal keeps the web view's own leave handler from running.
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // GTK sends a leave right before every drop: report it only when no drop follows.
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* shell = static_cast<Shell*>(data);
          // By the time this idle callback runs, a drop has either set dropping or, if its data
          // came already, cleared dragging. Both cases suppress the "leave", so both flags are
          // tested.
          if (!shell->internals_->dropping && shell->internals_->dragging) {
            shell->internals_->dragging = false;
            shell->emit_file_drop("leave", {});
          }
          return G_SOURCE_REMOVE;
        },
        data);
  }

  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                               gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    // Set before the data is requested, because the receiving handler ignores data that arrives
    // without it.
    shell->internals_->dropping = true;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
    return TRUE;
  }

  static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                    GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    if (!shell->internals_->dropping) return;
    std::vector<std::string> uris;
    // Null when the data holds no URI list; the drop is then still reported, with no paths.
    if (gchar** list = gtk_selection_data_get_uris(selection)) {
      for (gchar** uri = list; *uri; ++uri) uris.emplace_back(*uri);
      g_strfreev(list);
    }
    // Both flags are cleared before the event goes out, so the next drag starts with "enter"
    // again.
    shell->internals_->dropping = false;
    shell->internals_->dragging = false;
    shell->emit_file_drop("drop", paths_from_uris(uris));
    // Success is TRUE, and FALSE asks the source not to delete its data, as fits a copy.
    gtk_drag_finish(context, TRUE, FALSE, time);
  }

  // Shows alert and confirm as GTK dialogs without a nested main loop. The page's script stays
  // blocked until the response handler closes the WebKit dialog.
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    // Prompts and questions before leaving a page get WebKit's own dialogs.
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    // The answer comes after this function has returned, so a reference is held until the response
    // handler releases it.
    webkit_script_dialog_ref(dialog);
    GtkWidget* box = gtk_message_dialog_new(
        GTK_WINDOW(shell->window_),
        GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
        type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
        webkit_script_dialog_get_message(dialog));
    gtk_widget_set_name(
        box, type == WEBKIT_SCRIPT_DIALOG_ALERT ? "dialog:script-alert" : "dialog:script-confirm");
    gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(GTK_WINDOW(shell->window_)));
    g_signal_connect(
        box, "response", G_CALLBACK(+[](GtkDialog* box, gint response, gpointer data) {
          auto* dialog = static_cast<WebKitScriptDialog*>(data);
          if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
            // Anything but OK counts as no, which includes Cancel, Escape and closing the dialog.
            webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
          }
          webkit_script_dialog_close(dialog);
          webkit_script_dialog_unref(dialog);
          gtk_widget_destroy(GTK_WIDGET(box));
        }),
        dialog);
    gtk_widget_show_all(box);
    return TRUE;
  }
};

// Keeps the order and duplicates of the input but skips URIs that name no local file, so the
// result can be shorter. Escapes are decoded: a file URI ending in "a%20b" gives a path ending in
// "a b".
std::vector<std::string> paths_from_uris(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  for (const auto& uri : uris) {
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (!path) continue;
    paths.emplace_back(path);
    g_free(path);
  }
  return paths;
}

// Builds a glob that matches an extension in either case. "Png" becomes "*.[pP][nN][gG]" and "7z"
// becomes "*.7[zZ]"; an empty extension gives "*.".
std::string case_insensitive_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (lower != upper) {
      pattern += '[';
      pattern += lower;
      pattern += upper;
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // In brackets a glob character stands for itself, so "*" becomes "[*]".
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

Shell::Shell(ShellConfig config, ShellHandlers handlers)
    : config_(std::move(config)),
      handlers_(std::move(handlers)),
      outbox_(std::make_shared<Outbox>()),
      internals_(std::make_unique<Internals>()) {}

Result<std::unique_ptr<Shell>> Shell::create(ShellConfig config, ShellHandlers handlers) {
  // Serving the start page once reports missing files before there is a window. The fallback
  // applies here too: another page name passes as long as index.html can be read.
  if (!config.page.serve(config.window.page)) {
    return fail("The page's files have no " + config.window.page + " (" + config.page.describe() +
                ")");
  }
  return std::unique_ptr<Shell>(new Shell(std::move(config), std::move(handlers)));
}

Shell::~Shell() {
  {
    // The lock has to be released before the window is destroyed, because the window's destroy
    // handler takes the same mutex. Clearing the view first makes any flush still waiting do
    // nothing.
    std::lock_guard lock(outbox_->mutex);
    outbox_->view = nullptr;
    outbox_->items.clear();
  }
  if (window_) gtk_widget_destroy(window_);
  // Released after the window, whose menu items still use the group while they are being
  // destroyed.
  if (internals_->accel_group) g_object_unref(internals_->accel_group);
}

// Builds everything around the view before loading the page: schemes, bridge and signal handlers
// must be in place when the first document starts. A second call while the window is open does
// nothing.
void Shell::open_window() {
  if (window_) return;
  // A null folder leaves the location to WebKit's default.
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", config_.data_dir.empty() ? nullptr : config_.data_dir.c_str(),
      "base-cache-directory", config_.cache_dir.empty() ? nullptr : config_.cache_dir.c_str(),
      nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_spell_checking_enabled(context, FALSE);
  webkit_web_context_register_uri_scheme(context, kPageScheme, &Internals::on_page_request, this,
                                         nullptr);
  webkit_web_context_register_uri_scheme(context, kAssetScheme, &Internals::on_asset_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Registered as secure, the schemes are not treated as mixed or insecure content; registered for
  // CORS, they can be requested across origins.
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connected before the handler is registered, so no message can arrive unheard. The signal's
  // detail, the registered name and the name the bridge script looks up must be the same, or posts
  // do not get here.
  g_signal_connect(content, "script-message-received::grainledger",
                   G_CALLBACK(&Internals::on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // Context and content manager can be set only while the view is being constructed. The view
  // holds its own references, so ours are dropped right after.
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                           "user-content-manager", content, nullptr));
  g_object_unref(context);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  webkit_settings_set_enable_developer_extras(settings, config_.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Without a GPU render node (a virtual display, a VM) the web view's GL compositing runs on
  // software GL, and its first frame of the page takes seconds to reach the window; drawing
  // without compositing shows the page at once and loses nothing that hardware would give.
  if (!has_gpu_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&Internals::on_decide_policy), this);
  g_signal_connect(web_view_, "create", G_CALLBACK(&Internals::on_create), this);
  g_signal_connect(web_view_, "script-dialog", G_CALLBACK(&Internals::on_script_dialog), this);
  g_signal_connect(web_view_, "drag-motion", G_CALLBACK(&Internals::on_drag_motion), this);
  g_signal_connect(web_view_, "drag-leave", G_CALLBACK(&Internals::on_drag_leave), this);
  g_signal_connect(web_view_, "drag-drop", G_CALLBACK(&Internals::on_drag_drop), this);
  g_signal_connect(web_view_, "drag-data-received", G_CALLBACK(&Internals::on_drag_data_received),
                   this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, config_.window.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window_), config_.window.title.c_str());
  if (GdkPixbuf* icon = app_icon_pixbuf()) {
    // The default too, so the native dialogs carry it as well.
    gtk_window_set_default_icon(icon);
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    g_object_unref(icon);
  }
  gtk_window_set_default_size(GTK_WINDOW(window_), config_.window.width, config_.window.height);
  GdkGeometry hints{};
  hints.min_width = config_.window.min_width;
  hints.min_height = config_.window.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (config_.window.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  // Runs when the user closes the window and also when the destructor destroys it. Clearing the
  // pointers keeps the destructor from destroying the window twice and stops later flushes; then
  // the main loop is told to end.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* shell = static_cast<Shell*>(data);
                     shell->window_ = nullptr;
                     shell->web_view_ = nullptr;
                     {
                       std::lock_guard lock(shell->outbox_->mutex);
                       shell->outbox_->view = nullptr;
                     }
                     shell->quit();
                   }),
                   this);

  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), box_);
  // Packed from the end and set to expand, so the view fills what the menu bar, packed from the
  // start, leaves above it.
  gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
  {
    std::lock_guard lock(outbox_->mutex);
    // From here on flush can deliver; it reads this pointer under the same lock.
    outbox_->view = web_view_;
  }
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));

  const std::string page_uri = std::string(kPageOrigin) + "/" + config_.window.page;
  // Comes last, so that even the first requests and messages of the page find their handlers.
  webkit_web_view_load_uri(web_view_, page_uri.c_str());
}

// Builds the new bar completely before touching the old one, so a bad accelerator returns a
// failure and leaves the current menu as it was. The window must be open, since the bar goes into
// its box.
Result<void> Shell::install_menu(const MenuBarSpec& spec) {
  if (!window_) return fail("The window is not open");
  // One group serves every menu installed in this window; it is attached to the window once.
  if (!internals_->accel_group) {
    internals_->accel_group = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), internals_->accel_group);
  }
  GtkWidget* bar = gtk_menu_bar_new();
  for (const auto& submenu : spec) {
    GtkWidget* top = gtk_menu_item_new_with_label(submenu.title.c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), internals_->accel_group);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    for (const auto& entry : submenu.entries) {
      auto item = menu_item(*this, internals_->accel_group, entry);
      if (!item) {
        // Destroying the bar takes the submenus and items already added with it.
        gtk_widget_destroy(bar);
        return item.failure();
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), *item);
    }
  }
  if (menu_bar_) gtk_widget_destroy(menu_bar_);
  menu_bar_ = bar;
  gtk_box_pack_start(GTK_BOX(box_), menu_bar_, FALSE, FALSE, 0);
  gtk_widget_show_all(menu_bar_);
  return ok();
}

void Shell::quit() {
  // Recorded even when no loop is running, so that a quit before run keeps the loop from starting.
  // gtk_main_quit may only be called inside a loop, hence the level test.
  quit_requested_ = true;
  if (gtk_main_level() > 0) gtk_main_quit();
}

void Shell::emit(std::string_view event, const json::Ordered& payload) {
  // The payload is turned into text right here, so the caller need not keep it. Events and answers
  // share one queue and reach the page in the order they were pushed.
  outbox_->push(json::write_compact(wire::event_message(event, payload)));
}

void Shell::emit_file_drop(std::string_view kind, const std::vector<std::string>& paths) {
  emit(events::kFileDrop, events::FileDrop{std::string(kind), paths});
}

// Blocks until quit is called. It returns the failure of the setup handler if there was one, and
// success otherwise.
Result<void> Shell::run() {
  // Scheduled as an idle callback so that the window and setup run inside the main loop, where a
  // quit during setup can end it.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* shell = static_cast<Shell*>(data);
        shell->open_window();
        if (shell->handlers_.setup) {
          // Setup comes after open_window because it may call install_menu, which needs the
          // window.
          auto done = shell->handlers_.setup(*shell);
          if (!done) {
            // Copied, because done is gone by the time the loop has ended and run returns the
            // failure.
            shell->internals_->setup_failure = done.failure();
            shell->quit();
          }
        }
        return G_SOURCE_REMOVE;
      },
      this);
  if (!quit_requested_) gtk_main();
  if (internals_->setup_failure) return *internals_->setup_failure;
  return ok();
}

}  // namespace gl::window
