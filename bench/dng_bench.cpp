// convert_to_dng of a synthetic 24-megapixel mosaic against LibRaw's own decode of it with an
// uncompressed TIFF write (unprocessed_raw -T), side by side in one run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_fixture.h"
#include "commands/dng/dng.h"
#include "commands/dng/synthetic_raw.h"
#include "core/process/process.h"
#include "platform/debug_logger.h"
#include "ratio_reporter.h"

namespace {

// Times convert_to_dng_impl against a child run of unprocessed_raw -T, both reading one synthetic
// mosaic. The first fixture() call sets up the temporary home and writes the mosaic ahead of that
// benchmark's timed loop; later calls reuse both. The home member must stay above the two paths,
// whose initialisers call it.
struct Fixture {
  gl::bench::BenchHome home;
  std::string input = (home.root() / "mosaic.dng").string();
  std::string output = (home.root() / "converted.dng").string();
  Fixture() {
    gl::testing::SyntheticRaw raw;
    // The 16-pixel margin lies on both sides: 16 + 6000 + 16 = 6032 across and 16 + 4000 + 16 =
    // 4032 down.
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
    raw.write(input);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_convert_to_dng(benchmark::State& state) {
  // Comes before the logger is created, so that the logger's folders land in the temporary home.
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

// Wall-clock time, since a child's CPU time is not part of this process's own; it also adds the
// /real_time suffix that main's row names.
BENCHMARK(BM_convert_to_dng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_unprocessed_raw_tiff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return gl::bench::run_benchmarks(argc, argv,
                                   {{"convert/unprocessed_raw -T", "BM_convert_to_dng/real_time",
                                     "BM_unprocessed_raw_tiff/real_time", "none set"}});
}
