// Writing a photo's metadata and erasing tags through ExifTool, and the 35 mm equivalent
// focal length.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/metadata/photo_path.h"
#include "models/photo_metadata.h"

namespace gl::metadata {

/// The whole argument list (after the program and the namespace configuration) that writes
/// `record` into one resolved photo in place: leading arguments, the clearing list for a
/// camera-raw or other photo, the date clears, the tag arguments (models::to_exiftool_args
/// with `stock_keywords`), then the path. write_metadata gives ExifTool this list as
/// exiftool::PhotoRewrite::args makes it, with the stock keywords of models::stock_keywords
/// over the stored custom configuration.
std::vector<std::string> write_args(const models::PhotoMetadata& record,
                                    std::span<const std::string> stock_keywords,
                                    const std::filesystem::path& photo);
/// The same for write_metadata with `datesOnly`: "-overwrite_original", "-P", the record's date
/// tags (none when it has no date), then the path; no clears, so every other tag stays.
std::vector<std::string> write_dates_args(const models::PhotoMetadata& record,
                                          const std::filesystem::path& photo);
/// The same for clear_all_metadata: the clears, then the erase tail (the film's source tags
/// emptied, the stock keyword the photo records taken out of the keyword list, which keeps the
/// user's own, or for a photo tagged before that record every form of each of `stock_keywords`
/// (models::iptc::keyword_forms: as this program writes it and as earlier versions did) and
/// the recorded stock type's (models::iptc::take_out_stock_keywords), empty keywords taken out,
/// the XMP-grainledger tags emptied), then the path.
std::vector<std::string> clear_all_args(std::span<const std::string> stock_keywords,
                                        const std::filesystem::path& photo);
/// The same for clear_grainledger_metadata: "-overwrite_original", the ISO and/or lens
/// clears, then the path.
std::vector<std::string> clear_grainledger_args(bool include_iso, bool include_lens,
                                                const std::filesystem::path& photo);

/// `focal_length` times the crop factor of the format key (`format`, or
/// `format` + "_" + the size with "×" as "x"), rounded half away from zero and held within
/// the 32-bit range. Unknown keys have the factor 1.
std::int32_t calculate_35mm_equivalent(double focal_length, const std::string& format,
                                       const std::optional<std::string>& format_size);

/// Declares write_metadata, clear_all_metadata, clear_grainledger_metadata (asynchronous)
/// and calculate_35mm_equivalent (synchronous). write_metadata refuses a record that
/// models::written_form refuses (a NUL in a value, a number not plain or out of its tag's
/// range) before ExifTool is looked for, and writes the numbers as written_form gives them.
/// Each photo is written whole or not at all (exiftool::PhotoRewrite): a photo whose value
/// ExifTool refused is left as it was and answered "ExifTool warning for {photo}: {warnings}"
/// (exiftool::value_warnings); the photos before it stay written, those after it are not
/// touched. Every command writes the file fs::write_target chooses for a photo: through a
/// link, never through a dangling one or a loop. write_metadata's optional `sourcePaths` (as
/// many as `photoPaths`, else "Mismatch: {} source paths for {} photos" before ExifTool is
/// looked for) makes photo i anew from source i (exiftool::PhotoRewrite with a source): an
/// earlier file at photo i stays as it was until its tagged copy is whole. write_metadata and
/// clear_all_metadata read the user's film types from the stored custom configuration once per
/// call (holding the store's mutex only for that read; a configuration that cannot be read
/// leaves the built-in types), so that the stock keywords they take out of each photo's
/// keywords are all those the program knows.
/// The two erasers go through the same rewrite, so that an erased photo keeps its attributes
/// and every name, and count a photo only when its erased form replaced it: a run that left it
/// byte for byte as it was fails for it ("ExifTool left {photo} as it was: …"), and
/// clear_all_metadata reports that as it reports ExifTool's errors. clear_all_metadata answers
/// {"cleared": the count, "failures": [{"photo": as given, "reason": the text it reported}]},
/// so that its caller can say why a photo was not cleared; clear_grainledger_metadata answers
/// the count alone.
void register_metadata_commands(CommandTable& table);

}  // namespace gl::metadata
