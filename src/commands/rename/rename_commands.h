// The rename commands as functions over decoded arguments, with their ExifTool read behind a
// seam so that the batch rules can be tested apart from the program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/app.h"
#include "commands/rename/rename.h"

namespace gl::rename {

/// Reads one photo's rename metadata (the program: extract_metadata).
using MetadataReader = std::function<Result<PhotoMetadata>(const std::string& photo_path)>;

/// Runs ExifTool once on the photo (resolved to its canonical path) and fills the record;
/// the task's worker serves others meanwhile. Errors: "ExifTool not found: {}", "Failed to
/// run exiftool: {}", "Exiftool failed to extract metadata", "Failed to parse exiftool
/// output: {}", "No metadata found".
Result<PhotoMetadata> extract_metadata(const std::string& photo_path, App& app);

/// One record per path, in order; a failed read becomes a record of empty texts and a line
/// "Failed to extract metadata from {}: {}" on the standard error stream. Never fails.
std::vector<PhotoMetadata> extract_photo_metadata(const std::vector<std::string>& photo_paths,
                                                  const MetadataReader& read);

/// One preview per photo, in order. Fails with the first photo's error: "Invalid path", a
/// metadata read's text, an empty, blank or too long new name (preview_photo), "counterPadding
/// must be at most 65535", or "Custom date \"{}\" is not a day (YYYY-MM-DD)" for a custom date
/// that is sent but is not a calendar day (an empty one included); and, once every photo is
/// named, when two photos get one new name (same_new_name_problem). The answer has no place
/// for a photo's own problem, so a refused photo refuses the whole list.
Result<std::vector<RenamePreview>> generate_rename_preview(
    const std::vector<std::string>& photo_paths, const PatternOptions& options,
    const DateChoice& date, const MetadataReader& read, const PreviewEnvironment& env);

}  // namespace gl::rename
