// copy_file against cp on a 140 MB file, side by side in one run (warm page cache for both).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_fixture.h"
#include "commands/files/files.h"
#include "core/process.h"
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

void BM_copy_file(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto copied = gl::files::copy_file(f.source, f.destination);
    if (!copied) state.SkipWithError(copied.error().c_str());
  }
  state.SetBytesProcessed(state.iterations() * 140ll << 20);
}

void BM_cp(benchmark::State& state) {
  auto& f = fixture();
  auto cp = gl::process::find_executable("cp");
  if (!cp) {
    state.SkipWithError("cp not found");
    return;
  }
  stdfs::create_directories(stdfs::path(f.destination).parent_path());
  for (auto _ : state) {
    auto run = gl::process::run({*cp, {"--preserve=mode", f.source, f.destination}, {}, {}, {}});
    if (!run || !run->success()) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(state.iterations() * 140ll << 20);
}

BENCHMARK(BM_copy_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return gl::bench::run_benchmarks(
      argc, argv, {{"copy_file/cp", "BM_copy_file/real_time", "BM_cp/real_time", "none set"}});
}
