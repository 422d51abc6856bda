// Companion data files: counting their frame records and writing record n into photo n.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "core/result.h"
#include "models/gldata.h"

namespace gl::gldata {

/// Finds (or installs) ExifTool and answers its path, or the locator's error text.
using LocateExifTool = std::function<Result<std::filesystem::path>()>;

/// Declares validate_gldata and import_gldata.
void register_gldata_commands(CommandTable& table);

/// Reads and checks the file at `path` (used as given). Errors: "Failed to read .gldata file:
/// {}" (the OS text, or text::kNotUtf8Text) and "Failed to parse .gldata
/// file: {}" (the reader's message with its position), and "Record {n}: " with the refusal of
/// models::written_form (a NUL, a number not plain or out of range, a GPS position that does
/// not agree with its reference). The records come back in their written form.
Result<models::GlDataFile> load_gldata(const std::filesystem::path& path);

/// The number of frame records in the file; the errors of load_gldata.
Result<std::uint64_t> validate_gldata(const std::string& gldata_path);

/// Writes record i into photo i, one ExifTool run each, going on after a failed photo.
/// Answers "Successfully applied metadata to {} photos"; fails before touching a photo on a
/// read, parse or count fault ("Mismatch: {} records in .gldata but {} photos selected", the
/// locator not asked) or with the locator's text; after the batch with "Completed with
/// errors:\n" + one "Photo {}: {}" line per failed photo + "\n\nSuccessful: {}/{}".
Result<std::string> import_gldata(const std::string& gldata_path,
                                  const std::vector<std::string>& photo_paths,
                                  const LocateExifTool& locate);

/// The ExifTool arguments that write `record` into `photo` in place, the photo path last;
/// apply_record_to_photo hands them to ExifTool as exiftool::PhotoRewrite::args makes them.
/// An f-number below 1 goes into FNumber and leaves the APEX ApertureValue empty. IPTC is
/// written in UTF-8 with the photo's earlier IPTC values carried over unchanged
/// (models::iptc::copy_own_iptc_as_utf8, just before IPTC:Source, which is cut to its 32 bytes
/// at a character boundary).
std::vector<std::string> record_arguments(const models::GlDataRecord& record,
                                          const std::string& photo);

/// Runs ExifTool once, in its own folder, to write `record` into `photo_path`, whole or not at
/// all (exiftool::PhotoRewrite): on every error the photo is left as it was. The path is made
/// absolute first; the file written is the one fs::write_target chooses (a link's own file,
/// the link kept), never a folder or other non-file. Errors: those of fs::write_target ("Not
/// a regular file: {}", a dangling link, a loop), "Failed to execute exiftool: {}" (the OS
/// text), "ExifTool error: {}" (its standard
/// error as written), "ExifTool warning: {}" (the warnings of a run that succeeded while
/// refusing a value, exiftool::value_warnings), "Failed to replace {photo}: {OS text}".
Result<void> apply_record_to_photo(const std::filesystem::path& exiftool,
                                   const models::GlDataRecord& record,
                                   const std::string& photo_path);

}  // namespace gl::gldata
