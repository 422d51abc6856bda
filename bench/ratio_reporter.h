// The usual console table, then one line per pair of benchmarks: our time over the reference's,
// with the goal it is held to.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace gl::bench {

struct Ratio {
  std::string label;  // e.g. "export/zip -r"
  std::string ours;   // benchmark names as registered
  std::string reference;
  std::string goal;  // e.g. "<= 2"
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Ratio& ratio : ratios_) {
      auto ours = times_.find(ratio.ours);
      auto reference = times_.find(ratio.reference);
      if (ours == times_.end() || reference == times_.end() || reference->second <= 0) continue;
      std::printf("ratio %s: %.2f (goal %s)\n", ratio.label.c_str(),
                  ours->second / reference->second, ratio.goal.c_str());
    }
  }

 private:
  std::vector<Ratio> ratios_;
  std::map<std::string, double> times_;
};

}  // namespace gl::bench
