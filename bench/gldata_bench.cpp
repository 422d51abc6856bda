// Reading a companion data file of a long roll: the strict .gldata reader beside
// nlohmann::json::parse of the same text into a plain document.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "models/gldata.h"
#include "ratio_reporter.h"

namespace {

// Builds a JSON text with the requested number of records and times two readers on it, read_gldata
// and nlohmann::json::parse. Each benchmark builds its text before its loop, so only the reading
// is timed, and main then pairs the two by record count.
std::string roll_text(int frames) {
  std::string records;
  for (int i = 0; i < frames; ++i) {
    // The separator goes before each record but the first, because JSON forbids a comma after the
    // last one; zero frames give an empty list.
    if (i) records += ",\n";
    records +=
        R"({"camera":{"make":"Nikon","model":"FM2","serial":"N)" + std::to_string(i) +
        R"("},"lens":{"name":"Nikkor 50mm f/1.8","focal_length":"50","focal_length_35mm":null,)"
        R"("max_aperture":"1.8"},"film":{"manufacturer":"Kodak","type":"Portra","iso":"400"},)"
        R"("exif":{"date_time_original":"2024:05:01 10:00:00","exposure_time":"1/125",)"
        R"("f_number":"8","exposure_compensation":"0","flash":"Did not fire",)"
        R"("user_comment":"frame note"},"gps":{"latitude":"52.1","latitude_ref":"N",)"
        R"("longitude":"4.3","longitude_ref":"E"}})";
  }
  return R"({"version":"1.0","exported":"2024-05-02","source":"bench","records":[)" + records +
         "]}";
}

void BM_GlDataReader(benchmark::State& state) {
  const std::string text = roll_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto file = gl::models::read_gldata(text);
    benchmark::DoNotOptimize(file);
  }
  // Reported as throughput, so that the short and the long roll can be compared.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string text = roll_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Each Arg arrives as range(0) and becomes part of the reported name, such as BM_GlDataReader/36,
// which main's rows must spell the same way.
BENCHMARK(BM_GlDataReader)->Arg(36)->Arg(5000);
BENCHMARK(BM_NlohmannParse)->Arg(36)->Arg(5000);

}  // namespace

int main(int argc, char** argv) {
  return gl::bench::run_benchmarks(
      argc, argv,
      {
          {"36 frames/nlohmann", "BM_GlDataReader/36", "BM_NlohmannParse/36", "none set"},
          {"5000 frames/nlohmann", "BM_GlDataReader/5000", "BM_NlohmannParse/5000", "none set"},
      });
}
