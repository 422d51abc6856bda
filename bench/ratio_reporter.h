// The usual console table, then one line per pair of measures: ours over the reference's, with
// the goal it is held to. A measure is a benchmark's time, named as the table names the
// benchmark ("BM_cp/real_time"), or one of its counters, named "benchmark[counter]".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace gl::bench {

struct Ratio {
  std::string label;  // e.g. "export/zip -r"
  std::string ours;   // measures, as above
  std::string reference;
  std::string goal;  // e.g. "<= 2", or "none set"
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations <= 0 || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      measures_[name] = run.GetAdjustedRealTime();
      for (const auto& [counter, value] : run.counters) {
        measures_[name + "[" + counter + "]"] = value.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Ratio& ratio : ratios_) {
      auto ours = measures_.find(ratio.ours);
      auto reference = measures_.find(ratio.reference);
      if (ours == measures_.end() || reference == measures_.end() || reference->second <= 0) {
        continue;
      }
      std::printf("ratio %s: %.2f (goal %s)\n", ratio.label.c_str(),
                  ours->second / reference->second, ratio.goal.c_str());
    }
  }

 private:
  std::vector<Ratio> ratios_;
  std::map<std::string, double> measures_;
};

/// A benchmark program's main after its set-up: runs the benchmarks the command line picks,
/// then prints `ratios`.
inline int run_benchmarks(int argc, char** argv, std::vector<Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace gl::bench
