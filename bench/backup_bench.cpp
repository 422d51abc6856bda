// Exporting a library of 1,000 presets to a backup archive against `zip -r` of the same preset
// files, and importing that backup into an empty library against `unzip -t` of zip's archive
// and against unzip writing those files out. All run in one process on the same files; the
// ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "bench_fixture.h"
#include "commands/backup/backup.h"
#include "core/process/process.h"
#include "ratio_reporter.h"

namespace {

namespace stdfs = std::filesystem;
using namespace gl;
using bench::die;
using bench::path_arg;

constexpr int kPresets = 1000;  // a third of each kind, rounded

stdfs::path g_root;

void fill_library(const stdfs::path& folder) {
  for (int i = 0; i < kPresets; ++i) {
    switch (i % 3) {
      case 0:
        bench::write_preset(folder, "camera", bench::sample_camera(i));
        break;
      case 1:
        bench::write_preset(folder, "film", bench::sample_film(i));
        break;
      default:
        bench::write_preset(folder, "lens", bench::sample_lens(i));
    }
  }
}

// One library folder with the backup commands over it, called as the window calls them.
struct Library : bench::Backend {
  explicit Library(const stdfs::path& app_dir) : Backend(app_dir) {
    backup::register_backup_commands(table);
  }
};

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

// unzip writing the same 1,000 files out, without the import's checks, its locks, its
// placement of new files that never replaces one, and its flush to the disk.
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
  bench::BenchHome home;
  g_root = home.root();
  stdfs::create_directories(g_root / "source" / "GrainLedger" / "presets");
  fill_library(g_root / "source" / "GrainLedger" / "presets");
  // The archives the import and unzip -t read, whichever benchmarks the filter picks.
  {
    Library library(g_root / "source" / "GrainLedger");
    if (!library.call("export_backup", export_args(g_root / "import.zip"))) die("export failed");
  }
  zip_library(g_root / "reference.zip");

  return bench::run_benchmarks(
      argc, argv,
      {
          {"export/zip -r", "BM_ExportBackup", "BM_ZipRecursive", "<= 2"},
          {"import/unzip -t", "BM_ImportBackup", "BM_UnzipTest", "<= 2"},
          {"import/unzip extracting", "BM_ImportBackup", "BM_UnzipExtract", "<= 1.5"},
      });
}
