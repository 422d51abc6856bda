// Camera-raw to DNG conversion: one file to a chosen path, or a list of files into a folder.
#pragma once

#include <string>
#include <vector>

#include "commands/app.h"
#include "commands/command_table.h"
#include "core/result.h"

namespace gl::dng {

/// What a conversion does with a file that is at its output already.
enum class Existing {
  kReplace,  // the DNG replaces it once whole
  kKeep,     // it stays; the DNG goes to a staged file of the program's own, answered instead
};

/// Converts `input` to the DNG file `output`, creating its missing folders; logs through
/// `logger`. The file a link at `output` names is written and the link stays; a dangling link
/// and a loop are refused (fs::write_target). An output that is the input file itself (any
/// path to it) is refused before the output is opened, so the input stays untouched. Answers
/// `output`, or with Existing::kKeep and a file at `output`, the staged file's path: the
/// caller makes the output's tagged file from it (write_metadata's sourcePaths), so that the
/// earlier file is replaced only by a whole tagged one, and removes it; a start after this
/// process has ended removes one it left (a journal entry held while it runs says so).
/// Errors: "Failed to create output directory: {}", "Failed to create output file: {}",
/// "Output path is the input file: {}", "DNG conversion failed: {}".
Result<std::string> convert_to_dng_impl(const std::string& input, const std::string& output,
                                        SharedLogger& logger,
                                        Existing existing = Existing::kReplace);

/// Converts every input to "<stem>.dng" in `output_dir`, in order; a file that fails is logged
/// and left out. Answers the outputs made. Errors: "Failed to create output directory: {}",
/// "Invalid input filename: {}".
Result<std::vector<std::string>> convert_multiple_to_dng_impl(
    const std::vector<std::string>& inputs, const std::string& output_dir, SharedLogger& logger);

/// Declares convert_to_dng and convert_multiple_to_dng.
void register_dng_commands(CommandTable& table);

}  // namespace gl::dng
