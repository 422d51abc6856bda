// What the command table adds around a command: a synchronous call through the table against
// decoding the same arguments by hand and calling the handler directly; an asynchronous call
// against handing the same work to a worker.
#include <benchmark/benchmark.h>

#include <future>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "core/json/json_record.h"
#include "ratio_reporter.h"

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

struct Setup : gl::bench::Backend {
  Setup() : Backend("/nonexistent/GrainLedger") {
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
  gl::bench::BenchHome home;
  return gl::bench::run_benchmarks(
      argc, argv,
      {
          {"sync call/direct call", "BM_TableSyncCall", "BM_DirectCall", "none set"},
          {"async call/direct spawn", "BM_TableAsyncCall", "BM_DirectSpawn", "none set"},
      });
}
