// copy_file against cp on a 140 MB file, side by side in one run (warm page cache for both):
// onto a new target (the destination removed before each copy, outside the timing) and onto
// an earlier file it replaces.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_fixture.h"
#include "commands/files/files.h"
#include "core/process/process.h"
#include "ratio_reporter.h"

namespace {

namespace stdfs = std::filesystem;

struct Fixture {
  gl::bench::BenchHome home;
  std::string source = (home.root() / "scan.tif").string();
  std::string destination = (home.root() / "copy/scan.tif").string();
  Fixture() {
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    std::ofstream out(source, std::ios::binary);
    for (int i = 0; i < 140; ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Removes the destination outside the timing when the run measures copies to a new target.
void prepare(benchmark::State& state, const Fixture& f, bool new_target) {
  if (!new_target) return;
  state.PauseTiming();
  std::error_code ignored;
  stdfs::remove(f.destination, ignored);
  state.ResumeTiming();
}

void BM_copy_file(benchmark::State& state, bool new_target) {
  auto& f = fixture();
  for (auto _ : state) {
    prepare(state, f, new_target);
    auto copied = gl::files::copy_file(f.source, f.destination);
    if (!copied) state.SkipWithError(copied.error().c_str());
  }
  state.SetBytesProcessed(state.iterations() * 140ll << 20);
}

void BM_cp(benchmark::State& state, bool new_target) {
  auto& f = fixture();
  auto cp = gl::process::find_executable("cp");
  if (!cp) {
    state.SkipWithError("cp not found");
    return;
  }
  stdfs::create_directories(stdfs::path(f.destination).parent_path());
  for (auto _ : state) {
    prepare(state, f, new_target);
    auto run = gl::process::run({*cp, {"--preserve=mode", f.source, f.destination}, {}, {}, {}});
    if (!run || !run->success()) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(state.iterations() * 140ll << 20);
}

BENCHMARK_CAPTURE(BM_copy_file, new_target, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_cp, new_target, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_copy_file, replacing, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_cp, replacing, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return gl::bench::run_benchmarks(
      argc, argv,
      {{"copy_file/cp, new target", "BM_copy_file/new_target/real_time",
        "BM_cp/new_target/real_time", "<= 1.10"},
       {"copy_file/cp, replacing an earlier file", "BM_copy_file/replacing/real_time",
        "BM_cp/replacing/real_time", "none set"}});
}
