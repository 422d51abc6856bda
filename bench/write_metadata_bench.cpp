// Writing a roll's tags through grainledger-cli against bare ExifTool runs with the very same
// argument lists, each new file synced and renamed over its photo as the program does, side by
// side in one run: 36 small JPEG frames, one full PhotoMetadata record.
// Each photo is written by one `grainledger-cli invoke write_metadata` and by one bare run,
// alternating which goes first, so a change of load on the machine falls on both sides alike.
// The window never starts a process per photo: its page sends one write_metadata a photo to
// the running back end, so that road is measured too, through the same command table.
// The window's road is measured twice: with the ExifTool found along PATH, and with the copy
// the program installs itself (the same script and library, placed where the bootstrap puts
// them, nothing on PATH), where the locator must not run the script once more per photo.
// The frames are put back to their first bytes before each iteration: every run does the same
// work. The ratio of the two sides is printed after the table (goal: at most 1.05).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "commands/exiftool/exiftool.h"
#include "commands/metadata/metadata.h"
#include "commands/metadata/photo_path.h"
#include "commands/previews/vips_jpeg.h"
#include "core/json/json.h"
#include "core/json/json_record.h"
#include "models/film_types.h"
#include "models/photo_metadata.h"
#include "ratio_reporter.h"

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 36;

constexpr const char* kRecord = R"({
  "camera_make": "Nikon", "camera_model": "F3", "camera_serial": "1234567",
  "lens_name": "Nikkor 50mm f/1.4", "lens_manufacturer": "Nikon", "lens_serial": "L9021",
  "focal_length": "50", "focal_length_35mm": "50", "max_aperture": "1.4",
  "film_manufacturer": "Kodak", "film_name": "Portra 400", "film_format": "35mm",
  "film_iso": "400", "film_stock_type": "color_negative",
  "film_stock_type_label": "Color Negative", "date_time_original": "2024:05:01 10:00:00",
  "shutter_speed": "1/125", "aperture_value": "8", "exposure_compensation": "0",
  "metering_mode": "Spot", "exposure_mode": "Manual", "white_balance": "Auto",
  "flash_mode": "Off"})";

std::string read_bytes(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const stdfs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot reset " + path.string());
}

// The installed copy of ExifTool from the system's own: the script and the modules it loads,
// in the install folder's "lib" as the release archive's are.
void install_like_the_bootstrap(const stdfs::path& install_dir) {
  const stdfs::path system_script = "/usr/bin/exiftool", modules = "/usr/share/perl5";
  stdfs::create_directories(install_dir / "lib" / "Image");
  stdfs::create_directories(install_dir / "lib" / "File");
  stdfs::copy_file(system_script, install_dir / "exiftool",
                   stdfs::copy_options::overwrite_existing);
  stdfs::permissions(install_dir / "exiftool", stdfs::perms(0755));
  stdfs::copy(modules / "Image" / "ExifTool.pm", install_dir / "lib" / "Image" / "ExifTool.pm",
              stdfs::copy_options::overwrite_existing);
  stdfs::copy(modules / "Image" / "ExifTool", install_dir / "lib" / "Image" / "ExifTool",
              stdfs::copy_options::recursive | stdfs::copy_options::overwrite_existing);
  stdfs::copy(modules / "File" / "RandomAccess.pm",
              install_dir / "lib" / "File" / "RandomAccess.pm",
              stdfs::copy_options::overwrite_existing);
}

// Runs a program to its end in `folder`; true when it exited with status 0.
bool run(const std::vector<std::string>& argv, const stdfs::path& folder) {
  return gl::bench::run_child(argv, folder).ok;
}

double seconds_of(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The bare runs of one ExifTool doing what the program must do for each frame and nothing
// else: its argument list, a whole command line per frame run in the program's folder, writes
// a new file beside the photo ("-o" in place of "-overwrite_original", as write_metadata hands
// it), which is synced and renamed over the photo. ExifTool's own in-place write renames
// without a sync, which the program may not do to a user's photo.
struct BareRuns {
  stdfs::path exiftool;
  std::vector<std::vector<std::string>> argv;
  std::vector<stdfs::path> written, photos;

  bool run(size_t frame) const {
    if (!::run(argv[frame], exiftool.parent_path())) return false;
    const int fd = ::open(written[frame].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced && ::rename(written[frame].c_str(), photos[frame].c_str()) == 0;
  }
};

struct Fixture {
  gl::bench::BenchHome home;
  stdfs::path dir = home.root();
  stdfs::path cli = stdfs::path(GL_BINARY_DIR) / "grainledger-cli";
  stdfs::path no_exiftool = dir / "path-without-exiftool";  // PATH for the installed copy
  std::vector<stdfs::path> ours, bare;  // the same frames twice: one set for each side
  std::string pristine;
  gl::json::Value record_json;
  BareRuns on_path, installed;
  std::unique_ptr<gl::bench::Backend> backend;

  Fixture() {
    for (const char* sub : {"ours", "bare"}) stdfs::create_directories(dir / sub);
    if (!stdfs::exists(cli)) throw std::runtime_error("build grainledger-cli first");
    if (!gl::previews::start_vips()) throw std::runtime_error("libvips");

    gl::bench::write_noise_photo(dir / "frame.jpg", 96, 64, gl::bench::PhotoFormat::kJpeg);
    pristine = read_bytes(dir / "frame.jpg");
    for (int i = 1; i <= kFrames; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%02d.jpg", i);
      ours.push_back(dir / "ours" / name);
      bare.push_back(dir / "bare" / name);
    }
    reset();

    backend = std::make_unique<gl::bench::Backend>(home.app_data());
    gl::metadata::register_metadata_commands(backend->table);
    gl::App& app = backend->app;

    auto parsed = gl::json::parse(kRecord);
    if (!parsed) throw std::runtime_error(parsed.error());
    record_json = *parsed;
    auto record = gl::json::from_text<gl::models::PhotoMetadata>(kRecord);
    if (!record) throw std::runtime_error(record.error());

    // The bare side runs exactly what write_metadata hands ExifTool: the same program, the
    // namespace configuration, then the photo's own argument list.
    const auto places = gl::exiftool::places_of(app);
    auto program = gl::exiftool::find(places);
    if (!program) throw std::runtime_error(program.error());
    on_path = bare_runs(*program, *record);

    stdfs::create_directories(no_exiftool);
    install_like_the_bootstrap(gl::exiftool::install_dir(places));
    gl::testing::ScopedEnv path("PATH", no_exiftool.string());
    auto own = gl::exiftool::find(places);
    if (!own || *own != gl::exiftool::installed_script(places)) {
      throw std::runtime_error("the installed copy is not the one found: " +
                               (own ? own->string() : own.error()));
    }
    installed = bare_runs(*own, *record);
  }

  BareRuns bare_runs(const stdfs::path& exiftool, const gl::models::PhotoMetadata& record) const {
    auto config = gl::exiftool::namespace_config_args(gl::exiftool::places_of(backend->app));
    if (!config) throw std::runtime_error(config.error());
    BareRuns runs{exiftool, {}, {}, {}};
    for (const auto& photo : bare) {
      std::vector<std::string> argv = {exiftool.string()};
      argv.insert(argv.end(), config->begin(), config->end());
      // The stock keywords the program takes out with no custom configuration stored.
      const auto args = gl::metadata::write_args(record, gl::models::stock_keywords(""),
                                                 gl::metadata::resolve_photo_path(photo.string()));
      const auto in_place = std::find(args.begin(), args.end(), "-overwrite_original");
      if (in_place == args.end()) throw std::runtime_error("write_args no longer writes in place");
      const stdfs::path written = photo.parent_path() / ("." + photo.filename().string() + ".new");
      argv.insert(argv.end(), args.begin(), in_place);
      argv.insert(argv.end(), {"-o", written.string()});
      argv.insert(argv.end(), std::next(in_place), args.end());
      runs.argv.push_back(std::move(argv));
      runs.written.push_back(written);
      runs.photos.push_back(photo);
    }
    return runs;
  }
  void reset() const {
    for (const auto& path : ours) write_bytes(path, pristine);
    for (const auto& path : bare) write_bytes(path, pristine);
  }

  std::vector<std::string> invoke_argv(const std::vector<stdfs::path>& photos) const {
    gl::json::Value args = gl::json::Value::object();
    args["photoPaths"] = gl::json::Value::array();
    for (const auto& photo : photos) args["photoPaths"].push_back(photo.string());
    args["metadata"] = record_json;
    return {cli.string(), "invoke", "write_metadata", gl::json::write_compact(args)};
  }

  bool run_ours(const std::vector<stdfs::path>& photos) const {
    return run(invoke_argv(photos), {});
  }

  // One photo's write_metadata, dispatched in this process as the window's host does it.
  bool dispatch_one(const stdfs::path& photo) const {
    gl::json::Value args = gl::json::Value::object();
    args["photoPaths"] = gl::json::Value::array();
    args["photoPaths"].push_back(photo.string());
    args["metadata"] = record_json;
    return backend->call("write_metadata", gl::json::write_compact(args)).ok();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void report(benchmark::State& state, double ours, double bare, int frames_written,
            const BareRuns& exiftool) {
  const double photos = static_cast<double>(frames_written);
  state.counters["ours_ms_per_photo"] = 1e3 * ours / photos;
  state.counters["exiftool_ms_per_photo"] = 1e3 * bare / photos;
  state.SetLabel(exiftool.exiftool.string());
}

// One photo at a time, ours against one bare run a photo, interleaved photo by photo and
// alternating which side goes first. The reported time is our side's, for the whole roll.
template <typename WriteOne>
void per_photo_vs_exiftool(benchmark::State& state, WriteOne write_one, const char* our_failure,
                           const BareRuns& exiftool) {
  auto& f = fixture();
  double ours = 0, bare = 0;
  int written = 0;
  for (auto _ : state) {
    f.reset();
    double ours_now = 0;
    for (size_t i = 0; i < kFrames; ++i) {
      const bool ours_first = (i + written / kFrames) % 2 == 0;
      for (int side = 0; side < 2; ++side) {
        const bool is_ours = (side == 0) == ours_first;
        const auto started = Clock::now();
        const bool ok = is_ours ? write_one(f, i) : exiftool.run(i);
        const double took = seconds_of(started);
        if (!ok) {
          state.SkipWithError(is_ours ? our_failure : "exiftool failed");
          return;
        }
        (is_ours ? ours_now : bare) += took;
      }
    }
    ours += ours_now;
    written += kFrames;
    state.SetIterationTime(ours_now);
  }
  report(state, ours, bare, written, exiftool);
}

// One `grainledger-cli invoke` a photo: a process start each.
void BM_invoke_per_photo_vs_exiftool(benchmark::State& state) {
  per_photo_vs_exiftool(
      state, [](const Fixture& f, size_t i) { return f.run_ours({f.ours[i]}); },
      "grainledger-cli failed", fixture().on_path);
}

// As the window writes a roll: one write_metadata a photo through the running back end's
// command table.
void BM_dispatch_per_photo_vs_exiftool(benchmark::State& state) {
  per_photo_vs_exiftool(
      state, [](const Fixture& f, size_t i) { return f.dispatch_one(f.ours[i]); },
      "write_metadata failed", fixture().on_path);
}

// The same with the copy of ExifTool the program installed itself and none on PATH: the
// locator finds it photo after photo, as the window's roll does.
void BM_dispatch_per_photo_installed_vs_exiftool(benchmark::State& state) {
  auto& f = fixture();
  gl::testing::ScopedEnv path("PATH", f.no_exiftool.string());
  per_photo_vs_exiftool(
      state, [](const Fixture& f, size_t i) { return f.dispatch_one(f.ours[i]); },
      "write_metadata failed", f.installed);
}

// How the page calls it: one invoke carrying the whole roll, against the 36 bare runs; which
// side goes first alternates between iterations.
void BM_invoke_roll_vs_exiftool(benchmark::State& state) {
  auto& f = fixture();
  double ours = 0, bare = 0;
  int written = 0;
  for (auto _ : state) {
    f.reset();
    const bool ours_first = (written / kFrames) % 2 == 0;
    double ours_now = 0;
    for (int side = 0; side < 2; ++side) {
      const bool is_ours = (side == 0) == ours_first;
      const auto started = Clock::now();
      bool ok = true;
      if (is_ours) {
        ok = f.run_ours(f.ours);
      } else {
        for (size_t i = 0; i < kFrames && ok; ++i) ok = f.on_path.run(i);
      }
      const double took = seconds_of(started);
      if (!ok) {
        state.SkipWithError(is_ours ? "grainledger-cli failed" : "exiftool failed");
        return;
      }
      (is_ours ? ours_now : bare) += took;
    }
    ours += ours_now;
    written += kFrames;
    state.SetIterationTime(ours_now);
  }
  report(state, ours, bare, written, f.on_path);
}

BENCHMARK(BM_invoke_per_photo_vs_exiftool)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_dispatch_per_photo_vs_exiftool)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_dispatch_per_photo_installed_vs_exiftool)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_invoke_roll_vs_exiftool)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const std::string per_photo = "BM_invoke_per_photo_vs_exiftool/iterations:1/manual_time";
  const std::string roll = "BM_invoke_roll_vs_exiftool/iterations:1/manual_time";
  const std::string dispatched = "BM_dispatch_per_photo_vs_exiftool/iterations:1/manual_time";
  const std::string installed =
      "BM_dispatch_per_photo_installed_vs_exiftool/iterations:1/manual_time";
  return gl::bench::run_benchmarks(
      argc, argv,
      {
          {"invoke per photo/exiftool", per_photo + "[ours_ms_per_photo]",
           per_photo + "[exiftool_ms_per_photo]", "<= 1.05"},
          {"write_metadata per photo in the running back end/exiftool",
           dispatched + "[ours_ms_per_photo]", dispatched + "[exiftool_ms_per_photo]", "<= 1.05"},
          {"write_metadata per photo with the installed ExifTool/the same ExifTool",
           installed + "[ours_ms_per_photo]", installed + "[exiftool_ms_per_photo]", "<= 1.05"},
          {"invoke per roll/exiftool", roll + "[ours_ms_per_photo]",
           roll + "[exiftool_ms_per_photo]", "<= 1.05"},
      });
}
