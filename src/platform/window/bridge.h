// The bridge between the page and the program: the one channel by which the page calls
// commands and the shell's own operations, and by which answers and events reach the page.
// It carries the messages of platform/page_wire.h unchanged, the same ones the loopback server
// carries, so the page speaks one vocabulary to both hosts.
//
// What the page sees (installed before any of the page's own scripts run):
//
//   window.grainledger.post(message)     hands one page message ({ id, kind, cmd | op, args })
//                                        to the program; throws when it cannot be reached
//   window.grainledger.receive(handler)  sets the one receiver of the program's messages
//                                        (answers and events, file drops among them)
//   window.grainledger.assetUrl(path)    the URL under which an image file is shown
//                                        (asset://localhost/<percent-encoded path>)
//   window.alert and window.confirm show native message and confirmation dialogs.
//
// Ordering: answers and events travel through one queue in the order they were produced, so
// an answer never overtakes an event the back end emitted before it. Messages that arrive
// before a receiver is set are lost.
//
// Underneath: page -> program through window.webkit.messageHandlers[kMessageHandler]
// .postMessage(JSON text of the message); program -> page by calling
// window[kReceiveFunction](batch), batch being an array of messages.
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
