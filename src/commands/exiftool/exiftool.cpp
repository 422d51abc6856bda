// The ExifTool locator (packaged copy, PATH, earlier install, bootstrap), the namespace
// configuration of the XMP-grainledger group, the recursive copy and the three commands.
#include "commands/exiftool/exiftool.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <system_error>

#include "commands/exiftool/bootstrap.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/process/process.h"
#include "core/runtime.h"
#include "core/text/text.h"

namespace gl::exiftool {
namespace {

// Decides which ExifTool program the app runs and with which leading arguments. The lookup takes
// the first hit and falls through to a bootstrap, which may download and install a release into
// the folder that the path helpers here define. Separately, a tool is paired with configuration
// arguments when its call names the app's own tag group, and the configuration file is brought up
// to date on the way. The recursive copy serves the installer, which uses it to put the library
// beside the script. The registered commands all go through the same lookup.
constexpr const char* kNoResourceDir = "no resource dir";
constexpr const char* kNoAppDataDir = "no app data dir";
constexpr const char* kNotFound = "ExifTool not found: ";
constexpr const char* kConfigWriteFailed = "Failed to write the ExifTool configuration: ";
// Serves both as the name searched for on PATH and as the installed script's file name; the latter
// must equal the name under which the bootstrap puts the script into its tree.
constexpr const char* kProgramName = "exiftool";
constexpr const char* kPackagedName = "exiftool-macos";
constexpr const char* kBinFolder = "bin";
constexpr const char* kConfigFile = "grainledger_exiftool.config";
constexpr const char* kConfigOption = "-config";
constexpr const char* kNamespaceGroup = "xmp-grainledger:";  // lower case

// Declares the XMP-grainledger group and its text tags: the film's five, and the stock keyword
// a write put among the photo's keywords (empty for none).
constexpr std::string_view kNamespaceConfig =
    R"(# GrainLedger: the XMP-grainledger namespace for the film tags it writes.
%Image::ExifTool::UserDefined = (
    'Image::ExifTool::XMP::Main' => {
        grainledger => {
            SubDirectory => {
                TagTable => 'Image::ExifTool::UserDefined::grainledger',
            },
        },
    },
);

%Image::ExifTool::UserDefined::grainledger = (
    GROUPS => { 0 => 'XMP', 1 => 'XMP-grainledger', 2 => 'Image' },
    NAMESPACE => { 'grainledger' => 'http://ns.grainledger.app/1.0/' },
    WRITABLE => 'string',
    StockType => { },
    FilmManufacturer => { },
    FilmName => { },
    FilmFormat => { },
    ISO => { },
    StockKeyword => { },
);

1;  # end
)";

}  // namespace

Places places_of(const App& app) { return Places{app.resource_dir(), app.bundle_data_dir()}; }

std::filesystem::path packaged_copy(const Places& places) {
  return places.resource_dir / kBinFolder / kPackagedName;
}
// The parent of this folder matters too: the bootstrap creates its working trees there, so that a
// rename can put one in this folder's place.
std::filesystem::path install_dir(const Places& places) {
  return places.bundle_data_dir / kBinFolder;
}
std::filesystem::path installed_script(const Places& places) {
  return install_dir(places) / kProgramName;
}

// An empty resource folder fails at once, even if PATH holds a usable ExifTool. Neither a packaged
// copy nor one on PATH is run with "-ver" here; only the bootstrap makes that check.
Result<std::filesystem::path> find(const Places& places) {
  if (places.resource_dir.empty()) return fail(kNoResourceDir);
  const auto packaged = packaged_copy(places);
  struct stat info;
  if (::stat(packaged.c_str(), &info) == 0) {
    ::chmod(packaged.c_str(), 0755);  // a failure leaves it as it is; it is answered anyway
    return packaged;
  }
  if (auto found = process::find_executable(kProgramName)) return *found;
  return bootstrap(places);
}

std::string not_found_text(const std::string& reason) { return kNotFound + reason; }

// Kept outside the "bin" folder, so an install that swaps that folder whole leaves the
// configuration alone.
std::filesystem::path namespace_config_path(const Places& places) {
  return places.bundle_data_dir / kConfigFile;
}

Result<std::vector<std::string>> namespace_config_args(const Places& places) {
  if (places.bundle_data_dir.empty()) return fail(kNoAppDataDir);
  const auto path = namespace_config_path(places);
  auto current = fs::read_file(path);
  // Compared byte for byte, so a missing, unreadable, edited or outdated file is written anew,
  // while a matching one costs only a read.
  if (!current || *current != kNamespaceConfig) {
    if (auto made = fs::create_dir_all(places.bundle_data_dir); !made) {
      return fail(kConfigWriteFailed + made.error());
    }
    if (auto written = fs::replace_file(path, kNamespaceConfig); !written) {
      return fail(kConfigWriteFailed + written.error());
    }
  }
  // ExifTool accepts "-config" only ahead of its other arguments, so this pair must stay together
  // and come first on the command line.
  return std::vector<std::string>{kConfigOption, path.string()};
}

Result<Tool> with_namespace(const std::filesystem::path& program, const Places& places) {
  auto config = namespace_config_args(places);
  if (!config) return config.failure();
  return Tool{program, std::move(config).value()};
}

// Lowers each argument and looks for the group anywhere in it, since tag names are
// case-insensitive: "-XMP-GrainLedger:ISO=400" becomes "-xmp-grainledger:iso=400" and matches. A
// tag given without the group, such as "-FilmName", does not.
bool names_namespace(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return text::ascii_lower(arg).find(kNamespaceGroup) != std::string::npos;
  });
}

// Calls that do not name the group get no extra arguments, and so need neither an app data folder
// nor a writable configuration file.
Result<Tool> tool_for(const std::filesystem::path& program, const Places& places,
                      const std::vector<std::string>& args) {
  if (!names_namespace(args)) return Tool{program, {}};
  return with_namespace(program, places);
}

// Merges into an existing destination: files of the same name are overwritten, others stay. The
// first error stops the copy and leaves what was already copied; the installer copies into a
// temporary tree that is removed with its contents.
Result<void> copy_dir_recursive(const std::filesystem::path& source,
                                const std::filesystem::path& destination) {
  if (auto made = fs::create_dir_all(destination); !made) return made;
  std::error_code error;
  std::filesystem::directory_iterator it(source, error);
  if (error) return fail(os_error_text(error.value()));
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return fail(os_error_text(error.value()));
    // The entry's own status, not that of a link's target: a link to a folder is neither a
    // directory nor a regular file here, so it is skipped.
    const auto status = it->symlink_status(error);
    if (error) return fail(os_error_text(error.value()));
    const auto target = destination / it->path().filename();
    if (std::filesystem::is_directory(status)) {
      if (auto copied = copy_dir_recursive(it->path(), target); !copied) return copied;
    } else if (std::filesystem::is_regular_file(status)) {
      std::filesystem::copy_file(it->path(), target,
                                 std::filesystem::copy_options::overwrite_existing, error);
      if (error) return fail(os_error_text(error.value()));
      std::filesystem::permissions(target, status.permissions(), error);
      if (error) return fail(os_error_text(error.value()));
    }
    // Links and special files are left out: the copy never reaches beyond the source.
  }
  // A failed increment makes the iterator equal to the end, which ends the loop just as a finished
  // folder does; only the error code tells a partial listing from a complete one.
  if (error) return fail(os_error_text(error.value()));
  return ok();
}

// Each of the three may install ExifTool (two downloads, minutes on a slow line), so none runs
// on the main queue: a bootstrap never holds up the window or the synchronous commands queued
// behind it, and its wait holds no runtime worker.
void register_exiftool_commands(CommandTable& table) {
  // Shared by the two commands below, so "check_exiftool" can also end in an installation.
  const auto found_path = [](App& app) -> Result<std::string> {
    auto path = app.runtime().block_in_place([&] { return find(places_of(app)); });
    if (!path) return path.failure();
    return path_text(*path);
  };
  table.add("ensure_exiftool", Mode::kAsync, kNone, std::make_tuple(), found_path);
  table.add("check_exiftool", Mode::kAsync, kNone, std::make_tuple(), found_path);
  table.add("get_exiftool_version", Mode::kAsync, kNone, std::make_tuple(),
            [](App& app) -> Result<std::string> {
              // Lookup and version query share one blocking section, and a failed lookup returns
              // its own error before any version is asked for.
              return app.runtime().block_in_place([&]() -> Result<std::string> {
                auto path = find(places_of(app));
                if (!path) return path.failure();
                return exiftool_version(*path);
              });
            });
}

}  // namespace gl::exiftool
