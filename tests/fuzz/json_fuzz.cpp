// Fuzz target for the JSON reader and the record readers of everything read from outside: the
// state files (account session, sync state, usage store), the backup's manifest and preset
// lists, companion data files, the sync service's replies and the page's metadata record.
// Every input goes through each reader. Invariants: a syntax or record error names a place
// inside the text; a value read and written (compact or pretty) reads back as the same value;
// a record the program also writes, read, written and read again, is the same record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/account/session.h"
#include "commands/backup/backup_archive.h"
#include "commands/sync/sync_protocol.h"
#include "commands/sync/sync_state.h"
#include "commands/usage/usage.h"
#include "core/json/json.h"
#include "core/json/json_record.h"
#include "fuzz/fuzz_support.h"
#include "models/camera.h"
#include "models/film.h"
#include "models/gldata.h"
#include "models/lens.h"
#include "models/photo_metadata.h"

namespace {

using gl::fuzz::ends_with_position;

void check_value(std::string_view text) {
  auto parsed = gl::json::parse(text);
  if (!parsed) {
    GL_FUZZ_CHECK(ends_with_position(parsed.error(), text), parsed.error());
    return;
  }
  const std::string compact = gl::json::write_compact(*parsed);
  auto again = gl::json::parse(compact);
  GL_FUZZ_CHECK(again.ok(), compact + " -> " + (again ? "" : again.error()));
  GL_FUZZ_CHECK(*again == *parsed, compact);
  GL_FUZZ_CHECK(gl::json::write_compact(*again) == compact, compact);
  const std::string pretty = gl::json::write_pretty(*parsed);
  auto from_pretty = gl::json::parse(pretty);
  GL_FUZZ_CHECK(from_pretty.ok() && *from_pretty == *parsed, pretty);
  GL_FUZZ_CHECK(gl::json::to_sorted(gl::json::to_ordered(*parsed)) == *parsed, compact);
}

// A record of type T read from `text`; a failure names its place. For a record the program
// also writes (`written_too`), its written form reads back as a record whose written form is
// the same; the services' replies are only read.
template <class T>
void check_record(std::string_view text, const char* name, bool written_too = true) {
  auto record = gl::json::from_text<T>(text);
  if (!record) {
    GL_FUZZ_CHECK(ends_with_position(record.error(), text),
                  std::string(name) + ": " + record.error());
    return;
  }
  if (!written_too) return;
  const std::string written = gl::json::write_compact(gl::json::to_json(*record));
  auto again = gl::json::from_text<T>(written);
  GL_FUZZ_CHECK(again.ok(),
                std::string(name) + ": " + written + " -> " + (again ? "" : again.error()));
  GL_FUZZ_CHECK(gl::json::write_compact(gl::json::to_json(*again)) == written,
                std::string(name) + ": " + written);
  auto from_value = gl::json::from_value<T>(gl::json::parse(written).value());
  GL_FUZZ_CHECK(from_value.ok(), std::string(name) + ": " + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = gl::fuzz::text_of(data, size);
  check_value(text);
  check_record<gl::account::AccountSession>(text, "AccountSession");
  check_record<gl::sync::SyncState>(text, "SyncState");
  check_record<gl::usage::UsageStore>(text, "UsageStore");
  check_record<gl::backup::BackupManifest>(text, "BackupManifest");
  check_record<std::vector<gl::models::CameraPreset>>(text, "cameras");
  check_record<std::vector<gl::models::FilmPreset>>(text, "films");
  check_record<std::vector<gl::models::LensPreset>>(text, "lenses");
  check_record<gl::models::GlDataFile>(text, "GlDataFile");
  check_record<gl::models::PhotoMetadata>(text, "PhotoMetadata");
  check_record<gl::sync::PullReply>(text, "PullReply", false);
  check_record<gl::sync::PushReply>(text, "PushReply", false);
  return 0;
}
