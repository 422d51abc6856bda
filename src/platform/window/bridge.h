// The bridge between the page and the program: the one channel by which the page calls
// commands and the shell's own operations, and by which answers and events reach the page.
//
// What the page sees (installed before any of the page's own scripts run):
//
//   window.grainledger.invoke(name, args)      -> Promise<answer>
//       Calls the command `name` with one JSON object of arguments ({} when omitted).
//       Resolves with the command's JSON answer; rejects with its error text (a string),
//       e.g. "Command x not found" or "invalid args `photoPaths` for command `...`: ...".
//   window.grainledger.listen(event, handler)  -> unlisten()
//       Calls handler({ event, payload }) for every event of that name from the back end
//       (the event table, core/events.h, including the shell's own file drop). Returns the
//       function that removes the handler.
//   window.grainledger.shell.*                 -> the shell's own operations (not commands):
//       openDialog({ title, defaultPath, multiple, directory, filters })
//           -> Promise<null | string | string[]>   (an array when `multiple` is true)
//       saveDialog({ title, defaultPath, filters }) -> Promise<null | string>
//           filters: [{ name: "Images", extensions: ["jpg", "png"] }], matched in any case
//       ask(message, { title, kind, okLabel, cancelLabel })     -> Promise<boolean> (Yes/No)
//       confirm(message, { title, kind, okLabel, cancelLabel }) -> Promise<boolean> (OK/Cancel)
//       message(message, { title, kind })                       -> Promise<null>
//           kind: "info" | "warning" | "error"
//       openUrl(url)     -> Promise<null>   only http, https, mailto and tel; else rejects
//       revealPath(path) -> Promise<null>   shows a file in the file manager
//       setTitle(title)  -> Promise<null>   the main window's title
//       assetUrl(path)   -> string          the URL under which an image file is shown
//                                           (asset://localhost/<percent-encoded path>)
//   window.alert and window.confirm show native message and confirmation dialogs.
//
// The file drop's payload: { kind: "enter" | "over" | "drop" | "leave", paths: [absolute
// paths] } (paths only on "enter" and "drop"; WebKit's own handling of dropped files is off).
//
// Ordering: answers and events travel through one queue in the order they were produced, so
// an answer never overtakes an event the back end emitted before it. Events sent while no
// handler listens are lost. Messages of the wire format below are internal to this bridge.
//
// Wire format. Page -> program, through window.webkit.messageHandlers[kMessageHandler]
// .postMessage(text) with text = JSON { id, kind: "invoke" | "shell", name, args }.
// Program -> page, by calling window[kReceiveFunction](batch), batch being an array of
//   { type: "answer", id, ok: true, value } | { type: "answer", id, ok: false, error }
//   | { type: "event", event, payload }.
#pragma once

#include <string>

namespace gl::window {

inline constexpr const char* kMessageHandler = "grainledger";
inline constexpr const char* kReceiveFunction = "__grainledgerReceive";
/// The page's own files: grainledger://localhost/index.html
inline constexpr const char* kPageScheme = "grainledger";
inline constexpr const char* kPageOrigin = "grainledger://localhost";
/// Local image files: asset://localhost/<percent-encoded absolute path>
inline constexpr const char* kAssetScheme = "asset";

/// The script installed into the page's top frame before its own scripts: defines
/// window.grainledger as described above.
const std::string& bridge_script();

}  // namespace gl::window
