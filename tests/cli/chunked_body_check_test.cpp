// The chunked body's framing as the loopback server follows it while its HTTP library reads
// the body: only 1*HEXDIG [";" extension] CR LF is a chunk-size line.
#include <gtest/gtest.h>

#include <string>

#include "cli/request_head.h"

namespace gl::cli {
namespace {

// Feeds chunked bodies to ChunkedBodyCheck and compares how each ends: complete, acceptable but
// unfinished, or refused. Every body goes in once whole and once a byte at a time, since the
// answer must not depend on how the input is split. The first test covers the syntax without
// passing a limit; the second sets a limit of 10 bytes and also tells the two reasons for refusal
// apart.
enum class Verdict { kWhole, kSoFar, kRefused };

Verdict check(const std::string& body, bool byte_by_byte) {
  ChunkedBodyCheck check;
  if (byte_by_byte) {
    for (char c : body) {
      if (!check.take(std::string_view(&c, 1))) return Verdict::kRefused;
    }
  } else if (!check.take(body)) {
    return Verdict::kRefused;
  }
  // Reached only when every take was accepted, so a body that is not done here is merely cut
  // short.
  return check.done() ? Verdict::kWhole : Verdict::kSoFar;
}

TEST(ChunkedBodyCheckTest, TakesOnlyHexadecimalSizesWithAnOptionalExtension) {
  struct Case {
    const char* name;
    std::string body;
    Verdict verdict;
  };
  // With "5;" in front, the size line comes to two bytes more than kMaxChunkSizeLine.
  const std::string long_extension(ChunkedBodyCheck::kMaxChunkSizeLine, 'e');
  // Sixteen digits "f" are the largest 64-bit size, while "1" and sixteen zeros is 2^64, one more
  // than fits. In the case with CR LF as data, the first two pairs are the four data bytes and the
  // third closes the chunk. In "hello!" the "!" stands where that closing CR must be.
  const Case cases[] = {
      {"one chunk", "5\r\nhello\r\n0\r\n\r\n", Verdict::kWhole},
      {"two chunks, upper and lower case", "a\r\n0123456789\r\nA\r\n0123456789\r\n0\r\n\r\n",
       Verdict::kWhole},
      {"an extension", "5;ext\r\nhello\r\n0;last\r\n\r\n", Verdict::kWhole},
      {"an extension with a quoted value", "5;n=\"a b\"\r\nhello\r\n0\r\n\r\n", Verdict::kWhole},
      {"leading zeros", "0005\r\nhello\r\n000\r\n\r\n", Verdict::kWhole},
      {"CR LF within the data", "4\r\n\r\n\r\n\r\n0\r\n\r\n", Verdict::kWhole},
      {"sixteen digits", "ffffffffffffffff\r\nab", Verdict::kSoFar},
      {"a body under way", "5\r\nhel", Verdict::kSoFar},
      {"a 0x prefix", "0x5\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"a blank after", "5 \r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"a blank before", " 5\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"a tab after", "5\t\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"a plus sign", "+5\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"a minus sign", "-5\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"no digits", "\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"an extension without digits", ";ext\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"a blank before the extension", "5 ;ext\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"a bare LF ending the size", "5\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"a bare CR ending the size", "5\rhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"a control byte in the extension", "5;e\x01t\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"a bare LF in the extension", "5;e\nt\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"seventeen digits", "10000000000000000\r\n", Verdict::kRefused},
      {"data longer than its size", "5\r\nhello!\r\n0\r\n\r\n", Verdict::kRefused},
      {"a trailer field", "5\r\nhello\r\n0\r\nX-Trailer: 1\r\n\r\n", Verdict::kRefused},
      {"a size line too long", "5;" + long_extension + "\r\nhello\r\n0\r\n\r\n", Verdict::kRefused},
      {"bytes after the end", "0\r\n\r\nX", Verdict::kRefused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check(c.body, false), c.verdict) << c.name;
    EXPECT_EQ(check(c.body, true), c.verdict) << c.name << ", byte by byte";
  }
}

// The chunks' data may come to the limit, not past it; the size that passes it is refused at
// the digit that does, before its line ends, and told apart from a malformed body.
TEST(ChunkedBodyCheckTest, RefusesTheChunkSizeThatTakesTheBodyPastItsLimit) {
  // Splits a refusal by its cause, which Verdict does not.
  enum class Seen { kWhole, kSoFar, kTooLarge, kMalformed };
  struct Case {
    const char* name;
    std::string body;
    Seen seen;
  };
  // Sizes are hexadecimal and add up across chunks: "a" is exactly 10, "b" is 11, "10" is 16, and
  // 5 followed by 6 makes 11. After a full 10 bytes a further size of 1 is too much, but the
  // closing 0 adds nothing.
  const Case cases[] = {
      {"one chunk at the limit", "a\r\n0123456789\r\n0\r\n\r\n", Seen::kWhole},
      {"two chunks at the limit", "5\r\nhello\r\n5\r\nworld\r\n0\r\n\r\n", Seen::kWhole},
      {"one chunk past it, its line unended", "b", Seen::kTooLarge},
      {"past it with leading zeros", "000b\r\n", Seen::kTooLarge},
      {"a second chunk past it", "5\r\nhello\r\n6\r\n", Seen::kTooLarge},
      {"a digit too many", "10\r\n", Seen::kTooLarge},
      {"sixteen digits", "7fffffffffffffff\r\n", Seen::kTooLarge},
      {"at the limit, the next chunk announced", "a\r\n0123456789\r\n1\r\n", Seen::kTooLarge},
      {"malformed within the limit", "0x5\r\nhello\r\n0\r\n\r\n", Seen::kMalformed},
      {"under way within the limit", "9\r\nhel", Seen::kSoFar},
  };
  for (const Case& c : cases) {
    for (bool byte_by_byte : {false, true}) {
      // The check carries state from one take to the next, so each run needs a fresh one.
      ChunkedBodyCheck check(10);
      bool held = true;
      if (byte_by_byte) {
        // Once a byte is refused, `held` short-circuits the remaining takes, so too_large() below
        // is asked about the state at the refusal.
        for (char b : c.body) held = held && check.take(std::string_view(&b, 1));
      } else {
        held = check.take(c.body);
      }
      // done() is asked only of an accepted body and too_large() only of a refused one.
      const Seen seen = held ? (check.done() ? Seen::kWhole : Seen::kSoFar)
                             : (check.too_large() ? Seen::kTooLarge : Seen::kMalformed);
      EXPECT_EQ(seen, c.seen) << c.name << (byte_by_byte ? ", byte by byte" : "");
    }
  }
}

}  // namespace
}  // namespace gl::cli
