// Preview generation: the chain of producers (embedded JPEG, the image tool, libvips in this
// process), the cache steps around it and the two generation commands.
#include "commands/previews/previews.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <system_error>
#include <vector>

#include "commands/exiftool/exiftool.h"
#include "commands/previews/vips_jpeg.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/process/process.h"
#include "core/runtime.h"
#include "core/text/text.h"
#include "models/photo_formats.h"

namespace gl::previews {
namespace {

namespace stdfs = std::filesystem;

// Answers a preview request from the cache, or makes the JPEG and puts it there.
// generate_preview_impl turns the photo's details into a cache name and returns a finished file at
// once; on a miss it claims the partial path, lets produce fill it and renames it to the finished
// name. produce tries the embedded JPEG of a raw photo first, then the image tool, then decoding
// in this process, and gathers the failure texts for one answer. Both generation commands run this
// work in blocking tasks; the batch command also sends an event per photo.
constexpr const char* kEmbeddedTags[] = {"-PreviewImage", "-JpgFromRaw", "-ThumbnailImage"};
constexpr int kQuality = 80;
constexpr std::size_t kWriteBuffer = 8192;

constexpr const char* kMissing = "File does not exist: ";
constexpr const char* kNotFound = "File not found: ";
constexpr const char* kFinaliseFailed = "Failed to finalise preview: ";
constexpr const char* kNoEmbedded = "No embedded preview found";
constexpr const char* kExifToolStartFailed = "Failed to run ExifTool: ";
constexpr const char* kWritePreviewFailed = "Failed to write preview: ";
constexpr const char* kToolStartFailed = "Failed to run sips: ";
constexpr const char* kToolEndedText = "Failed to convert image: ";
constexpr const char* kOpenFailed = "Failed to open image: ";
constexpr const char* kCreateFailed = "Failed to create preview: ";
constexpr const char* kEncodeFailed = "Failed to encode preview: ";
constexpr const char* kTaskFailed = "Preview task failed: ";
constexpr const char* kExifToolLabel = "exiftool: ";
constexpr const char* kEmbeddedLabel = "embedded: ";
constexpr const char* kToolLabel = "sips: ";
constexpr const char* kImageLabel = "image: ";
constexpr const char* kSeparator = "; ";

std::string trimmed(std::string_view text) { return std::string(text::trim_bytes(text)); }

// The tool's standard error without the libraries' own warnings ("(process:4242):
// VIPS-WARNING **: 07:11:24.053: …", up to the blank line that ends each): they carry a
// process id and a time, and repeat what the tool's error line already says.
std::string without_library_warnings(const std::string& text) {
  static const std::regex kWarning(R"(^\([^)]*:[0-9]+\): [A-Za-z0-9_-]+-[A-Z]+ \*\*: )");
  std::string kept;
  bool in_warning = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // A warning line switches skipping on and a blank line switches it off; blank lines are
    // dropped as well. From the lines "(process:42): VIPS-WARNING **: 07:11:24.053: x", "more", ""
    // and "bad file" only "bad file" is kept.
    if (std::regex_search(line, kWarning)) {
      in_warning = true;
    } else if (trimmed(line).empty()) {
      in_warning = false;
    } else if (!in_warning) {
      kept += (kept.empty() ? "" : "\n") + line;
    }
  }
  return kept;
}

// Decides by the name alone: "A.CR2" is looked up as "cr2". The dot is cut off and the letters
// lowered because the list is compared exactly.
bool is_raw(const std::string& photo) {
  std::string extension = stdfs::path(photo).extension().string();
  if (extension.empty()) return false;
  extension.erase(0, 1);
  extension = text::ascii_lower(extension);
  const auto raw = models::preview_raw_extensions();
  return std::find(raw.begin(), raw.end(), extension) != raw.end();
}

// Outside programs get absolute paths, so a photo named like an option stays a file name.
stdfs::path made_absolute(const stdfs::path& path) {
  std::error_code error;
  auto made = stdfs::absolute(path, error);
  return error ? path : made;
}

Result<stdfs::path> image_tool(const App& app) {
  const stdfs::path beside = app.resource_dir() / kImageToolName;
  // With no resource folder, beside is just the tool's name, which access would look up in the
  // current folder; the check for empty keeps such a file from being chosen.
  if (!app.resource_dir().empty() && ::access(beside.c_str(), X_OK) == 0) return beside;
  if (auto found = process::find_executable(kImageToolName)) return *found;
  return fail(os_error_text(ENOENT));
}

bool present(const stdfs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The conversion step: the image tool makes the JPEG at the partial path.
Result<void> convert_with_tool(const App& app, const stdfs::path& photo, const stdfs::path& partial,
                               std::uint32_t px) {
  auto tool = image_tool(app);
  if (!tool) return fail(kToolStartFailed + tool.error());
  process::Command command;
  command.program = *tool;
  command.umask = process::kHelperUmask;  // nothing it makes is others' to read
  command.args = {"-Z",
                  std::to_string(px),
                  "-s",
                  "format",
                  "jpeg",
                  "-s",
                  "formatOptions",
                  std::to_string(kQuality),
                  made_absolute(photo).string(),
                  "--out",
                  made_absolute(partial).string()};
  auto run = process::run(command);
  if (!run) return fail(kToolStartFailed + run.error());
  // A clean exit is not enough: without a file at partial the later rename would have nothing to
  // move.
  if (run->success() && present(partial)) return ok();
  std::string err = trimmed(without_library_warnings(run->stderr_text));
  if (err.empty()) err = trimmed(run->stdout_text);
  // A tool that stops without a word (killed for its memory, say) still says how it ended.
  if (err.empty()) err = kToolEndedText + photo.string();
  return fail(std::move(err));
}

// The decoder step in this process.
Result<void> convert_in_process(const stdfs::path& photo, const stdfs::path& partial,
                                std::uint32_t px) {
  auto opened = fs::open_regular(photo);
  if (!opened) return fail(kOpenFailed + opened.error());
  // The whole JPEG is made in memory before partial is opened, so a photo that cannot be decoded
  // leaves no output of this step behind.
  auto jpeg = shrink_to_jpeg(opened->get(), px, kQuality);
  opened->reset();
  if (!jpeg) return jpeg.failure();
  // O_TRUNC drops what an earlier producer may have left at this path; longer old contents would
  // otherwise remain after the new end.
  fs::UniqueFd out(::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out) return fail(kCreateFailed + last_os_error_text());
  const std::string& bytes = *jpeg;
  for (std::size_t done = 0; done < bytes.size();) {
    // write may take fewer bytes than asked, so done moves by its answer. A JPEG of 20,000 bytes
    // written without such cuts goes out as 8192, 8192 and 3616.
    const std::size_t chunk = std::min(kWriteBuffer, bytes.size() - done);
    const ssize_t put = ::write(out.get(), bytes.data() + done, chunk);
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail(kEncodeFailed + last_os_error_text());
    }
    done += static_cast<std::size_t>(put);
  }
  // Some file systems report a failed write only at close, so the preview counts as made only
  // after this succeeds.
  if (const int error = out.close(); error != 0) return fail(kEncodeFailed + os_error_text(error));
  return ok();
}

// The producers in their order; the first that succeeds leaves the JPEG at `partial`.
Result<void> produce(const App& app, const std::string& photo, const stdfs::path& partial,
                     std::uint32_t px) {
  // Failures are gathered rather than returned at once, since a later producer may still succeed;
  // the texts are used only when none does.
  std::vector<std::string> failures;
  if (is_raw(photo)) {
    auto exiftool = exiftool::find(exiftool::places_of(app));
    if (!exiftool) {
      failures.push_back(kExifToolLabel + exiftool.error());
    } else if (auto embedded = extract_embedded(*exiftool, made_absolute(photo), partial);
               embedded) {
      // Scaling is a best effort: the embedded JPEG is taken as the preview even when the tool is
      // missing or its run fails.
      downscale_in_place(app, partial, px);
      return ok();
    } else {
      failures.push_back(kEmbeddedLabel + embedded.error());
    }
  }
  auto converted = convert_with_tool(app, photo, partial, px);
  if (converted) return ok();
  failures.push_back(kToolLabel + converted.error());
  auto decoded = convert_in_process(photo, partial, px);
  if (decoded) return ok();
  // The tool decodes with the same library: its text already says what this one would.
  if (converted.error().find(decoded.error()) == std::string::npos) {
    failures.push_back(kImageLabel + decoded.error());
  }

  std::error_code ignored;
  stdfs::remove(partial, ignored);
  std::string text;
  // For a raw photo this gives a text such as "embedded: …; sips: …; image: …", in the order the
  // producers were tried.
  for (const auto& failure : failures) text += (text.empty() ? "" : kSeparator) + failure;
  return fail(std::move(text));
}

// "image: Failed to open image: …" with the photo's path, which the reason may hold already.
std::string unopened_text(const std::string& photo, const std::string& reason) {
  // For "/p/a" and the reason "Is a directory" this gives "/p/a: Is a directory"; a reason that
  // already names the photo is left alone.
  const std::string named =
      reason.find(photo) == std::string::npos ? photo + ": " + reason : reason;
  // The brackets matter: the two constants are plain pointers, which cannot be added, so the
  // string has to be joined to one of them first.
  return kImageLabel + (kOpenFailed + named);
}

std::string path_text(const stdfs::path& path) { return text::to_utf8_lossy(path.string()); }

Result<std::string> preview_text(const App& app, const std::string& photo, std::uint32_t px) {
  auto made = generate_preview_impl(app, photo, px);
  if (!made) return made.failure();
  return path_text(*made);
}

}  // namespace

Result<void> extract_embedded(const stdfs::path& exiftool, const stdfs::path& photo,
                              const stdfs::path& partial) {
  std::string failure = kNoEmbedded;
  // The first tag that yields bytes wins. Otherwise the answer is the last non-empty error text,
  // or kNoEmbedded when no run printed one.
  for (const char* tag : kEmbeddedTags) {
    process::Command command;
    command.program = exiftool;
    // ExifTool runs in its own folder, so a relative photo path would be looked up there; produce
    // passes an absolute one.
    if (exiftool.has_parent_path()) command.working_directory = exiftool.parent_path();
    command.args = {"-b", tag, photo.string()};
    command.umask = process::kHelperUmask;
    auto run = process::run(command);
    if (!run) return fail(kExifToolStartFailed + run.error());
    if (run->success() && !run->stdout_text.empty()) {
      if (auto written = fs::write_file(partial, run->stdout_text); !written) {
        return fail(kWritePreviewFailed + written.error());
      }
      return ok();
    }
    if (std::string err = trimmed(run->stderr_text); !err.empty()) failure = std::move(err);
  }
  return fail(failure);
}

void downscale_in_place(const App& app, const stdfs::path& file, std::uint32_t target_px) {
  auto tool = image_tool(app);
  if (!tool) return;
  process::Command command;
  command.program = *tool;
  command.args = {"-Z", std::to_string(target_px), made_absolute(file).string()};
  command.umask = process::kHelperUmask;
  (void)process::run(command);
}

Result<stdfs::path> generate_preview_impl(const App& app, const std::string& photo,
                                          std::uint32_t target_px) {
  if (!present(photo)) return fail(kMissing + photo);
  struct stat info;
  if (::stat(photo.c_str(), &info) != 0) return fail(kNotFound + last_os_error_text());
  // A folder, FIFO or device is told by its kind alone, before the cache is looked at.
  if (S_ISDIR(info.st_mode)) return fail(unopened_text(photo, os_error_text(EISDIR)));
  if (!S_ISREG(info.st_mode)) return fail(unopened_text(photo, fs::not_regular_text(photo)));
  auto folder = cache_dir(app);
  if (!folder) return folder.failure();
  // A time before 1970 becomes 0; cast directly, -1 would turn into 18,446,744,073,709,551,615.
  const std::uint64_t seconds =
      info.st_mtim.tv_sec > 0 ? static_cast<std::uint64_t>(info.st_mtim.tv_sec) : 0;
  // Size and time are part of the key, so an edited photo gets a new name. The preview of its
  // earlier state no longer matches and stays in the folder until the cache is pruned or cleared.
  const std::uint64_t key =
      cache_key(photo, static_cast<std::uint64_t>(info.st_size), seconds, target_px);
  const stdfs::path finished = *folder / finished_name(key, target_px);
  const stdfs::path partial = *folder / partial_name(key, target_px);
  if (present(finished)) {
    // Without this stamp the prune would remove a preview in daily use once 30 days had passed
    // since it was made.
    renew(finished);
    return finished;
  }
  // Only a miss reads the photo. One that cannot be opened as a file (a FIFO would hold
  // every producer, and this thread, forever; a device would never end) fails as the
  // decoder's step, naming the photo.
  if (auto regular = fs::open_regular(photo); !regular) {
    return fail(unopened_text(photo, regular.error()));
  }
  // One generation per key at a time: a second request waits here and then finds the file.
  Generations::Claim claim(Generations::instance(), partial.string());
  if (present(finished)) {
    renew(finished);
    return finished;
  }
  std::error_code ignored;
  // The claim is held here, so a file found at this path is not being written by another request
  // in this process and can go.
  stdfs::remove(partial, ignored);
  if (auto produced = produce(app, photo, partial, target_px); !produced) return produced.failure();
  // Both names lie in one folder, so the rename puts the whole file in place at once: other
  // readers find no preview or a complete one. The claim is still held, so a waiting request sees
  // the finished file when its turn comes.
  if (::rename(partial.c_str(), finished.c_str()) != 0) {
    return fail(kFinaliseFailed + last_os_error_text());
  }
  return finished;
}

void register_previews_commands(CommandTable& table) {
  table.add("get_preview_cache_info", Mode::kSync, kNone, std::make_tuple(),
            [](App& app) { return get_preview_cache_info(app); });
  table.add("clear_preview_cache", Mode::kSync, kNone, std::make_tuple(),
            [](App& app) { return clear_preview_cache(app); });
  table.add("get_preview", Mode::kAsync, kNone,
            std::make_tuple(path_arg("path"), arg<std::uint32_t>("targetPx")),
            [](App& app, std::string path, std::uint32_t px) -> Result<std::string> {
              auto task = app.runtime().spawn_blocking(
                  [&app, path, px] { return preview_text(app, path, px); });
              // Preview failures come back as a Result; the catch turns an exception into an error
              // text, so that it does not leave the command.
              try {
                return app.runtime().block_in_place([&] { return task.get(); });
              } catch (const std::exception& e) {
                return fail(std::string(kTaskFailed) + e.what());
              }
            });
  table.add(
      "generate_previews", Mode::kAsync, kNone,
      std::make_tuple(path_arg<std::vector<std::string>>("paths"), arg<std::uint32_t>("targetPx"),
                      arg<std::string>("session")),
      [](App& app, std::vector<std::string> paths, std::uint32_t px,
         std::string session) -> Result<std::map<std::string, std::string>> {
        // Taken before paths is moved into the task, after which the vector here can no longer be
        // relied on.
        const std::size_t n = paths.size();
        log(app, "Generating " + std::to_string(n) + " previews at " + std::to_string(px) +
                     "px (session " + session + ")");
        auto task = app.runtime().spawn_blocking([&app, paths = std::move(paths), px, session, n] {
          const auto start = std::chrono::steady_clock::now();
          std::map<std::string, std::string> made;
          // Photos are done one after another, so the position sent with the events rises from 1
          // to n.
          for (std::size_t i = 0; i < n; ++i) {
            const std::string& photo = paths[i];
            auto preview = preview_text(app, photo, px);
            events::PreviewReady event{session, photo, std::nullopt, std::nullopt, i + 1, n};
            if (preview) {
              // A path listed twice gives one entry but two events: a, a, b ends as "2/3" in the
              // log although nothing failed.
              made.insert_or_assign(photo, *preview);
              event.preview_path = *preview;
            } else {
              // A failed photo is logged and reported in its event but left out of the map; the
              // batch goes on with the next.
              log(app, "Preview failed for " + photo + ": " + preview.error());
              event.error = preview.error();
            }
            app.emit(events::kPreviewReady, event);
          }
          const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
          log(app, "Generated " + std::to_string(made.size()) + "/" + std::to_string(n) +
                       " previews in " + std::to_string(ms) + " ms");
          return made;
        });
        try {
          return app.runtime().block_in_place([&] { return task.get(); });
        } catch (const std::exception& e) {
          return fail(std::string(kTaskFailed) + e.what());
        }
      });
}

}  // namespace gl::previews
