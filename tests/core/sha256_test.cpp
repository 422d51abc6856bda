// SHA-256 against the published test vectors, whole and fed in chunks, and the hex form.
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace gl::sha256 {
namespace {

// Hashes each message in one call and again piece by piece, expecting the same digest, then checks
// the hex form alone.
TEST(Sha256Test, PublishedVectorsWholeAndInChunks) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 16));
    EXPECT_EQ(hex_of(c.message), c.digest);
    EXPECT_EQ(of(c.message).size(), 32u);
    Digest chunked;
    // One byte more than 1024 blocks of 64, so later pieces start inside a block; a million bytes
    // take 16 updates, the last of 16945. The empty message gets no update at all before
    // finishing.
    for (std::size_t at = 0; at < c.message.size(); at += 65537) {
      chunked.update(std::string_view(c.message).substr(at, 65537));
    }
    EXPECT_EQ(chunked.finish_hex(), c.digest);
  }
}

TEST(Sha256Test, HexWritesEachByteAsTwoLowerCaseDigits) {
  // The length is given because the first byte is zero and would otherwise end the string.
  EXPECT_EQ(hex(std::string("\x00\x01\xab\xff\x7f", 5)), "0001abff7f");
  EXPECT_EQ(hex(""), "");
}

}  // namespace
}  // namespace gl::sha256
