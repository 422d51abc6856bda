// Exporting a library of 1,000 presets to a backup archive against `zip -r` of the same preset
// files, and importing that backup into an empty library against `unzip -t` of zip's archive
// (and, for context, unzip writing those files out). All run in one process on the same files;
// the ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/app.h"
#include "commands/backup/backup.h"
#include "commands/command_table.h"
#include "core/fs.h"
#include "core/json.h"
#include "core/process.h"
#include "core/runtime.h"
#include "platform/debug_logger.h"
#include "ratio_reporter.h"
#include "storage/preset_text.h"
#include "storage/slug.h"
#include "storage/storage.h"

namespace {

namespace stdfs = std::filesystem;
using namespace gl;

constexpr int kPresets = 1000;  // a third of each kind, rounded

stdfs::path g_root;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "backup bench: %s\n", what.c_str());
  std::exit(1);
}

template <class Preset>
void put(const stdfs::path& folder, const char* kind, const Preset& preset) {
  const std::string name = std::string(kind) + "_" + storage::preset_slug(preset.name) + ".txt";
  if (!fs::write_file(folder / name, storage::preset_file_text(preset))) die("cannot write");
}

void fill_library(const stdfs::path& folder) {
  for (int i = 0; i < kPresets; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 3) {
      case 0: {
        auto camera =
            models::CameraPreset::create("Hasselblad", "500C/M " + n, "SN" + n, "medium_format");
        camera.supported_frame_sizes = std::vector<std::string>{"6x6", "6x4.5"};
        put(folder, "camera", camera);
        break;
      }
      case 1: {
        auto film = models::FilmPreset::create("Kodak", "Portra " + n, "C-41", "400", "35mm");
        film.icon = "films/35mm.svg";
        put(folder, "film", film);
        break;
      }
      default:
        put(folder, "lens",
            models::LensPreset::create("Planar " + n, "Zeiss", "T*", "50", "85", "1.4", "2",
                                       "SN" + n, "lenses/lens-prime.svg"));
    }
  }
}

// One library folder with the backup commands over it, called as the window calls them.
struct Library {
  SharedStorage storage;
  SharedLogger logger{std::move(debug::DebugLogger::create()).value()};
  Runtime runtime;
  App app{storage, logger, runtime, nullptr};
  CommandTable table;

  explicit Library(const stdfs::path& app_dir) : storage(storage::Storage(app_dir)) {
    backup::register_backup_commands(table);
  }

  Answer call(const std::string& name, const std::string& args_text) {
    std::optional<Answer> answer;
    table.dispatch(app, name, *json::parse(args_text),
                   [&](Answer a) { answer.emplace(std::move(a)); });
    if (!answer) die(name + " gave no answer");
    return std::move(*answer);
  }
};

std::string path_arg(const stdfs::path& path) {
  return json::write_compact(json::Value(path.string()));
}

process::Output run_tool(const std::string& program, std::vector<std::string> args,
                         const stdfs::path& cwd) {
  auto found = process::find_executable(program);
  if (!found) die(program + " not found");
  auto output = process::run({*found, std::move(args), cwd, {}, std::nullopt});
  if (!output || !output->success()) die(program + " failed");
  return std::move(output).value();
}

std::string export_args(const stdfs::path& target) {
  return R"({"path":)" + path_arg(target) +
         R"(,"options":{"kind":"full","include_cameras":true,"include_films":true,)"
         R"("include_lenses":true,"include_config":true}})";
}

void zip_library(const stdfs::path& target) {
  stdfs::remove(target);  // zip -r would otherwise update the earlier archive
  run_tool("zip", {"-r", "-q", target.string(), "presets"}, g_root / "source" / "GrainLedger");
}

void BM_ExportBackup(benchmark::State& state) {
  Library library(g_root / "source" / "GrainLedger");
  const std::string args = export_args(g_root / "export.zip");
  for (auto _ : state) {
    Answer answer = library.call("export_backup", args);
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      break;
    }
  }
}

void BM_ZipRecursive(benchmark::State& state) {
  for (auto _ : state) zip_library(g_root / "reference.zip");
}

void BM_ImportBackup(benchmark::State& state) {
  const stdfs::path archive = g_root / "import.zip";
  const stdfs::path app_dir = g_root / "target" / "GrainLedger";
  const std::string args = R"({"path":)" + path_arg(archive) + "}";
  for (auto _ : state) {
    state.PauseTiming();
    stdfs::remove_all(app_dir);
    stdfs::create_directories(app_dir / "presets");
    auto library = std::make_unique<Library>(app_dir);
    state.ResumeTiming();
    Answer answer = library->call("import_backup", args);
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      break;
    }
    state.PauseTiming();
    library.reset();
    state.ResumeTiming();
  }
}

void BM_UnzipTest(benchmark::State& state) {
  const stdfs::path archive = g_root / "reference.zip";
  for (auto _ : state) run_tool("unzip", {"-t", "-qq", archive.string()}, g_root);
}

// Context for the import, not its goal: unzip writing the same 1,000 files out, without the
// import's reading, checking and flush to the disk.
void BM_UnzipExtract(benchmark::State& state) {
  const stdfs::path archive = g_root / "reference.zip";
  const stdfs::path folder = g_root / "extracted";
  for (auto _ : state) {
    state.PauseTiming();
    stdfs::remove_all(folder);
    stdfs::create_directories(folder);
    state.ResumeTiming();
    run_tool("unzip", {"-qq", "-o", archive.string(), "-d", folder.string()}, g_root);
  }
}

BENCHMARK(BM_ExportBackup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipRecursive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBackup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipExtract)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/gl-backup-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  g_root = pattern;
  stdfs::create_directories(g_root / "source" / "GrainLedger" / "presets");
  fill_library(g_root / "source" / "GrainLedger" / "presets");
  // The archives the import and unzip -t read, whichever benchmarks the filter picks.
  {
    Library library(g_root / "source" / "GrainLedger");
    if (!library.call("export_backup", export_args(g_root / "import.zip"))) die("export failed");
  }
  zip_library(g_root / "reference.zip");

  benchmark::Initialize(&argc, argv);
  gl::bench::RatioReporter reporter({
      {"export/zip -r", "BM_ExportBackup", "BM_ZipRecursive", "<= 2"},
      {"import/unzip -t", "BM_ImportBackup", "BM_UnzipTest", "<= 2"},
      {"import/unzip extracting", "BM_ImportBackup", "BM_UnzipExtract", "none, context"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  stdfs::remove_all(g_root, ignored);
  return 0;
}
