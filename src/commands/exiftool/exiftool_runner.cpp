// The one ExifTool runner: argument lists, the working directory, exit codes and the
// "Warning:" lines of standard error; the version read sits on top of it.
#include <string.h>

#include <string_view>

#include "commands/exiftool/exiftool.h"
#include "core/process/process.h"
#include "core/text/text.h"

namespace gl::exiftool {
namespace {

constexpr const char* kVersionArg = "-ver";
constexpr const char* kVersionStartFailed = "Failed to execute ExifTool: ";
constexpr const char* kVersionCheckFailed = "ExifTool version check failed";
// The space after the colon is part of the match, and letter case counts.
constexpr std::string_view kWarningPrefix = "Warning: ";
constexpr const char* kEndedBySignal = "ExifTool was ended by signal ";

// Cuts the text at each '\n' and returns the rest of the lines that start with the prefix, in
// order and with repeats. With "Warning: " as prefix, "Warning: a\r\nError: b" gives {"a"}; empty
// text gives an empty list.
std::vector<std::string> lines_with_prefix(const std::string& text, std::string_view prefix) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line break still counts: start then becomes size + 1, which ends the
    // loop.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, prefix.size()) == prefix) out.emplace_back(line.substr(prefix.size()));
    start = end + 1;
  }
  return out;
}

// Returns a copy because the view may point into a temporary, as it does in exiftool_version.
std::string trimmed(std::string_view text) { return std::string(text::trim_bytes(text)); }

}  // namespace

std::string RunOutput::stdout_text() const { return text::to_utf8_lossy(stdout_bytes); }
std::string RunOutput::stderr_text() const { return text::to_utf8_lossy(stderr_bytes); }
std::vector<std::string> RunOutput::warnings() const {
  return lines_with_prefix(stderr_text(), kWarningPrefix);
}

std::string failure_text(const RunOutput& output) {
  std::string text = output.stderr_text();
  // A plain non-zero exit with nothing on standard error therefore gives an empty string.
  if (!output.signal) return text;
  if (!text.empty() && text.back() != '\n') text += '\n';
  // sigdescr_np, unlike strsignal, shares no buffer between threads.
  const char* description = ::sigdescr_np(*output.signal);
  // The description is null for a number the C library does not know, and appending a null pointer
  // to a string is undefined.
  return text + kEndedBySignal + std::to_string(*output.signal) + " (" +
         (description ? description : "unknown signal") + ")";
}

std::string path_text(const std::filesystem::path& path) {
  return text::to_utf8_lossy(path.native());
}

Result<RunOutput> run(const std::filesystem::path& program, const std::vector<std::string>& args,
                      Folder folder, process::ChildDescriptors descriptors) {
  process::Command command;
  command.program = program;
  command.args = args;
  // A bare name such as "exiftool" has no parent path, so the child then stays in the caller's
  // folder even with kProgram.
  if (folder == Folder::kProgram && program.has_parent_path()) {
    command.working_directory = program.parent_path();
  }
  command.stdin_data = std::string();
  command.descriptors = descriptors;
  // Whatever ExifTool makes for itself is no one else's to read.
  command.umask = process::kHelperUmask;
  auto output = process::run(command);
  if (!output) return output.failure();
  RunOutput out;
  out.exit_code = output->exit_code;
  out.signal = output->signal;
  out.stdout_bytes = std::move(output->stdout_text);
  out.stderr_bytes = std::move(output->stderr_text);
  return out;
}

Result<RunOutput> Tool::run(const std::vector<std::string>& args,
                            process::ChildDescriptors descriptors) const {
  // Leading arguments go first because "-config" works only at the head of the list.
  std::vector<std::string> all = leading;
  all.insert(all.end(), args.begin(), args.end());
  // The qualified name is needed: inside Tool, a plain run would find this member instead of the
  // free function.
  return exiftool::run(program, all, Folder::kProgram, descriptors);
}

Result<std::string> exiftool_version(const std::filesystem::path& program) {
  auto output = run(program, {kVersionArg}, Folder::kInherit);
  if (!output) return fail(kVersionStartFailed + output.error());
  // An end by signal lands here too, since ok() needs an exit status of 0.
  if (!output->ok()) return fail(kVersionCheckFailed);
  // "12.57\n" becomes "12.57"; status 0 with no output gives an empty string, not an error.
  return trimmed(output->stdout_text());
}

}  // namespace gl::exiftool
