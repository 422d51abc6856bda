// Random bytes from the kernel's generator, for names and ids no one else may pick.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace gl::random {

/// Where fill_from takes its bytes: the kernel call (getrandom(2)'s form) and the device
/// read when that call is missing or refused. Tests put stand-ins here.
struct Sources {
  ssize_t (*kernel)(void* buffer, std::size_t length, unsigned flags);
  const char* device;
};

/// The kernel's getrandom(2) and "/dev/urandom".
Sources system_sources();

/// Fills `bytes` from the kernel's generator. Where getrandom(2) is missing or refused (an old
/// kernel, a sandbox's filter) the bytes come from /dev/urandom, the same generator, so a
/// name or id is never made from anything guessable. Throws std::runtime_error with
/// "No source of random numbers: {the OS text of the device}" when neither gives bytes,
/// which no working system does.
void fill(std::span<std::uint8_t> bytes);

/// fill() from the given sources.
void fill_from(std::span<std::uint8_t> bytes, const Sources& sources);

/// `count` random lower-case hexadecimal digits.
std::string hex_digits(std::size_t count);

}  // namespace gl::random
