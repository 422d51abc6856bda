// The event table's listing.
#include "core/events.h"

namespace gl::events {

namespace {
template <class Payload>
EventInfo info(const Event<Payload>& event) {
  EventInfo row{event.name, {}};
  if constexpr (json::IsRecord<Payload>::value) {
    // The comma fold runs left to right, so the keys keep the order of fields().
    std::apply([&](const auto&... field) { (row.keys.push_back(field.name), ...); },
               json::Record<Payload>::fields());
  }
  return row;
}
}  // namespace

std::vector<EventInfo> all_events() {
  // Written out by hand: an event declared in the header is listed only once it is added here.
  return {info(kMenuAction), info(kPreviewReady), info(kUpdateDownloadProgress), info(kSyncApplied),
          info(kFileDrop)};
}

}  // namespace gl::events
