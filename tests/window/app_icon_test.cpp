// The application icon's pixels: the 32 x 32 image the window shows.
#include "platform/window/app_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

namespace gl::window {
namespace {

// Checks the icon in both its forms, first as raw RGBA bytes and then as the GdkPixbuf.
TEST(AppIcon, Is32By32RgbaWithClearCornersAndADrawnCentre) {
  const auto& pixels = app_icon_rgba();
  // 32 * 32 pixels of 4 bytes make 4096; a wrong size stops here, before any indexing.
  ASSERT_EQ(pixels.size(), 4096u);
  // Alpha is each pixel's fourth byte: (31, 31) reads index 4095, the last.
  const auto alpha = [&](int x, int y) { return pixels[(y * kAppIconSize + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 16), 255);
  EXPECT_EQ(alpha(16, 4), 255);

  GdkPixbuf* pixbuf = app_icon_pixbuf();
  ASSERT_NE(pixbuf, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 32);
  EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
  g_object_unref(pixbuf);
}

}  // namespace
}  // namespace gl::window
