// The shell's own operations granted to the page: native dialogs, the URL opener, showing a
// file in its folder and the window title. Each answers once, through its responder.
#include "platform/window/shell_ops.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string_view>

#include "platform/opener.h"
#include "platform/page_wire.h"
#include "platform/window/shell.h"

namespace gl::window {

namespace {

// Runs one named operation for the page: run_shell_op looks the name up in a fixed table, and the
// entry's function reads its arguments leniently and does the work. The opener, reveal and title
// operations answer before they return. Dialogs return as soon as they are shown: the responder
// moves into a heap record tied to the dialog's "response" signal, and the handler answers later
// from the event loop. That record is freed together with the signal handler, so the handler takes
// the responder out before it destroys the dialog. A bad argument answers with a failure before
// any dialog is built.
struct Responding {
  Responder respond;
  std::string op;
  bool multiple = false;
};

// An argument that must be a string when present; `error` names it exactly.
Result<std::optional<std::string>> opt_string(const std::string& op, const json::Value& args,
                                              const char* key) {
  // Arguments that are no object, a missing key and a null all count as absent, so each caller
  // picks its own default. Only a present value of another type fails: { "title": 5 } is an error,
  // { "title": null } is not.
  if (!args.is_object()) return std::optional<std::string>();
  auto found = args.find(key);
  if (found == args.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) {
    return fail("invalid args `" + std::string(key) + "` for shell operation `" + op +
                "`: expected a string");
  }
  return std::optional<std::string>(found->get<std::string>());
}

// More lenient than opt_string: a value that is not a JSON boolean, such as 1 or "true", reads as
// false and raises no error.
bool opt_bool(const json::Value& args, const char* key) {
  if (!args.is_object()) return false;
  auto found = args.find(key);
  return found != args.end() && found->is_boolean() && found->get<bool>();
}

// An absent kind compares unequal to both texts, so it ends up as an information dialog, as does
// an unknown one.
GtkMessageType message_type(const std::optional<std::string>& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

void add_filters(GtkFileChooser* chooser, const json::Value& args) {
  // When the arguments are no object, end() stands in for "not found", so the one check below
  // covers both cases.
  auto filters = args.is_object() ? args.find("filters") : args.end();
  if (filters == args.end() || !filters->is_array()) return;
  for (const auto& entry : *filters) {
    // The chooser takes over the new filter's floating reference, so nothing is released here.
    // Entries that are no object are skipped.
    if (entry.is_object()) gtk_file_chooser_add_filter(chooser, make_file_filter(entry));
  }
}

// Turns one path into a starting folder and, where it names a file, a suggested or selected name.
// With an existing folder /a/b, "/a/b" just opens that folder, while "/a/b/c.txt" opens /a/b and
// then suggests or selects c.txt.
void place_default_path(GtkFileChooser* chooser, GtkFileChooserAction action,
                        const std::optional<std::string>& default_path) {
  if (!default_path || default_path->empty()) return;
  std::filesystem::path path(*default_path);
  std::error_code error;
  // The error_code overload keeps an unreadable or missing path from throwing; it simply counts as
  // no folder.
  if (std::filesystem::is_directory(path, error)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  // A bare name such as "c.txt" has no parent, and a parent may not exist; in both cases the
  // chooser keeps its own folder.
  if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), error)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  // A save suggests the name as text, since the file need not exist yet. Opening selects the file
  // itself, which takes an absolute path, so a relative one selects nothing.
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  } else if (path.is_absolute()) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

void file_dialog(Shell& shell, const std::string& op, const json::Value& args, bool save,
                 Responder respond) {
  auto title = opt_string(op, args, "title");
  if (!title) return respond(title.failure());
  auto default_path = opt_string(op, args, "defaultPath");
  if (!default_path) return respond(default_path.failure());
  // A save has a single target file, so "directory" and "multiple" are ignored for it.
  const bool directory = !save && opt_bool(args, "directory");
  const bool multiple = !save && opt_bool(args, "multiple");
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string shown_title = title->value_or(save ? "Save" : "Open");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      shown_title.c_str(), GTK_WINDOW(shell.window()), action, "_Cancel", GTK_RESPONSE_CANCEL,
      save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_widget_set_name(dialog, ("dialog:" + op).c_str());
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  // The answer is made of file-system paths, so only local files may be chosen.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!directory) add_filters(chooser, args);
  place_default_path(chooser, action, *default_path);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
        auto* responding = static_cast<Responding*>(data);
        json::Ordered answer;  // null when cancelled
        if (response == GTK_RESPONSE_ACCEPT) {
          // Both the list and each name in it belong to the caller, so every string is freed once
          // copied and the list nodes after the loop.
          GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
          std::vector<std::string> paths;
          for (GSList* it = files; it; it = it->next) {
            paths.emplace_back(static_cast<char*>(it->data));
            g_free(it->data);
          }
          g_slist_free(files);
          // The shape follows the request, not the number chosen: with "multiple" one file still
          // answers as an array of one, without it as a plain string.
          if (responding->multiple) {
            answer = paths;
          } else if (!paths.empty()) {
            answer = paths.front();
          }
        }
        // Destroying the dialog drops the signal handler and with it the record, so the responder
        // is moved to a local first and `responding` is not used afterwards. The dialog is already
        // gone when the answer is sent.
        Responder respond = std::move(responding->respond);
        gtk_widget_destroy(GTK_WIDGET(dialog));
        if (respond) respond(answer);
      }),
      new Responding{std::move(respond), op, multiple},
      [](gpointer data, GClosure*) { delete static_cast<Responding*>(data); }, GConnectFlags(0));
  gtk_widget_show_all(dialog);
}

// Decides the buttons and the answer: kMessage has one button and answers null, the other two have
// a pair and answer true or false.
enum class Question { kMessage, kAsk, kConfirm };

// Reads all five texts before building anything, so the first one of a wrong type is answered as a
// failure and no dialog appears.
void message_dialog(Shell& shell, const std::string& op, const json::Value& args, Question question,
                    Responder respond) {
  auto message = opt_string(op, args, "message");
  if (!message) return respond(message.failure());
  auto title = opt_string(op, args, "title");
  if (!title) return respond(title.failure());
  auto kind = opt_string(op, args, "kind");
  if (!kind) return respond(kind.failure());
  auto ok_label = opt_string(op, args, "okLabel");
  if (!ok_label) return respond(ok_label.failure());
  auto cancel_label = opt_string(op, args, "cancelLabel");
  if (!cancel_label) return respond(cancel_label.failure());

  // The message goes in through "%s", so a percent sign in it is shown as written. No stock
  // buttons are asked for, because the switch below adds them with their own labels.
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(shell.window()), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      message_type(*kind), GTK_BUTTONS_NONE, "%s", message->value_or("").c_str());
  gtk_widget_set_name(dialog, ("dialog:" + op).c_str());
  // Without a title the dialog borrows the main window's. The inner fallback covers a window with
  // no title, as a std::string cannot be made from a null pointer. An empty title from the page is
  // kept.
  const std::string shown_title =
      title->value_or(gtk_window_get_title(GTK_WINDOW(shell.window())) ?: "");
  gtk_window_set_title(GTK_WINDOW(dialog), shown_title.c_str());
  switch (question) {
    case Question::kMessage:
      gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label->value_or("_OK").c_str(), GTK_RESPONSE_OK);
      break;
    case Question::kAsk:
      gtk_dialog_add_button(GTK_DIALOG(dialog), cancel_label->value_or("_No").c_str(),
                            GTK_RESPONSE_NO);
      gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label->value_or("_Yes").c_str(),
                            GTK_RESPONSE_YES);
      break;
    case Question::kConfirm:
      gtk_dialog_add_button(GTK_DIALOG(dialog), cancel_label->value_or("_Cancel").c_str(),
                            GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label->value_or("_OK").c_str(), GTK_RESPONSE_OK);
      break;
  }
  // The handler is a plain function pointer and cannot capture, so the question travels with the
  // responder.
  struct Asking {
    Responder respond;
    Question question;
  };
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
        auto* asking = static_cast<Asking*>(data);
        json::Ordered answer;
        if (asking->question != Question::kMessage) {
          // Closing the dialog without pressing a button gives a different response code, so it
          // counts as false, like No or Cancel.
          answer = response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK;
        }
        Responder respond = std::move(asking->respond);
        gtk_widget_destroy(GTK_WIDGET(dialog));
        if (respond) respond(answer);
      }),
      new Asking{std::move(respond), question},
      [](gpointer data, GClosure*) { delete static_cast<Asking*>(data); }, GConnectFlags(0));
  gtk_widget_show_all(dialog);
}

using Op = std::function<void(Shell&, const std::string& op, const json::Value&, Responder)>;

struct OpEntry {
  std::string_view name;
  Op run;
};

// Built on the first call and kept for the rest of the program, so references and name views taken
// from it stay valid.
const std::vector<OpEntry>& ops() {
  static const std::vector<OpEntry> table = {
      {wire::kDialogOpen,
       [](Shell& shell, const std::string& op, const json::Value& args, Responder respond) {
         file_dialog(shell, op, args, false, std::move(respond));
       }},
      {wire::kDialogSave,
       [](Shell& shell, const std::string& op, const json::Value& args, Responder respond) {
         file_dialog(shell, op, args, true, std::move(respond));
       }},
      {wire::kDialogMessage,
       [](Shell& shell, const std::string& op, const json::Value& args, Responder respond) {
         message_dialog(shell, op, args, Question::kMessage, std::move(respond));
       }},
      {wire::kDialogAsk,
       [](Shell& shell, const std::string& op, const json::Value& args, Responder respond) {
         message_dialog(shell, op, args, Question::kAsk, std::move(respond));
       }},
      {wire::kDialogConfirm,
       [](Shell& shell, const std::string& op, const json::Value& args, Responder respond) {
         message_dialog(shell, op, args, Question::kConfirm, std::move(respond));
       }},
      {wire::kOpenUrl,
       [](Shell&, const std::string& op, const json::Value& args, Responder respond) {
         auto url = opt_string(op, args, "url");
         if (!url) return respond(url.failure());
         // A missing URL is passed on as empty text; the opener's result alone decides between a
         // failure and null.
         auto opened = platform::open_url(url->value_or(""));
         if (!opened) return respond(opened.failure());
         respond(json::Ordered());
       }},
      {wire::kRevealPath,
       [](Shell&, const std::string& op, const json::Value& args, Responder respond) {
         auto path = opt_string(op, args, "path");
         if (!path) return respond(path.failure());
         auto shown = platform::reveal_path(path->value_or(""));
         if (!shown) return respond(shown.failure());
         respond(json::Ordered());
       }},
      {wire::kSetTitle,
       [](Shell& shell, const std::string& op, const json::Value& args, Responder respond) {
         auto title = opt_string(op, args, "title");
         if (!title) return respond(title.failure());
         // With no window there is nothing to rename, and the operation still answers null. A
         // missing title sets an empty one.
         if (shell.window()) {
           gtk_window_set_title(GTK_WINDOW(shell.window()), title->value_or("").c_str());
         }
         respond(json::Ordered());
       }},
  };
  return table;
}

}  // namespace

GtkFileFilter* make_file_filter(const json::Value& entry) {
  GtkFileFilter* filter = gtk_file_filter_new();
  // A filter without patterns accepts no files, which is what an entry without a usable
  // "extensions" array yields.
  if (!entry.is_object()) return filter;
  auto name = entry.find("name");
  if (name != entry.end() && name->is_string()) {
    gtk_file_filter_set_name(filter, name->get<std::string>().c_str());
  }
  auto extensions = entry.find("extensions");
  if (extensions == entry.end() || !extensions->is_array()) return filter;
  for (const auto& extension : *extensions) {
    if (!extension.is_string()) continue;
    const std::string text = extension.get<std::string>();
    // Patterns add up, so a file matching one of them is shown: "jpg" adds "*.[jJ][pP][gG]". A
    // lone "*" goes in unchanged, since the conversion would make it match only a literal star
    // after a dot.
    gtk_file_filter_add_pattern(filter, text == "*" ? "*" : case_insensitive_pattern(text).c_str());
  }
  return filter;
}

void run_shell_op(Shell& shell, const std::string& name, const json::Value& args,
                  Responder respond) {
  for (const auto& entry : ops()) {
    if (entry.name == name) {
      // The name is passed along because one function serves several entries and needs it for
      // error texts and the dialog's widget name.
      entry.run(shell, name, args, std::move(respond));
      return;
    }
  }
  // Reached only when no entry matched, so the responder has not been moved away.
  respond(fail(wire::shell_op_not_allowed_text(name)));
}

std::vector<std::string_view> shell_op_names() {
  std::vector<std::string_view> names;
  for (const auto& entry : ops()) names.push_back(entry.name);
  return names;
}

}  // namespace gl::window
