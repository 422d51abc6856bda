// Random bytes: getrandom(2), and /dev/urandom where that call is not there.
#include "core/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "core/os_error.h"
#include "core/unique_fd.h"

namespace gl::random {
namespace {

constexpr const char* kNoSourceText = "No source of random numbers: ";

ssize_t kernel_random(void* buffer, std::size_t length, unsigned flags) {
  return ::getrandom(buffer, length, flags);
}

// Fills `bytes` from the device: 0, or the errno of the open or read that failed (EIO for a
// device that ends).
int read_device(std::span<std::uint8_t> bytes, const char* device) {
  const fs::UniqueFd fd(::open(device, O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return errno;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

}  // namespace

Sources system_sources() { return Sources{kernel_random, "/dev/urandom"}; }

void fill(std::span<std::uint8_t> bytes) { fill_from(bytes, system_sources()); }

void fill_from(std::span<std::uint8_t> bytes, const Sources& sources) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Blocks only until the kernel's pool is first seeded; larger requests may come back
    // short, and the loop asks again for the rest.
    const ssize_t got = sources.kernel(bytes.data() + done, bytes.size() - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (const int error = read_device(bytes.subspan(done), sources.device); error != 0) {
      throw std::runtime_error(kNoSourceText + os_error_text(error));
    }
    return;
  }
}

std::string hex_digits(std::size_t count) {
  std::vector<std::uint8_t> bytes((count + 1) / 2);
  fill(bytes);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(count, '0');
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i / 2];
    out[i] = kDigits[i % 2 == 0 ? byte >> 4 : byte & 0x0f];
  }
  return out;
}

}  // namespace gl::random
