// grainledger-image: the small image tool the preview code runs as a child process.
//   grainledger-image -Z PX -s format jpeg -s formatOptions QUALITY INPUT --out OUTPUT
//   grainledger-image -Z PX FILE          (shrinks a JPEG file in place)
// Scales down to fit PX × PX (never up), writes an 8-bit sRGB baseline JPEG; on failure it
// prints one line to standard error and exits with status 1.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/previews/previews.h"
#include "core/files/fs.h"
#include "core/os_error.h"

namespace {

constexpr int kDefaultQuality = 80;
// A hard bound on the address space, so a hostile or huge image fails instead of taking the
// machine's memory.
constexpr rlim_t kAddressSpace = rlim_t{8} << 30;
constexpr const char* kUsage =
    "usage: grainledger-image -Z PX [-s format jpeg] [-s formatOptions Q] INPUT [--out OUTPUT]";

int failed(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return 1;
}

bool parse_unsigned(const std::string& text, unsigned long max, unsigned long& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::strtoul(text.c_str(), nullptr, 10);
  return value > 0 && value <= max;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  unsigned long px = 0, quality = kDefaultQuality;
  std::string input, output;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-Z" && i + 1 < args.size()) {
      if (!parse_unsigned(args[++i], 1ul << 30, px)) return failed("invalid size " + args[i]);
    } else if (a == "-s" && i + 2 < args.size()) {
      const std::string key = args[i + 1], value = args[i + 2];
      i += 2;
      if (key == "format") {
        if (value != "jpeg") return failed("unsupported format " + value);
      } else if (key == "formatOptions") {
        if (!parse_unsigned(value, 100, quality)) return failed("invalid quality " + value);
      } else {
        return failed("unknown property " + key);
      }
    } else if (a == "--out" && i + 1 < args.size()) {
      output = args[++i];
    } else if (input.empty()) {
      input = a;
    } else {
      return failed(kUsage);
    }
  }
  if (!px || input.empty()) return failed(kUsage);
  const struct rlimit limit = {kAddressSpace, kAddressSpace};
  (void)::setrlimit(RLIMIT_AS, &limit);

  gl::fs::UniqueFd in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return failed(input + ": " + gl::last_os_error_text());
  auto jpeg = gl::previews::shrink_to_jpeg(in.get(), static_cast<std::uint32_t>(px),
                                           static_cast<int>(quality));
  in.reset();
  if (!jpeg) return failed(input + ": " + jpeg.error());
  const std::string target = output.empty() ? input : output;
  if (auto written = gl::fs::write_file(target, *jpeg); !written) {
    return failed(target + ": " + written.error());
  }
  return 0;
}
