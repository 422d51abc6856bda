// get_preview (cache cleared before each run) against vipsthumbnail at the same size and
// quality, on a 6000 × 4000 16-bit TIFF and a 6000 × 4000 JPEG; a cache hit on its own.
// Peak memory: the largest resident size of the child that does the work, per run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/app.h"
#include "commands/previews/previews.h"
#include "commands/previews/vips_jpeg.h"
#include "core/process.h"
#include "core/runtime.h"
#include "platform/debug_logger.h"
#include "storage/storage.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kSize = 800;

void check(int status, const char* what) {
  if (status != 0) throw std::runtime_error(std::string(what) + ": " + vips_error_buffer());
}

// Three bands of noise around mid-grey: detail everywhere, like a scan's grain.
void make_photo(const stdfs::path& path, bool sixteen_bits) {
  VipsImage* bands[3];
  for (auto& band : bands) {
    check(vips_gaussnoise(&band, 6000, 4000, "mean", 128.0, "sigma", 40.0, nullptr), "noise");
  }
  VipsImage *joined = nullptr, *typed = nullptr, *tagged = nullptr;
  check(vips_bandjoin(bands, &joined, 3, nullptr), "join");
  if (sixteen_bits) {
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

struct Fixture {
  stdfs::path dir, tiff, jpeg;
  std::unique_ptr<gl::SharedStorage> storage;
  std::unique_ptr<gl::SharedLogger> logger;
  std::unique_ptr<gl::Runtime> runtime;
  std::unique_ptr<gl::App> app;

  Fixture() {
    std::string pattern = (stdfs::temp_directory_path() / "gl-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    const std::string path =
        std::string(GL_BINARY_DIR) + ":" + (getenv("PATH") ? getenv("PATH") : "");
    ::setenv("PATH", path.c_str(), 1);
    if (!gl::previews::start_vips()) throw std::runtime_error("libvips");
    tiff = dir / "scan16.tif";
    jpeg = dir / "scan.jpg";
    make_photo(tiff, true);
    make_photo(jpeg, false);
    auto made = gl::debug::DebugLogger::create();
    if (!made) throw std::runtime_error(made.error());
    storage = std::make_unique<gl::SharedStorage>(gl::storage::Storage(dir / "data/GrainLedger"));
    logger = std::make_unique<gl::SharedLogger>(std::move(made).value());
    runtime = std::make_unique<gl::Runtime>();
    app = std::make_unique<gl::App>(*storage, *logger, *runtime, gl::EventSink());
  }
  ~Fixture() {
    app.reset();
    runtime.reset();
    std::error_code ignored;
    stdfs::remove_all(dir, ignored);
  }
  void clear_cache() {
    std::error_code ignored;
    stdfs::remove_all(dir / "cache", ignored);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Runs a program to its end; answers its peak resident size in KiB (0 on failure).
long run_measured(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return 0;
  }
  return usage.ru_maxrss;
}

void get_preview(benchmark::State& state, const stdfs::path& photo) {
  auto& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    f.clear_cache();
    state.ResumeTiming();
    auto made = gl::previews::generate_preview_impl(*f.app, photo.string(), kSize);
    if (!made) state.SkipWithError(made.error().c_str());
  }
  // The conversion runs in the image tool: its peak is the memory the preview costs.
  state.counters["peak_kib"] = static_cast<double>(run_measured(
      {gl::previews::kImageToolName, "-Z", std::to_string(kSize), "-s", "format", "jpeg", "-s",
       "formatOptions", "80", photo.string(), "--out", (f.dir / "measure.jpg").string()}));
}

void vipsthumbnail(benchmark::State& state, const stdfs::path& photo) {
  auto& f = fixture();
  const std::vector<std::string> argv = {
      "vipsthumbnail",       photo.string(), "-s",
      std::to_string(kSize), "-o",           (f.dir / "thumb.jpg[Q=80]").string()};
  long peak = 0;
  for (auto _ : state) {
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
  auto first = gl::previews::generate_preview_impl(*f.app, f.jpeg.string(), kSize);
  if (!first) {
    state.SkipWithError(first.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto hit = gl::previews::generate_preview_impl(*f.app, f.jpeg.string(), kSize);
    benchmark::DoNotOptimize(hit);
  }
}

BENCHMARK(BM_get_preview_tiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_vipsthumbnail_tiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_get_preview_jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_vipsthumbnail_jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cache_hit)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
