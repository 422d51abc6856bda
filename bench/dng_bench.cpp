// convert_to_dng of a synthetic 24-megapixel mosaic against LibRaw's own decode of it with an
// uncompressed TIFF write (unprocessed_raw -T), side by side in one run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "../tests/commands/dng/synthetic_raw.h"
#include "commands/dng/dng.h"
#include "core/process.h"
#include "platform/debug_logger.h"

namespace {

namespace stdfs = std::filesystem;

struct Fixture {
  stdfs::path dir;
  std::string input, output;
  Fixture() {
    std::string pattern = (stdfs::temp_directory_path() / "gl-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    gl::testing::SyntheticRaw raw;
    raw.width = 6032;
    raw.height = 4032;
    raw.top = 16;
    raw.left = 16;
    raw.active_width = 6000;
    raw.active_height = 4000;
    raw.crop_x = raw.crop_y = 0;
    raw.crop_width = 6000;
    raw.crop_height = 4000;
    raw.smooth = true;
    input = (dir / "mosaic.dng").string();
    output = (dir / "converted.dng").string();
    raw.write(input);
  }
  ~Fixture() {
    std::error_code ignored;
    stdfs::remove_all(dir, ignored);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_convert_to_dng(benchmark::State& state) {
  auto& f = fixture();
  auto logger = gl::debug::DebugLogger::create();
  if (!logger) {
    state.SkipWithError(logger.error().c_str());
    return;
  }
  gl::SharedLogger shared(std::move(logger).value());
  for (auto _ : state) {
    auto converted = gl::dng::convert_to_dng_impl(f.input, f.output, shared);
    if (!converted) state.SkipWithError(converted.error().c_str());
  }
}

void BM_unprocessed_raw_tiff(benchmark::State& state) {
  auto& f = fixture();
  auto program = gl::process::find_executable("unprocessed_raw");
  if (!program) {
    state.SkipWithError("unprocessed_raw not found (libraw-bin)");
    return;
  }
  for (auto _ : state) {
    auto run = gl::process::run({*program, {"-q", "-T", f.input}, {}, {}, {}});
    if (!run || !run->success()) state.SkipWithError("unprocessed_raw failed");
  }
}

BENCHMARK(BM_convert_to_dng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_unprocessed_raw_tiff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
