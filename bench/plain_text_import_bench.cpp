// Importing a plain-text backup of 20,000 films that share one manufacturer, film and ISO (so
// one name, and files told apart by their counters), against the same number of films whose
// names all differ, through import_presets as the window calls it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_fixture.h"
#include "commands/presets/plain_text_backup.h"
#include "ratio_reporter.h"

namespace {

namespace stdfs = std::filesystem;
using namespace gl;

constexpr int kFilms = 20000;

stdfs::path g_root;

// The backup's text: `kFilms` blocks, named alike or each its own.
std::string backup_text(bool one_name) {
  std::string text = "=== FILM PRESETS ===\n";
  for (int i = 0; i < kFilms; ++i) {
    text += "Manufacturer: Kodak\nFilm Name: ";
    text += one_name ? std::string("Gold") : "Gold " + std::to_string(i);
    text += "\nISO: 200\n\n";
  }
  return text;
}

void import_into_empty_library(benchmark::State& state, const stdfs::path& file) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const stdfs::path app_dir = g_root / ("library" + std::to_string(round++));
    stdfs::create_directories(app_dir / "presets");
    bench::Backend backend(app_dir);
    presets::register_plain_text_commands(backend.table);
    state.ResumeTiming();
    Answer answer = backend.call("import_presets", R"({"path":)" + bench::path_arg(file) + "}");
    if (!answer) state.SkipWithError(answer.error().c_str());
    state.PauseTiming();
    stdfs::remove_all(app_dir);
    state.ResumeTiming();
  }
}

void BM_ImportOneName(benchmark::State& state) {
  import_into_empty_library(state, g_root / "one_name.txt");
}

// The reference: the same import with no two names alike, so no counter is ever needed.
void BM_ImportDistinctNames(benchmark::State& state) {
  import_into_empty_library(state, g_root / "distinct.txt");
}

BENCHMARK(BM_ImportOneName)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportDistinctNames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  bench::BenchHome home;
  g_root = home.root();
  if (!fs::write_file(g_root / "one_name.txt", backup_text(true)) ||
      !fs::write_file(g_root / "distinct.txt", backup_text(false))) {
    bench::die("cannot write the backups");
  }
  return bench::run_benchmarks(argc, argv,
                               {{"one name/distinct names", "BM_ImportOneName/iterations:3",
                                 "BM_ImportDistinctNames/iterations:3", "<= 1.5"}});
}
