// What the command table adds around a command: a synchronous call through the table against
// decoding the same arguments by hand and calling the handler directly; an asynchronous call
// against handing the same work to a worker.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "commands/app.h"
#include "commands/command_table.h"
#include "core/json_record.h"
#include "core/runtime.h"
#include "platform/debug_logger.h"
#include "storage/storage.h"

namespace {

using namespace gl;

Result<std::uint64_t> count_paths(App&, std::vector<std::string> paths, std::uint32_t target) {
  return paths.size() + target;
}

const json::Value& arguments() {
  static const json::Value args = *json::parse(
      R"({"photoPaths":["/photos/roll 12/001.tif","/photos/roll 12/002.tif",)"
      R"("/photos/roll 12/003.tif","/photos/roll 12/004.tif"],"targetPx":800,"extra":true})");
  return args;
}

struct Setup {
  SharedStorage storage{storage::Storage("/nonexistent/GrainLedger")};
  SharedLogger logger{std::move(debug::DebugLogger::create()).value()};
  Runtime runtime;
  App app{storage, logger, runtime, nullptr};
  CommandTable table;
  Setup() {
    table.add("count_paths", Mode::kSync, kNone,
              std::make_tuple(arg<std::vector<std::string>>("photoPaths"),
                              arg<std::uint32_t>("targetPx")),
              count_paths);
    table.add("count_paths_async", Mode::kAsync, kNone,
              std::make_tuple(arg<std::vector<std::string>>("photoPaths"),
                              arg<std::uint32_t>("targetPx")),
              count_paths);
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void BM_DirectCall(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    json::Value args = arguments();  // the call's own arguments, as the host hands them over
    auto paths = json::from_value<std::vector<std::string>>(args.at("photoPaths"));
    auto target = json::from_value<std::uint32_t>(args.at("targetPx"));
    Answer answer = json::to_json(count_paths(s.app, std::move(*paths), *target).value());
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_DirectCall);

void BM_TableSyncCall(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    std::optional<Answer> answer;
    json::Value args = arguments();
    s.table.dispatch(s.app, "count_paths", std::move(args),
                     [&](Answer a) { answer.emplace(std::move(a)); });
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_TableSyncCall);

void BM_DirectSpawn(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    std::promise<Answer> done;
    auto args = arguments();
    s.runtime.spawn([&, args] {
      auto paths = json::from_value<std::vector<std::string>>(args.at("photoPaths"));
      auto target = json::from_value<std::uint32_t>(args.at("targetPx"));
      done.set_value(json::to_json(count_paths(s.app, std::move(*paths), *target).value()));
    });
    benchmark::DoNotOptimize(done.get_future().get());
  }
}
BENCHMARK(BM_DirectSpawn);

void BM_TableAsyncCall(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    std::promise<Answer> done;
    s.table.dispatch(s.app, "count_paths_async", arguments(),
                     [&](Answer a) { done.set_value(std::move(a)); });
    benchmark::DoNotOptimize(done.get_future().get());
  }
}
BENCHMARK(BM_TableAsyncCall);

}  // namespace

int main(int argc, char** argv) {
  // The logger makes its folders under the data folder: keep them out of the user's home.
  std::string home = (std::filesystem::temp_directory_path() / "gl-bench-XXXXXX").string();
  if (!::mkdtemp(home.data())) return 1;
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
