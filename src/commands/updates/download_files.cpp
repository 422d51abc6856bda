// Safe download names, SHA-256 of files and the Downloads folder check.
#include "commands/updates/download_files.h"

#include <fcntl.h>
#include <locale.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "core/fs.h"
#include "core/os_error.h"
#include "core/text.h"
#include "platform/folders.h"

namespace gl::updates {

namespace {
constexpr const char* kFallbackName = "GrainLedger-update";
constexpr const char* kNotFoundText = "File not found: ";
constexpr const char* kOutsideText = "Refusing to open a file outside the Downloads folder";
constexpr std::size_t kHashBlock = 65536;

// Letters and digits of any script, by the C library's Unicode tables.
bool is_alphanumeric(long code) {
  if (code < 0) return false;
  if (code < 0x80)
    return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') ||
           (code >= 'A' && code <= 'Z');
  static locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return unicode && iswalnum_l(static_cast<wint_t>(code), unicode);
}

struct Closer {
  void operator()(int* fd) const {
    ::close(*fd);
    delete fd;
  }
};

// True when `inner` is `outer` or lies beneath it, compared component by component.
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty() && std::next(o) == outer.end()) break;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}
}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size());
}

std::string Sha256::hex_digest() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), out, &size);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[out[i] >> 4];
    hex += kHex[out[i] & 15];
  }
  return hex;
}

std::filesystem::path downloads_folder() {
  if (auto downloads = platform::downloads_dir()) return *downloads;
  if (auto home = platform::home_dir()) return *home;
  return ".";
}

std::string safe_filename(std::string_view name) {
  std::string mapped;
  for (std::size_t at = 0; at < name.size();) {
    // An ill-formed byte is one character, replaced like any other that is not kept.
    const text::Decoded d = text::decode_utf8(name, at);
    const long code = d.valid ? static_cast<long>(d.code) : -1;
    bool keep = is_alphanumeric(code) || code == ' ' || code == '-' || code == '.' || code == '_';
    if (keep) {
      mapped.append(name.substr(at, d.length));
    } else {
      mapped += '_';
    }
    at += d.length;
  }
  // Only ASCII white space can remain after the mapping (other spaces are not kept).
  std::string_view kept = text::trim_bytes(mapped);
  while (!kept.empty() && kept.front() == '.') kept.remove_prefix(1);
  if (kept.empty()) return kFallbackName;
  return std::string(kept);
}

Result<std::string> sha256_of_file(const std::filesystem::path& path) {
  auto opened = fs::open_regular(path);
  if (!opened) return opened.failure();
  const int fd = *opened;
  std::unique_ptr<int, Closer> file(new int(fd));
  Sha256 digest;
  std::vector<char> block(kHashBlock);
  for (;;) {
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (got == 0) break;
    digest.update(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
  return digest.hex_digest();
}

Result<std::filesystem::path> ensure_in_downloads(const std::string& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (error || path.empty()) return fail(kNotFoundText + path);
  auto folder = downloads_folder();
  auto canonical_folder = std::filesystem::canonical(folder, error);
  if (error) canonical_folder = folder;
  if (!is_within(canonical, canonical_folder)) return fail(kOutsideText);
  return canonical;
}

}  // namespace gl::updates
