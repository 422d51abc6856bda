// A first sync pulling 250 to 2,000 camera presets from the fake sync service on the loopback,
// against a backup import of the same presets into an empty library; each measure is a whole
// command as the window calls it. The ratios show the pull beside the import at 2,000, and the
// time per document at 2,000 beside that at 250 (flat when the pull is linear).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench_fixture.h"
#include "commands/account/session.h"
#include "commands/backup/backup.h"
#include "commands/sync/sync.h"
#include "commands/sync/sync_docs.h"
#include "ratio_reporter.h"
#include "support/fake_sync_service.h"

namespace {

namespace stdfs = std::filesystem;
using namespace gl;
using bench::die;
using bench::path_arg;

constexpr int kSizes[] = {250, 500, 1000, 2000};

stdfs::path g_root;
// The service's documents: the first `count` cameras of the made-up library, under the keys and
// payloads this program derives. A pull asks for those newer than a version, so each size has
// its own service (set up before the run).
std::map<int, std::unique_ptr<gl::testing::FakeSyncService>> g_services;

struct Library : bench::Backend {
  explicit Library(const stdfs::path& app_dir) : Backend(app_dir) {
    sync::register_sync_commands(table);
    backup::register_backup_commands(table);
  }
};

// An empty library. Its file system is synced before it is used: the one flush of a measured
// save must carry that save's files alone, not the set-up's nor the last run's removal.
stdfs::path fresh_app_dir(const std::string& name) {
  const stdfs::path app_dir = g_root / name / "GrainLedger";
  stdfs::remove_all(app_dir);
  stdfs::create_directories(app_dir / "presets");
  if (!fs::sync_file_system(app_dir)) die("cannot sync " + app_dir.string());
  return app_dir;
}

void sign_in(const stdfs::path& app_dir) {
  account::AccountSession session;
  session.token = "bench-token";
  session.device_id = "bench";
  session.device_name = "linux (x86_64)";
  session.product = "desktop";
  if (!account::save_session(app_dir / "account.json", session)) die("cannot save the session");
}

void BM_FirstPull(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  gl::testing::FakeSyncService& service = *g_services.at(count);
  gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", service.base());
  for (auto _ : state) {
    state.PauseTiming();
    const stdfs::path app_dir = fresh_app_dir("pull");
    sign_in(app_dir);
    auto library = std::make_unique<Library>(app_dir);
    state.ResumeTiming();
    Answer answer = library->call("sync_now", "{}");
    state.PauseTiming();
    if (answer) state.counters["pushed"] = answer.value()["pushed"].get<double>();
    if (!answer || answer.value()["pulled"] != count) {
      state.SkipWithError(answer ? json::write_compact(answer.value()).c_str()
                                 : answer.error().c_str());
      break;
    }
    library.reset();
    state.ResumeTiming();
  }
  state.counters["per_doc"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ImportBackup(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string args =
      R"({"path":)" + path_arg(g_root / ("cameras-" + std::to_string(count) + ".zip")) + "}";
  for (auto _ : state) {
    state.PauseTiming();
    const stdfs::path app_dir = fresh_app_dir("import");
    auto library = std::make_unique<Library>(app_dir);
    state.ResumeTiming();
    Answer answer = library->call("import_backup", args);
    state.PauseTiming();
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      break;
    }
    library.reset();
    state.ResumeTiming();
  }
  state.counters["per_doc"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int count : kSizes) b->Arg(count);
}

// The same number of runs on both sides: left to the library, the slower pull got one (its
// first, on a cold folder) against the import's three or four.
constexpr int kRuns = 5;
BENCHMARK(BM_FirstPull)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kRuns);
BENCHMARK(BM_ImportBackup)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kRuns);

}  // namespace

int main(int argc, char** argv) {
  bench::BenchHome home;
  g_root = home.root();
  for (int count : kSizes) {
    auto service = std::make_unique<gl::testing::FakeSyncService>();
    // The same presets as a library on disk, exported to the archive the import reads.
    const stdfs::path source = fresh_app_dir("source-" + std::to_string(count));
    for (int i = 0; i < count; ++i) {
      const models::CameraPreset camera = bench::sample_camera(i);
      service->put("cameras", sync::camera_key(camera), sync::preset_payload(camera));
      bench::write_preset(source / "presets", "camera", camera);
    }
    Library library(source);
    const std::string args =
        R"({"path":)" + path_arg(g_root / ("cameras-" + std::to_string(count) + ".zip")) +
        R"(,"options":{"kind":"full","include_cameras":true,"include_films":false,)"
        R"("include_lenses":false,"include_config":false}})";
    if (!library.call("export_backup", args)) die("export failed");
    g_services.emplace(count, std::move(service));
  }
  return bench::run_benchmarks(
      argc, argv,
      {
          {"first pull/backup import, 2,000 presets", "BM_FirstPull/2000/iterations:5/real_time",
           "BM_ImportBackup/2000/iterations:5/real_time", "<= 2"},
          {"first pull per document, 2,000/250",
           "BM_FirstPull/2000/iterations:5/real_time[per_doc]",
           "BM_FirstPull/250/iterations:5/real_time[per_doc]", "flat (about 1)"},
          {"first pull per document, 1,000/250",
           "BM_FirstPull/1000/iterations:5/real_time[per_doc]",
           "BM_FirstPull/250/iterations:5/real_time[per_doc]", "flat (about 1)"},
          {"backup import per document, 2,000/250",
           "BM_ImportBackup/2000/iterations:5/real_time[per_doc]",
           "BM_ImportBackup/250/iterations:5/real_time[per_doc]", "none, context"},
      });
}
