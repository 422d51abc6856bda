// The window's application icon: the 32 x 32 image, held as RGBA pixels.
#pragma once

#include <array>
#include <cstdint>

struct _GdkPixbuf;

namespace gl::window {

inline constexpr int kAppIconSize = 32;

/// 32 rows of 32 pixels, four bytes each (red, green, blue, alpha), top row first.
const std::array<std::uint8_t, kAppIconSize * kAppIconSize * 4>& app_icon_rgba();

/// A new pixbuf over the icon's pixels (which live as long as the program); the caller owns
/// the reference.
_GdkPixbuf* app_icon_pixbuf();

}  // namespace gl::window
