// The libvips pipeline: shrink-on-load where the format allows it, then sRGB, three bands,
// eight bits and the JPEG saver chosen explicitly (never from a file name).
//
// libvips and its seventy-odd libraries are loaded on first use rather than linked: loading
// them would otherwise add tens of milliseconds to every start of the program and of the
// command-line tool, which runs once per photo in scripts.
#include "commands/previews/vips_jpeg.h"

#include <dlfcn.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace gl::previews {
namespace {

constexpr const char* kUndetected = "Failed to detect image format: ";
constexpr const char* kUndecoded = "Failed to decode image: ";
constexpr const char* kUnencoded = "Failed to encode preview: ";
constexpr const char* kProgramName = "grainledger";
constexpr const char* kLibrary = "libvips.so.42";

// The entry points this file calls, found in the library loaded at run time.
// clang-format off
#define GL_VIPS_ENTRIES(X) \
  X(vips_init) \
  X(vips_version) \
  X(vips_error_buffer) \
  X(vips_error_clear) \
  X(vips_cache_set_max) \
  X(vips_cache_set_max_mem) \
  X(vips_cache_set_max_files) \
  X(vips_source_new_from_descriptor) \
  X(vips_foreign_find_load_source) \
  X(vips_image_new_from_source) \
  X(vips_image_get_bands) \
  X(vips_image_get_format) \
  X(vips_image_guess_interpretation) \
  X(vips_thumbnail_source) \
  X(vips_thumbnail_image) \
  X(vips_extract_band) \
  X(vips_colourspace) \
  X(vips_cast_uchar) \
  X(vips_image_copy_memory) \
  X(vips_jpegsave_buffer) \
  X(g_object_unref) \
  X(g_free)
// clang-format on

// Each member is named and typed after the function it stands for.
struct Vips {
#define GL_VIPS_MEMBER(name) decltype(&::name) name = nullptr;
  GL_VIPS_ENTRIES(GL_VIPS_MEMBER)
#undef GL_VIPS_MEMBER
};

Vips vips;

// Loads the library and finds every entry point; the text says what is missing.
Result<void> load_vips() {
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return fail(std::string("cannot load libvips: ") + ::dlerror());
#define GL_VIPS_FIND(name)                                                  \
  vips.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  if (!vips.name) return fail("libvips lacks " #name);
  GL_VIPS_ENTRIES(GL_VIPS_FIND)
#undef GL_VIPS_FIND
  if (vips.vips_version(0) != VIPS_MAJOR_VERSION) return fail("libvips version mismatch");
  return ok();
}

// libvips' error buffer, each distinct line once (it often records one fault two or three
// times, once per layer it passed), and cleared for the next operation.
std::string take_error() {
  const std::string buffer = vips.vips_error_buffer();
  vips.vips_error_clear();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= buffer.size()) {
    std::size_t end = buffer.find('\n', start);
    if (end == std::string::npos) end = buffer.size();
    std::string line = buffer.substr(start, end - start);
    const auto first = line.find_first_not_of(" \t\r");
    const auto last = line.find_last_not_of(" \t\r");
    if (first != std::string::npos) {
      line = line.substr(first, last - first + 1);
      if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
    }
    start = end + 1;
  }
  if (lines.empty()) return "unknown error";
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// Owns one reference of a GObject.
template <class T>
struct Ref {
  T* object = nullptr;
  ~Ref() {
    if (object) vips.g_object_unref(object);
  }
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T** out() { return &object; }
};

// A fresh source over the descriptor from its start (libvips keeps its own copy of it).
VipsSource* source_at_start(int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return nullptr;
  return vips.vips_source_new_from_descriptor(fd);
}

}  // namespace

Result<void> start_vips() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    if (auto loaded = load_vips(); !loaded) {
      failure = loaded.error();
      return;
    }
    if (vips.vips_init(kProgramName) != 0) {
      failure = take_error();
      return;
    }
    vips.vips_cache_set_max(0);
    vips.vips_cache_set_max_mem(0);
    vips.vips_cache_set_max_files(0);
  });
  if (!failure.empty()) return fail(failure);
  return ok();
}

Result<std::string> shrink_to_jpeg(int fd, std::uint32_t target_px, int quality) {
  if (auto started = start_vips(); !started) return fail(kUndecoded + started.error());
  Ref<VipsSource> source;
  source.object = source_at_start(fd);
  if (!source.object) return fail(kUndetected + take_error());
  if (!vips.vips_foreign_find_load_source(source.object)) return fail(kUndetected + take_error());

  // One or three bands, or CMYK: the thumbnail reader can shrink while it decodes. Any other
  // layout has bands beyond colour (alpha, infrared) that must not take part in the scaling,
  // so they are dropped from the decoded image first.
  Ref<VipsImage> header;
  header.object =
      vips.vips_image_new_from_source(source.object, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
  if (!header.object) return fail(kUndecoded + take_error());
  const int bands = vips.vips_image_get_bands(header.object);
  const bool cmyk = vips.vips_image_guess_interpretation(header.object) == VIPS_INTERPRETATION_CMYK;
  const int size = static_cast<int>(target_px);

  Ref<VipsImage> scaled;
  if (bands == 1 || bands == 3 || (bands == 4 && cmyk)) {
    Ref<VipsSource> again;
    again.object = source_at_start(fd);
    if (!again.object || vips.vips_thumbnail_source(again.object, scaled.out(), size, "height",
                                                    size, "size", VIPS_SIZE_DOWN, nullptr) != 0) {
      return fail(kUndecoded + take_error());
    }
  } else {
    Ref<VipsImage> colour;
    const int keep = bands >= 3 ? 3 : 1;
    if (vips.vips_extract_band(header.object, colour.out(), 0, "n", keep, nullptr) != 0 ||
        vips.vips_thumbnail_image(colour.object, scaled.out(), size, "height", size, "size",
                                  VIPS_SIZE_DOWN, nullptr) != 0) {
      return fail(kUndecoded + take_error());
    }
  }

  Ref<VipsImage> srgb, three, eight;
  if (vips.vips_colourspace(scaled.object, srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
    return fail(kUndecoded + take_error());
  }
  VipsImage* current = srgb.object;
  if (vips.vips_image_get_bands(current) > 3) {
    if (vips.vips_extract_band(current, three.out(), 0, "n", 3, nullptr) != 0) {
      return fail(kUndecoded + take_error());
    }
    current = three.object;
  }
  if (vips.vips_image_get_format(current) != VIPS_FORMAT_UCHAR) {
    if (vips.vips_cast_uchar(current, eight.out(), nullptr) != 0)
      return fail(kUndecoded + take_error());
    current = eight.object;
  }
  // The pipeline runs only when its pixels are asked for: decoded here, a broken file is told
  // from a JPEG that cannot be written (a side beyond the format's 65,500 pixels).
  Ref<VipsImage> decoded;
  decoded.object = vips.vips_image_copy_memory(current);
  if (!decoded.object) return fail(kUndecoded + take_error());
  void* bytes = nullptr;
  size_t length = 0;
  if (vips.vips_jpegsave_buffer(decoded.object, &bytes, &length, "Q", quality, "strip", TRUE,
                                "interlace", FALSE, nullptr) != 0) {
    return fail(kUnencoded + take_error());
  }
  std::string jpeg(static_cast<const char*>(bytes), length);
  vips.g_free(bytes);
  return jpeg;
}

}  // namespace gl::previews
