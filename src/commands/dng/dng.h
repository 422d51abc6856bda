// Camera-raw to DNG conversion: one file to a chosen path, or a list of files into a folder.
#pragma once

#include <string>
#include <vector>

#include "commands/app.h"
#include "commands/command_table.h"
#include "core/result.h"

namespace gl::dng {

/// Converts `input` to the DNG file `output`, creating its missing folders; logs through
/// `logger`. An output that is the input file itself (any path to it) is refused before the
/// output is opened, so the input stays untouched. Answers `output`.
/// Errors: "Failed to create output directory: {}", "Failed to create output file: {}",
/// "Output path is the input file: {}", "DNG conversion failed: {}".
Result<std::string> convert_to_dng_impl(const std::string& input, const std::string& output,
                                        SharedLogger& logger);

/// Converts every input to "<stem>.dng" in `output_dir`, in order; a file that fails is logged
/// and left out. Answers the outputs made. Errors: "Failed to create output directory: {}",
/// "Invalid input filename: {}".
Result<std::vector<std::string>> convert_multiple_to_dng_impl(
    const std::vector<std::string>& inputs, const std::string& output_dir, SharedLogger& logger);

/// Declares convert_to_dng and convert_multiple_to_dng.
void register_dng_commands(CommandTable& table);

}  // namespace gl::dng
