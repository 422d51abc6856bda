// Every event the back end sends to the page, declared once: its name on the wire and its
// payload record. Emitters pass the typed event (App::emit, Shell::emit), so a payload cannot
// go out under another event's name; `grainledger-cli commands --events` lists this table for
// the page's own event map to be checked against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/json.h"
#include "core/json/json_record.h"

namespace gl::events {

/// "menu-action": a menu item's id as a JSON string, or for the items of the tools screen
/// {"action": "tools", "tab": ...}; written as is.
struct MenuAction {
  json::Ordered value;
};

/// "preview-ready": one photo of a preview batch; exactly one of preview_path and error is set.
struct PreviewReady {
  std::string session;
  std::string path;
  std::optional<std::string> preview_path;
  std::optional<std::string> error;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

/// "update-download-progress": bytes received so far of an update download.
struct DownloadProgress {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  std::optional<std::uint32_t> percent;  // 0 to 255
  std::string filename;
};

/// "sync-applied": a sync run changed local files.
struct SyncApplied {
  std::uint64_t conflicts = 0;
  std::uint64_t deleted = 0;
  std::uint64_t pulled = 0;
};

/// "file-drop": files dragged over the window; paths only with "enter" and "drop".
struct FileDrop {
  std::string kind;  // "enter", "over", "drop" or "leave"
  std::vector<std::string> paths;
};

/// One event: its name, tied to its payload type.
template <class Payload>
struct Event {
  std::string_view name;
};

inline constexpr Event<MenuAction> kMenuAction{"menu-action"};
inline constexpr Event<PreviewReady> kPreviewReady{"preview-ready"};
inline constexpr Event<DownloadProgress> kUpdateDownloadProgress{"update-download-progress"};
inline constexpr Event<SyncApplied> kSyncApplied{"sync-applied"};
inline constexpr Event<FileDrop> kFileDrop{"file-drop"};

/// The payload as it goes to the page.
template <class Payload>
json::Ordered payload_json(const Payload& payload) {
  return json::to_json(payload);
}
inline json::Ordered payload_json(const MenuAction& payload) { return payload.value; }

/// One row of the table: the name and the payload's keys in order (none for "menu-action",
/// whose payload is not a record).
struct EventInfo {
  std::string_view name;
  std::vector<std::string_view> keys;
};

/// Every event, in the order above.
std::vector<EventInfo> all_events();

}  // namespace gl::events

template <>
struct gl::json::Record<gl::events::PreviewReady> {
  static constexpr std::string_view kName = "PreviewReadyEvent";
  static constexpr auto fields() {
    using T = gl::events::PreviewReady;
    return std::make_tuple(field("session", &T::session), field("path", &T::path),
                           field("preview_path", &T::preview_path), field("error", &T::error),
                           field("done", &T::done), field("total", &T::total));
  }
};

template <>
struct gl::json::Record<gl::events::DownloadProgress> {
  static constexpr std::string_view kName = "DownloadProgress";
  static constexpr auto fields() {
    using T = gl::events::DownloadProgress;
    return std::make_tuple(field("received", &T::received), field("total", &T::total),
                           field("percent", &T::percent), field("filename", &T::filename));
  }
};

template <>
struct gl::json::Record<gl::events::SyncApplied> {
  static constexpr std::string_view kName = "SyncApplied";
  static constexpr auto fields() {
    using T = gl::events::SyncApplied;
    return std::make_tuple(field("conflicts", &T::conflicts), field("deleted", &T::deleted),
                           field("pulled", &T::pulled));
  }
};

template <>
struct gl::json::Record<gl::events::FileDrop> {
  static constexpr std::string_view kName = "FileDrop";
  static constexpr auto fields() {
    using T = gl::events::FileDrop;
    return std::make_tuple(field("kind", &T::kind), field("paths", &T::paths));
  }
};
