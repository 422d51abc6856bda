// Reading and writing "update_prefs.json", and the "[Updates] " log lines.
#include "commands/updates/update_prefs.h"

#include "core/files/fs.h"
#include "core/json/json.h"
#include "core/text/text.h"
#include "platform/debug_logger.h"

namespace gl::updates {

namespace {
// Keeps the update preferences in a JSON file and supplies the shared log line of the update code.
// Reading goes through StoredPrefs, which lacks effective_channel, while writing uses the full
// UpdatePrefs record, so the derived value reaches the file but is ignored on the way back.
// Nothing here locks: a caller that changes preferences must hold one lock across read_prefs and
// write_prefs, and runs decorate_prefs on what it shows.
constexpr const char* kPrefsFile = "update_prefs.json";
constexpr const char* kLogPrefix = "[Updates] ";
constexpr const char* kBadChannelText = "Channel must be 'stable' or 'beta'";

// What the file holds; effective_channel is never taken from it.
struct StoredPrefs {
  std::string channel;
  std::optional<std::string> skipped_version;
  std::optional<std::string> last_checked;
  std::optional<std::string> last_available_version;
};
}  // namespace
}  // namespace gl::updates

// The namespace is closed above because a specialization of gl::json::Record cannot be declared
// inside gl::updates. It must also stand before read_prefs, whose from_text call uses it.
template <>
struct gl::json::Record<gl::updates::StoredPrefs> {
  static constexpr std::string_view kName = "UpdatePrefs";
  static constexpr auto fields() {
    using P = updates::StoredPrefs;
    return std::make_tuple(field_or("channel", &P::channel, updates::kStableChannel),
                           field("skipped_version", &P::skipped_version),
                           field("last_checked", &P::last_checked),
                           field("last_available_version", &P::last_available_version));
  }
};

namespace gl::updates {

std::filesystem::path prefs_path(const std::filesystem::path& app_data_dir) {
  return app_data_dir / kPrefsFile;
}

UpdatePrefs read_prefs(const std::filesystem::path& path) {
  auto text = text::read_text_file(path);
  if (!text) return UpdatePrefs{};
  auto stored = json::from_text<StoredPrefs>(*text);
  // Text that does not parse gives the same defaults as a missing file, so a later write after
  // such a read replaces the old content.
  if (!stored) return UpdatePrefs{};
  UpdatePrefs prefs;
  prefs.channel = std::move(stored->channel);
  prefs.skipped_version = std::move(stored->skipped_version);
  prefs.last_checked = std::move(stored->last_checked);
  prefs.last_available_version = std::move(stored->last_available_version);
  // A new UpdatePrefs starts with "stable" here; without the clearing, a file holding "beta" would
  // be answered with a contradictory effective channel.
  prefs.effective_channel.clear();
  return prefs;
}

Result<void> write_prefs(const std::filesystem::path& path, const UpdatePrefs& prefs) {
  if (auto made = fs::create_dir_all(path.parent_path()); !made) return made;
  return fs::replace_file(path, json::write_pretty(json::to_json(prefs)));
}

void decorate_prefs(UpdatePrefs& prefs) { prefs.effective_channel = prefs.channel; }

void log(const App& app, std::string_view message) {
  std::string line = kLogPrefix;
  line.append(message);
  app.log(debug::LogLevel::kInfo, line);
}

Result<std::string> normalize_channel(std::string_view requested) {
  // Lower-casing beyond ASCII cannot make either name (no other character lower-cases to
  // one of their letters), so ASCII folding decides exactly as full Unicode folding would.
  std::string lowered(requested);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // "Beta" passes as "beta", but " beta" is refused, since nothing is trimmed.
  if (lowered != kStableChannel && lowered != kBetaChannel) return fail(kBadChannelText);
  return lowered;
}

}  // namespace gl::updates
