// SHA-256 on OpenSSL's EVP interface.
#include "core/sha256.h"

#include <openssl/evp.h>

namespace gl::sha256 {

// Hashes through one OpenSSL context, which a Digest owns from construction to destruction. Bytes
// go in by update and come out once by finish; the free functions run that sequence for data
// already in memory, and hex turns raw bytes into text.
Digest::Digest() : context_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr);
}

Digest::~Digest() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Digest::update(std::string_view bytes) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size());
}

std::string Digest::finish() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), out, &size);
  // The size is passed because a digest may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(out), size);
}

std::string Digest::finish_hex() { return hex(finish()); }

std::string of(std::string_view bytes) {
  Digest digest;
  digest.update(bytes);
  return digest.finish();
}

std::string hex_of(std::string_view bytes) { return hex(of(bytes)); }

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // As unsigned char, bytes above 0x7F cannot become negative indexes.
  for (unsigned char byte : bytes) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

}  // namespace gl::sha256
