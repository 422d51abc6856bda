// Loading a library of 1,000 presets of each kind, against reading the same files' bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/fs.h"
#include "ratio_reporter.h"
#include "storage/preset_io.h"
#include "storage/preset_text.h"
#include "storage/slug.h"
#include "storage/storage.h"

namespace {

namespace stdfs = std::filesystem;
using gl::storage::Storage;

constexpr int kPresetsPerKind = 1000;

stdfs::path g_app_dir;

// The files as the store writes them, without a sync per file (setting up is not measured).
template <class Preset>
void put(const stdfs::path& folder, const char* kind, const Preset& preset) {
  const std::string name = std::string(kind) + "_" + gl::storage::preset_slug(preset.name) + ".txt";
  if (!gl::fs::write_file(folder / name, gl::storage::preset_file_text(preset))) {
    std::fprintf(stderr, "could not write the benchmark library\n");
    std::exit(1);
  }
}

void fill_library(const stdfs::path& folder) {
  for (int i = 0; i < kPresetsPerKind; ++i) {
    const std::string n = std::to_string(i);
    auto film = gl::models::FilmPreset::create("Kodak", "Portra " + n, "C-41", "400", "35mm");
    film.icon = "films/35mm.svg";
    auto lens = gl::models::LensPreset::create("Planar " + n, "Zeiss", "T*", "50", "85", "1.4", "2",
                                               "SN" + n, "lenses/lens-prime.svg");
    auto camera =
        gl::models::CameraPreset::create("Hasselblad", "500C/M " + n, "SN" + n, "medium_format");
    camera.supported_frame_sizes = std::vector<std::string>{"6x6", "6x4.5"};
    camera.interchangeable_backs = true;
    put(folder, "film", film);
    put(folder, "lens", lens);
    put(folder, "camera", camera);
  }
}

void BM_LoadAllPresets(benchmark::State& state) {
  const Storage store(g_app_dir);
  for (auto _ : state) {
    auto films = store.load_films();
    auto lenses = store.load_lenses();
    auto cameras = store.load_cameras();
    benchmark::DoNotOptimize(films.data());
    benchmark::DoNotOptimize(lenses.data());
    benchmark::DoNotOptimize(cameras.data());
    if (films.size() + lenses.size() + cameras.size() != 3 * kPresetsPerKind) {
      state.SkipWithError("wrong number of presets");
    }
  }
}

// The reference: what `cat presets/*` does, listing the folder and reading every file.
void BM_ReadPresetBytes(benchmark::State& state) {
  const stdfs::path folder = g_app_dir / "presets";
  for (auto _ : state) {
    std::size_t bytes = 0;
    const auto names = gl::storage::list_folder(folder);
    for (const std::string& name : *names) {
      auto text = gl::fs::read_file(folder / name);
      if (text) bytes += text->size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}

BENCHMARK(BM_LoadAllPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPresetBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/gl-presets-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const stdfs::path root = pattern;
  g_app_dir = root / "GrainLedger";
  stdfs::create_directories(g_app_dir / "presets");
  fill_library(g_app_dir / "presets");

  benchmark::Initialize(&argc, argv);
  gl::bench::RatioReporter reporter(
      {{"load/read-bytes", "BM_LoadAllPresets", "BM_ReadPresetBytes", "<= 3"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  stdfs::remove_all(root, ignored);
  return 0;
}
