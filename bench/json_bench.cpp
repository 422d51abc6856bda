// Reading a 1 MB JSON document: our parser, record binding and skipping of unknown keys beside
// nlohmann::json::parse.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/json/json_record.h"
#include "ratio_reporter.h"

namespace {

// Shaped like the library's preset records: mostly short texts, some nulls, a few numbers.
struct Frame {
  std::string size;
  std::uint32_t count = 0;
};

// The field types are mixed on purpose of coverage: required and optional texts, three kinds of
// number, a flag and a nested list. A new member also needs an entry in Record<Preset> below, or
// it is neither written into the document nor bound from it.
struct Preset {
  std::string id;
  std::string name;
  std::string lens_name;
  std::optional<std::string> manufacturer;
  std::optional<std::string> model;
  std::string focal_min;
  std::optional<std::string> focal_max;
  std::string aperture_max;
  std::optional<std::string> lens_serial;
  std::optional<std::string> icon;
  std::string created;
  std::string modified;
  std::uint32_t iso = 0;
  double ratio = 0;
  std::int64_t offset = 0;
  bool interchangeable_backs = false;
  std::vector<Frame> frames;
};

// Binds one key of each preset, so that the reader skips every other one.
struct PresetId {
  std::string id;
};

}  // namespace

// The unnamed namespace is closed around these specialisations because a template of gl::json can
// only be specialised from a namespace that encloses it. They must also stand before document(),
// which is the first code to use them.
template <>
struct gl::json::Record<Frame> {
  static constexpr std::string_view kName = "Frame";
  static constexpr auto fields() {
    return std::make_tuple(field("size", &Frame::size), field("count", &Frame::count));
  }
};

template <>
struct gl::json::Record<Preset> {
  static constexpr std::string_view kName = "Preset";
  static constexpr auto fields() {
    // One table pairs each JSON key with its member and serves both directions: document() writes
    // through it and BM_BindRecordsOurs reads through it.
    return std::make_tuple(
        field("id", &Preset::id), field("name", &Preset::name),
        field("lens_name", &Preset::lens_name), field("manufacturer", &Preset::manufacturer),
        field("model", &Preset::model), field("focal_min", &Preset::focal_min),
        field("focal_max", &Preset::focal_max), field("aperture_max", &Preset::aperture_max),
        field("lens_serial", &Preset::lens_serial), field("icon", &Preset::icon),
        field("created", &Preset::created), field("modified", &Preset::modified),
        field("iso", &Preset::iso), field("ratio", &Preset::ratio),
        field("offset", &Preset::offset),
        field_or("interchangeable_backs", &Preset::interchangeable_backs, false),
        field("frames", &Preset::frames));
  }
};

// Lists one of the 17 keys that Record<Preset> writes, which leaves 16 per record to skip, the
// nested frames list among them.
template <>
struct gl::json::Record<PresetId> {
  static constexpr std::string_view kName = "PresetId";
  static constexpr auto fields() { return std::make_tuple(field("id", &PresetId::id)); }
};

namespace {

// Built on the first call and kept for the whole run, so the benchmarks share identical bytes.
// They call it before their loops, which keeps the building out of the timing.
const std::string& document() {
  static const std::string text = [] {
    std::vector<Preset> presets;
    std::size_t estimate = 0;  // the records' own size; the list's indentation adds a little
    // Runs until the records written so far reach 1,048,576 bytes. The size is checked before a
    // record is added, so the last one may go past the limit.
    for (int i = 0; estimate < (1u << 20); ++i) {
      Preset p;
      p.id = "/home/user/.local/share/GrainLedger/presets/lens_acme-" + std::to_string(i) + ".txt";
      // The two escaped bytes are one UTF-8 character, U+0192, and the quotes have to be escaped
      // in JSON, so each name holds more than plain ASCII text.
      p.name = "Acme Z " + std::to_string(20 + i % 80) + "mm \xc6\x92/2.8 \"Pancake\"";
      p.lens_name = "Z " + std::to_string(i);
      // The remainders vary which optionals are set. For i = 6 the manufacturer, focal_max and
      // lens_serial stay empty, while model becomes "Z-42".
      if (i % 3 != 0) p.manufacturer = "Acme Optical Co.";
      if (i % 2 == 0) p.model = "Z-" + std::to_string(i * 7);
      p.focal_min = std::to_string(20 + i % 80);
      if (i % 4 == 0) p.focal_max = std::to_string(100 + i % 200);
      p.aperture_max = "2.8";
      if (i % 5 == 0) p.lens_serial = "SN\\" + std::to_string(i * 131);
      p.icon = "lenses/lens-prime.svg";
      p.created = "2024-03-01T08:00:00.120Z";
      p.modified = "2024-03-02T10:11:12Z";
      p.iso = static_cast<std::uint32_t>(100 * (1 + i % 32));
      p.ratio = 1.5 + i * 0.001;
      // Widened before multiplying: in a 32-bit int the product would overflow from i = 2148,
      // which gives 2,148,006,444.
      p.offset = -static_cast<std::int64_t>(i) * 1000003;
      p.interchangeable_backs = i % 2 == 1;
      // Gives zero to three frames: i = 7 yields 6x4, 6x5 and 6x6 with counts 12, 13 and 14.
      for (int f = 0; f < i % 4; ++f)
        p.frames.push_back(Frame{"6x" + std::to_string(4 + f), 12u + f});
      // Each record is written once just to measure it, which is cheaper than writing the whole
      // growing list again on every round.
      estimate += gl::json::write_pretty(gl::json::to_json(p)).size();
      presets.push_back(std::move(p));
    }
    return gl::json::write_pretty(gl::json::to_json(presets));
  }();
  return text;
}

void BM_ParseOurs(benchmark::State& state) {
  const std::string& text = document();
  // Shows the real size beside the timing, as the document only approximates 1 MB.
  state.counters["document_bytes"] = static_cast<double>(text.size());
  for (auto _ : state) {
    auto value = gl::json::parse(text);
    if (!value) state.SkipWithError(value.error().c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);

void BM_BindRecordsOurs(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    // Goes from text to finished structs, while the nlohmann run it is compared with stops at a
    // generic document.
    auto presets = gl::json::from_text<std::vector<Preset>>(text);
    if (!presets) state.SkipWithError(presets.error().c_str());
    benchmark::DoNotOptimize(presets);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BindRecordsOurs)->Unit(benchmark::kMillisecond);

void BM_SkipUnknownKeysOurs(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto ids = gl::json::from_text<std::vector<PresetId>>(text);
    if (!ids) state.SkipWithError(ids.error().c_str());
    benchmark::DoNotOptimize(ids);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SkipUnknownKeysOurs)->Unit(benchmark::kMillisecond);

void BM_ParseNlohmann(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    // Needs no error check like the ones above, since this parse throws on malformed input.
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // BM_ParseNlohmann is the reference of all three rows, so a filter that leaves it out leaves
  // them without one. The names carry no suffix because these benchmarks set neither an Arg nor
  // real time.
  return gl::bench::run_benchmarks(
      argc, argv,
      {
          {"parse/nlohmann", "BM_ParseOurs", "BM_ParseNlohmann", "<= 1"},
          {"bind records/nlohmann parse", "BM_BindRecordsOurs", "BM_ParseNlohmann", "<= 1"},
          {"skip unknown keys/nlohmann parse", "BM_SkipUnknownKeysOurs", "BM_ParseNlohmann",
           "<= 1"},
      });
}
