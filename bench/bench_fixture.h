// Set-up the benchmarks share: a temporary HOME with its XDG folders for the whole run, the
// back end's shared objects over it, preset library files, photos of noise, and child runs
// without a shell. Setting up is never what a benchmark measures.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "commands/app.h"
#include "commands/command_table.h"
#include "core/files/fs.h"
#include "core/json/json.h"
#include "core/runtime.h"
#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"
#include "platform/debug_logger.h"
#include "storage/preset_text.h"
#include "storage/slug.h"
#include "storage/storage.h"
#include "support/temp_home.h"

namespace gl::bench {

namespace stdfs = std::filesystem;

/// Ends a benchmark whose set-up failed.
[[noreturn]] inline void die(const std::string& what) {
  std::fprintf(stderr, "benchmark set-up: %s\n", what.c_str());
  std::exit(1);
}

/// The temporary HOME and XDG folders of the tests (`TempHome`), for one benchmark run.
using BenchHome = gl::testing::TempHome;

/// The back end's shared objects over the program's data folder (or `app_dir`), with a command
/// table; calls wait for their answer as the window's do.
struct Backend {
  explicit Backend(const stdfs::path& app_dir) : storage(storage::Storage(app_dir)) {}

  static debug::DebugLogger open_logger() {
    auto logger = debug::DebugLogger::create();
    if (!logger) die("logger: " + logger.error());
    return std::move(logger).value();
  }

  /// Dispatches `name` and waits for its one answer.
  Answer call(const std::string& name, const std::string& args_text) {
    auto args = json::parse(args_text);
    if (!args) die("bad arguments for " + name + ": " + args.error());
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    if (!table.dispatch(app, name, std::move(args).value(),
                        [promise](Answer answer) { promise->set_value(std::move(answer)); })) {
      die(name + " is not a command");
    }
    if (future.wait_for(std::chrono::seconds(600)) != std::future_status::ready) {
      die(name + " gave no answer");
    }
    return future.get();
  }

  SharedStorage storage;
  SharedLogger logger{open_logger()};
  CommandTable table;
  App app{storage, logger, runtime, EventSink()};
  // The runtime goes first on destruction: its tasks use everything above.
  Runtime runtime;
};

/// A JSON text of `path`, for command arguments.
inline std::string path_arg(const stdfs::path& path) {
  return json::write_compact(json::Value(path.string()));
}

// ---- preset libraries ------------------------------------------------------------------------

/// Writes `preset` into `folder` as the store names and writes it, without a sync per file.
template <class Preset>
void write_preset(const stdfs::path& folder, const char* kind, const Preset& preset) {
  const std::string name = std::string(kind) + "_" + storage::preset_slug(preset.name) + ".txt";
  if (!fs::write_file(folder / name, storage::preset_file_text(preset))) {
    die("cannot write " + (folder / name).string());
  }
}

/// The `n`th preset of a made-up library, of each kind.
inline models::FilmPreset sample_film(int n) {
  auto film =
      models::FilmPreset::create("Kodak", "Portra " + std::to_string(n), "C-41", "400", "35mm");
  film.icon = "films/35mm.svg";
  return film;
}
inline models::LensPreset sample_lens(int n) {
  return models::LensPreset::create("Planar " + std::to_string(n), "Zeiss", "T*", "50", "85", "1.4",
                                    "2", "SN" + std::to_string(n), "lenses/lens-prime.svg");
}
inline models::CameraPreset sample_camera(int n) {
  auto camera = models::CameraPreset::create("Hasselblad", "500C/M " + std::to_string(n),
                                             "SN" + std::to_string(n), "medium_format");
  camera.supported_frame_sizes = std::vector<std::string>{"6x6", "6x4.5"};
  return camera;
}

// ---- photos ------------------------------------------------------------------------------------

enum class PhotoFormat { kJpeg, kTiff16 };

/// Three bands of noise around mid-grey, detail everywhere like a scan's grain: a JPEG at
/// quality 90 or a 16-bit RGB TIFF.
inline void write_noise_photo(const stdfs::path& path, int width, int height, PhotoFormat format) {
  auto check = [](int status, const char* what) {
    if (status != 0) die(std::string(what) + ": " + vips_error_buffer());
  };
  VipsImage* bands[3];
  for (auto& band : bands) {
    check(vips_gaussnoise(&band, width, height, "mean", 128.0, "sigma", 40.0, nullptr), "noise");
  }
  VipsImage *joined = nullptr, *typed = nullptr, *tagged = nullptr;
  check(vips_bandjoin(bands, &joined, 3, nullptr), "join");
  if (format == PhotoFormat::kTiff16) {
    VipsImage* scaled = nullptr;
    check(vips_linear1(joined, &scaled, 256.0, 0.0, nullptr), "scale");
    check(vips_cast(scaled, &typed, VIPS_FORMAT_USHORT, nullptr), "cast");
    g_object_unref(scaled);
    check(vips_copy(typed, &tagged, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr), "tag");
    check(vips_tiffsave(tagged, path.c_str(), nullptr), "tiff");
  } else {
    check(vips_cast(joined, &typed, VIPS_FORMAT_UCHAR, nullptr), "cast");
    check(vips_copy(typed, &tagged, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr), "tag");
    check(vips_jpegsave(tagged, path.c_str(), "Q", 90, nullptr), "jpeg");
  }
  for (auto* image : {bands[0], bands[1], bands[2], joined, typed, tagged}) g_object_unref(image);
}

// ---- child runs --------------------------------------------------------------------------------

struct ChildRun {
  bool ok = false;    // exited with status 0
  long peak_kib = 0;  // the child's largest resident size
};

/// Runs a program (looked up on PATH unless its name holds a slash) to its end in `folder` (the
/// current one when empty), its standard streams on /dev/null, without a shell.
inline ChildRun run_child(const std::vector<std::string>& argv, const stdfs::path& folder = {}) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) {
      ::_exit(126);
    }
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return {};
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss};
}

}  // namespace gl::bench
