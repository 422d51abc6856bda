// The libvips pipeline: shrink-on-load where the format allows it, then sRGB, three bands,
// eight bits and the JPEG saver chosen explicitly (never from a file name).
#include "commands/previews/vips_jpeg.h"

#include <unistd.h>
#include <vips/vips.h>

#include <mutex>

namespace gl::previews {
namespace {

constexpr const char* kUndetected = "Failed to detect image format: ";
constexpr const char* kUndecoded = "Failed to decode image: ";
constexpr const char* kProgramName = "grainledger";

// libvips' error buffer, trimmed, and cleared for the next operation.
std::string take_error() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? "unknown error" : text.substr(first, last - first + 1);
}

// Owns one reference of a GObject.
template <class T>
struct Ref {
  T* object = nullptr;
  ~Ref() {
    if (object) g_object_unref(object);
  }
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T** out() { return &object; }
};

// A fresh source over the descriptor from its start (libvips keeps its own copy of it).
VipsSource* source_at_start(int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return nullptr;
  return vips_source_new_from_descriptor(fd);
}

}  // namespace

Result<void> start_vips() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    if (VIPS_INIT(kProgramName) != 0) {
      failure = take_error();
      return;
    }
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    vips_cache_set_max_files(0);
  });
  if (!failure.empty()) return fail(failure);
  return ok();
}

Result<std::string> shrink_to_jpeg(int fd, std::uint32_t target_px, int quality) {
  if (auto started = start_vips(); !started) return fail(kUndecoded + started.error());
  Ref<VipsSource> source;
  source.object = source_at_start(fd);
  if (!source.object) return fail(kUndetected + take_error());
  if (!vips_foreign_find_load_source(source.object)) return fail(kUndetected + take_error());

  // One or three bands, or CMYK: the thumbnail reader can shrink while it decodes. Any other
  // layout has bands beyond colour (alpha, infrared) that must not take part in the scaling,
  // so they are dropped from the decoded image first.
  Ref<VipsImage> header;
  header.object =
      vips_image_new_from_source(source.object, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
  if (!header.object) return fail(kUndecoded + take_error());
  const int bands = vips_image_get_bands(header.object);
  const bool cmyk = vips_image_guess_interpretation(header.object) == VIPS_INTERPRETATION_CMYK;
  const int size = static_cast<int>(target_px);

  Ref<VipsImage> scaled;
  if (bands == 1 || bands == 3 || (bands == 4 && cmyk)) {
    Ref<VipsSource> again;
    again.object = source_at_start(fd);
    if (!again.object || vips_thumbnail_source(again.object, scaled.out(), size, "height", size,
                                               "size", VIPS_SIZE_DOWN, nullptr) != 0) {
      return fail(kUndecoded + take_error());
    }
  } else {
    Ref<VipsImage> colour;
    const int keep = bands >= 3 ? 3 : 1;
    if (vips_extract_band(header.object, colour.out(), 0, "n", keep, nullptr) != 0 ||
        vips_thumbnail_image(colour.object, scaled.out(), size, "height", size, "size",
                             VIPS_SIZE_DOWN, nullptr) != 0) {
      return fail(kUndecoded + take_error());
    }
  }

  Ref<VipsImage> srgb, three, eight;
  if (vips_colourspace(scaled.object, srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
    return fail(kUndecoded + take_error());
  }
  VipsImage* current = srgb.object;
  if (vips_image_get_bands(current) > 3) {
    if (vips_extract_band(current, three.out(), 0, "n", 3, nullptr) != 0) {
      return fail(kUndecoded + take_error());
    }
    current = three.object;
  }
  if (vips_image_get_format(current) != VIPS_FORMAT_UCHAR) {
    if (vips_cast_uchar(current, eight.out(), nullptr) != 0) return fail(kUndecoded + take_error());
    current = eight.object;
  }
  void* bytes = nullptr;
  size_t length = 0;
  if (vips_jpegsave_buffer(current, &bytes, &length, "Q", quality, "strip", TRUE, "interlace",
                           FALSE, nullptr) != 0) {
    return fail(kUndecoded + take_error());
  }
  std::string jpeg(static_cast<const char*>(bytes), length);
  g_free(bytes);
  return jpeg;
}

}  // namespace gl::previews
