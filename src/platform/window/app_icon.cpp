/*
 * Compiles the icon's pixels into the program and wraps them in a pixbuf without copying.
 */
#include "platform/window/app_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace gl::window {

const std::array<std::uint8_t, kAppIconSize * kAppIconSize * 4>& app_icon_rgba() {
  static constexpr std::array<std::uint8_t, kAppIconSize* kAppIconSize* 4> kPixels = {
#include "platform/window/app_icon_pixels.inc"
  };
  return kPixels;
}

GdkPixbuf* app_icon_pixbuf() {
  const auto& pixels = app_icon_rgba();
  // Each row takes 32 * 4 = 128 bytes; no destroy callback is given because the pixels are static.
  return gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, kAppIconSize,
                                  kAppIconSize, kAppIconSize * 4, nullptr, nullptr);
}

}  // namespace gl::window
