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
#include "platform/folders.h"

namespace gl::updates {

namespace {
constexpr const char* kFallbackName = "GrainLedger-update";
constexpr const char* kNotFoundText = "File not found: ";
constexpr const char* kOutsideText = "Refusing to open a file outside the Downloads folder";
constexpr std::size_t kHashBlock = 65536;

// Decodes one UTF-8 character at `at`; an ill-formed byte decodes as itself with length 1 and
// the value -1, so it is replaced like any other disallowed character.
long decode(std::string_view s, std::size_t at, std::size_t& length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t need = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (need == 0 || lead > 0xF4 || at + need > s.size()) return -1;
  long value = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < need; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return -1;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMin[need] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
  length = need;
  return value;
}

// Letters and digits of any script, by the C library's Unicode tables.
bool is_alphanumeric(long code) {
  if (code < 0) return false;
  if (code < 0x80)
    return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') ||
           (code >= 'A' && code <= 'Z');
  static locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return unicode && iswalnum_l(static_cast<wint_t>(code), unicode);
}

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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
    std::size_t length;
    long code = decode(name, at, length);
    bool keep = is_alphanumeric(code) || code == ' ' || code == '-' || code == '.' || code == '_';
    if (keep) {
      mapped.append(name.substr(at, length));
    } else {
      mapped += '_';
    }
    at += length;
  }
  // Only ASCII white space can remain after the mapping (other spaces are not kept).
  std::size_t begin = 0, end = mapped.size();
  while (begin < end && is_white(mapped[begin])) ++begin;
  while (end > begin && is_white(mapped[end - 1])) --end;
  while (begin < end && mapped[begin] == '.') ++begin;
  if (begin == end) return kFallbackName;
  return mapped.substr(begin, end - begin);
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
