// Random bytes: the kernel's call first, the device where it is missing or refused, and a
// refusal only when neither gives bytes.
#include "core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace gl::random {
namespace {

// One answer of the stand-in kernel call: `give` bytes of 'k', or -1 with `error`.
struct Answer {
  // Any value but zero becomes errno and makes `give` irrelevant.
  int error = 0;
  std::size_t give = 0;
};

// The answers the stand-in gives in turn; once they run out it gives everything asked.
std::deque<Answer> answers;

// For a request of eight bytes, the script 3, 3, 1 supplies seven in three calls; the queue is
// then empty, so the fourth call gives the one byte still wanted.
ssize_t scripted_kernel(void* buffer, std::size_t length, unsigned) {
  Answer answer{0, length};
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  if (answer.error != 0) {
    errno = answer.error;
    return -1;
  }
  // The cap keeps a scripted `give` larger than the request from writing past the buffer.
  const std::size_t given = std::min(answer.give, length);
  // 'k' occurs in neither device file, so the result shows which source gave each byte: "kkk01234"
  // is three from the kernel and five from the start of the device.
  std::fill_n(static_cast<std::uint8_t*>(buffer), given, std::uint8_t{'k'});
  return static_cast<ssize_t>(given);
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(Random, TakesTheKernelsBytesAndTheDeviceOnlyWhereTheCallIsRefused) {
  testing::TempHome home;
  const auto device = home.root() / "urandom";
  // The unnamed stream closes at the end of the statement, so the digits are in the file before
  // anything reads it.
  std::ofstream(device) << "0123456789";
  const auto short_device = home.root() / "short";
  std::ofstream(short_device) << "01";
  struct Case {
    const char* name;
    std::deque<Answer> answers;
    std::filesystem::path device;
    const char* bytes;  // nullptr: refused with `error`
    const char* error;
  };
  const Case cases[] = {
      {"the whole request at once", {}, home.root() / "missing", "kkkkkkkk", nullptr},
      {"short answers asked again",
       {{0, 3}, {0, 3}, {0, 1}},
       home.root() / "missing",
       "kkkkkkkk",
       nullptr},
      {"an interrupted call asked again",
       {{EINTR, 0}},
       home.root() / "missing",
       "kkkkkkkk",
       nullptr},
      {"no such call", {{ENOSYS, 0}}, device, "01234567", nullptr},
      {"the call filtered after some bytes", {{0, 3}, {EPERM, 0}}, device, "kkk01234", nullptr},
      {"neither source",
       {{ENOSYS, 0}},
       home.root() / "missing",
       nullptr,
       "No source of random numbers: No such file or directory (os error 2)"},
      {"a device that ends",
       {{ENOSYS, 0}},
       short_device,
       nullptr,
       "No source of random numbers: Input/output error (os error 5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning the whole queue also drops any answers the previous case left unused.
    answers = c.answers;
    // Named so that the pointer `sources` takes from it stays valid through the call.
    const std::string device_path = c.device.string();
    const Sources sources{scripted_kernel, device_path.c_str()};
    // Eight bytes fit within the ten of `device` but not the two of `short_device`, which ends
    // early.
    std::vector<std::uint8_t> bytes(8);
    if (c.bytes != nullptr) {
      fill_from(bytes, sources);
      EXPECT_EQ(text_of(bytes), c.bytes);
    } else {
      try {
        fill_from(bytes, sources);
        ADD_FAILURE() << "no refusal";
      } catch (const std::runtime_error& refusal) {
        EXPECT_STREQ(refusal.what(), c.error);
      }
    }
  }
  // The queue outlives this test, so it is left empty for whatever runs next.
  answers.clear();
}

TEST(Random, HexDigitsAreLowerCaseAndFresh) {
  // Odd counts matter because a byte makes two hex digits: 5 digits need three bytes and half of
  // the last.
  for (std::size_t count : {1u, 5u, 16u, 33u}) {
    const std::string digits = hex_digits(count);
    EXPECT_EQ(digits.size(), count);
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << digits;
  }
  // 32 digits carry 128 bits, so two equal results by chance are out of the question.
  EXPECT_NE(hex_digits(32), hex_digits(32));
}

}  // namespace
}  // namespace gl::random
