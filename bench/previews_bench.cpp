// get_preview (cache cleared before each run) against vipsthumbnail at the same size and
// quality, on a 6000 × 4000 16-bit TIFF and a 6000 × 4000 JPEG; a cache hit on its own.
// Peak memory: the largest resident size of the child that does the work, per run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "commands/previews/previews.h"
#include "commands/previews/vips_jpeg.h"
#include "ratio_reporter.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kSize = 800;

// Member order matters: dir is initialised from home, and the photo paths from dir. The backend
// stays null until the constructor's last step, and it is destroyed before home.
struct Fixture {
  gl::bench::BenchHome home;
  stdfs::path dir = home.root();
  stdfs::path tiff = dir / "scan16.tif", jpeg = dir / "scan.jpg";
  std::unique_ptr<gl::bench::Backend> backend;

  Fixture() {
    // The build folder goes ahead of the inherited PATH, so a program of the same name there is
    // found first. An unset PATH adds an empty text, since a string cannot be made from getenv's
    // null.
    const std::string path =
        std::string(GL_BINARY_DIR) + ":" + (getenv("PATH") ? getenv("PATH") : "");
    home.set("PATH", path);
    if (!gl::previews::start_vips()) throw std::runtime_error("libvips");
    gl::bench::write_noise_photo(tiff, 6000, 4000, gl::bench::PhotoFormat::kTiff16);
    gl::bench::write_noise_photo(jpeg, 6000, 4000, gl::bench::PhotoFormat::kJpeg);
    backend = std::make_unique<gl::bench::Backend>(home.app_data());
  }
  gl::App& app() { return backend->app; }
  // The error_code overload reports a failed removal instead of throwing, and the result is
  // dropped.
  void clear_cache() {
    std::error_code ignored;
    stdfs::remove_all(home.cache(), ignored);
  }
};

// Built on the first call and shared by all benchmarks after it. The wrappers below call it before
// their timed loops start, so writing the photos and starting the back end are not measured.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Runs a program to its end; answers its peak resident size in KiB (0 on failure).
long run_measured(const std::vector<std::string>& argv) {
  const auto run = gl::bench::run_child(argv);
  return run.ok ? run.peak_kib : 0;
}

// Times the call in this process, then runs the image tool once more after the loop, outside the
// timing, to get the memory figure.
void get_preview(benchmark::State& state, const stdfs::path& photo) {
  auto& f = fixture();
  for (auto _ : state) {
    // Without clearing, every iteration after the first could be answered from the cache; the
    // pause keeps the removal out of the time.
    state.PauseTiming();
    f.clear_cache();
    state.ResumeTiming();
    auto made = gl::previews::generate_preview_impl(f.app(), photo.string(), kSize);
    if (!made) state.SkipWithError(made.error().c_str());
  }
  // The conversion runs in the image tool: its peak is the memory the preview costs.
  state.counters["peak_kib"] = static_cast<double>(run_measured(
      {gl::previews::kImageToolName, "-Z", std::to_string(kSize), "-s", "format", "jpeg", "-s",
       "formatOptions", "80", photo.string(), "--out", (f.dir / "measure.jpg").string()}));
}

// Each iteration is a whole child process, its start included. The Q=80 suffix matches the quality
// get_preview passes to the image tool when measuring memory.
void vipsthumbnail(benchmark::State& state, const stdfs::path& photo) {
  auto& f = fixture();
  const std::vector<std::string> argv = {
      "vipsthumbnail",       photo.string(), "-s",
      std::to_string(kSize), "-o",           (f.dir / "thumb.jpg[Q=80]").string()};
  long peak = 0;
  for (auto _ : state) {
    // Each child has its own peak, and the largest is kept: 90000, 95000 and 93000 KiB report
    // 95000.
    peak = std::max(peak, run_measured(argv));
    if (!peak) state.SkipWithError("vipsthumbnail failed");
  }
  state.counters["peak_kib"] = static_cast<double>(peak);
}

void BM_get_preview_tiff16(benchmark::State& state) { get_preview(state, fixture().tiff); }
void BM_vipsthumbnail_tiff16(benchmark::State& state) { vipsthumbnail(state, fixture().tiff); }
void BM_get_preview_jpeg(benchmark::State& state) { get_preview(state, fixture().jpeg); }
void BM_vipsthumbnail_jpeg(benchmark::State& state) { vipsthumbnail(state, fixture().jpeg); }

void BM_cache_hit(benchmark::State& state) {
  auto& f = fixture();
  // This untimed call makes the preview, so the loop below, which never clears the cache, times
  // only repeated requests for it.
  auto first = gl::previews::generate_preview_impl(f.app(), f.jpeg.string(), kSize);
  if (!first) {
    state.SkipWithError(first.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto hit = gl::previews::generate_preview_impl(f.app(), f.jpeg.string(), kSize);
    benchmark::DoNotOptimize(hit);
  }
}

// Wall time is needed because work done in child processes does not count as this process's CPU
// time. It also adds "/real_time" to the reported name, which the pairs in main must spell out.
BENCHMARK(BM_get_preview_tiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_vipsthumbnail_tiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_get_preview_jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_vipsthumbnail_jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cache_hit)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Names must match the reporter's keys exactly, a counter being the run's name plus
  // "[peak_kib]". A pair with a side that did not run, as under a filter, prints no line.
  // BM_cache_hit has no pair and shows only in the table.
  return gl::bench::run_benchmarks(
      argc, argv,
      {
          {"tiff16/vipsthumbnail", "BM_get_preview_tiff16/real_time",
           "BM_vipsthumbnail_tiff16/real_time", "none set"},
          {"jpeg/vipsthumbnail", "BM_get_preview_jpeg/real_time", "BM_vipsthumbnail_jpeg/real_time",
           "none set"},
          {"tiff16 peak/vipsthumbnail", "BM_get_preview_tiff16/real_time[peak_kib]",
           "BM_vipsthumbnail_tiff16/real_time[peak_kib]", "none set"},
          {"jpeg peak/vipsthumbnail", "BM_get_preview_jpeg/real_time[peak_kib]",
           "BM_vipsthumbnail_jpeg/real_time[peak_kib]", "none set"},
      });
}
