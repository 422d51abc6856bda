// SHA-256 digests and the lower-case hexadecimal form every digest of the program is shown,
// compared and sent in.
#pragma once

#include <string>
#include <string_view>

namespace gl::sha256 {

/// A running SHA-256 digest, fed a chunk at a time (downloads hashed as they arrive).
class Digest {
 public:
  Digest();
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  void update(std::string_view bytes);
  /// The 32 bytes of the digest; call once, after the last update.
  std::string finish();
  /// finish() as 64 lower-case hexadecimal digits.
  std::string finish_hex();

 private:
  void* context_;
};

/// The 32 bytes of the SHA-256 digest of `bytes`.
std::string of(std::string_view bytes);
/// of(bytes) as 64 lower-case hexadecimal digits.
std::string hex_of(std::string_view bytes);

/// Each byte as two lower-case hexadecimal digits ("\x01\xab" gives "01ab").
std::string hex(std::string_view bytes);

}  // namespace gl::sha256
