// The photo formats the back end tells apart, one list per use: the camera-raw files the
// preview generator decodes, the camera-raw files the tag writer treats as raw, and the 35 mm
// crop factor of each film format and frame size.
#pragma once

#include <span>
#include <string_view>

namespace gl::models {

/// Lower-case extensions (no ".") of the files the preview generator treats as camera raw:
/// the files the page cannot show itself.
std::span<const std::string_view> preview_raw_extensions();

/// Lower-case extensions (no ".") of the files the tag writer and the eraser treat as camera
/// raw; DNG and CRW included.
std::span<const std::string_view> camera_raw_extensions();

struct CropFactor {
  std::string_view key;
  double factor;
};

/// The 35 mm crop factor of each format key ("aps", "medium_format_6x4.5", …); a key not in
/// the list has the factor 1.
std::span<const CropFactor> crop_factors();

}  // namespace gl::models
