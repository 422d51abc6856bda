// Loading a library of 1,000 presets of each kind, against reading the same files' bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_fixture.h"
#include "core/files/fs.h"
#include "ratio_reporter.h"
#include "storage/preset_io.h"
#include "storage/storage.h"

namespace {

namespace stdfs = std::filesystem;
using gl::storage::Storage;

constexpr int kPresetsPerKind = 1000;

// Empty until main assigns it, which has to happen before run_benchmarks because both benchmarks
// build their paths from it.
stdfs::path g_app_dir;

void fill_library(const stdfs::path& folder) {
  for (int i = 0; i < kPresetsPerKind; ++i) {
    auto camera = gl::bench::sample_camera(i);
    camera.interchangeable_backs = true;
    gl::bench::write_preset(folder, "film", gl::bench::sample_film(i));
    gl::bench::write_preset(folder, "lens", gl::bench::sample_lens(i));
    gl::bench::write_preset(folder, "camera", camera);
  }
}

void BM_LoadAllPresets(benchmark::State& state) {
  // Built once, outside the timed loop; each iteration then loads all three kinds through it
  // again.
  const Storage store(g_app_dir);
  for (auto _ : state) {
    auto films = store.load<gl::models::FilmPreset>();
    auto lenses = store.load<gl::models::LensPreset>();
    auto cameras = store.load<gl::models::CameraPreset>();
    benchmark::DoNotOptimize(films.data());
    benchmark::DoNotOptimize(lenses.data());
    benchmark::DoNotOptimize(cameras.data());
    // A load that lost files would look fast, so the total is checked: 1000 + 1000 + 999 is 2999,
    // not 3000, and marks the run as failed. RatioReporter takes no measure from a failed run, so
    // the ratio line is then left out.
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

// Without UseRealTime the reported names carry no suffix, so main can pair the two by function
// name alone.
BENCHMARK(BM_LoadAllPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPresetBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  gl::bench::BenchHome home;
  g_app_dir = home.root() / "GrainLedger";
  stdfs::create_directories(g_app_dir / "presets");
  fill_library(g_app_dir / "presets");
  // The goal is only printed beside the quotient: 30 ms against 12 ms gives 2.50, and a missed
  // goal does not change the exit status.
  return gl::bench::run_benchmarks(
      argc, argv, {{"load/read-bytes", "BM_LoadAllPresets", "BM_ReadPresetBytes", "<= 3"}});
}
