// The photo-format lists, each written once.
#include "models/photo_formats.h"

#include <array>

namespace gl::models {
namespace {

// Holds fixed tables of raw file extensions and crop factors and hands them out as read-only spans
// over static storage, so callers may keep them. Each extension is lower case without a dot. The
// array size must match the entries: too small a list would leave empty extensions at the end.
constexpr std::array<std::string_view, 25> kPreviewRawExtensions = {
    "dng", "arw", "cr2", "cr3", "nef", "nrw", "orf", "rw2", "raf", "pef", "srw", "srf", "sr2",
    "crw", "mrw", "3fr", "fff", "iiq", "mef", "mos", "erf", "kdc", "dcr", "x3f", "rwl"};

// Contains each preview extension above plus 14 more, such as "raw" and "data".
constexpr std::array<std::string_view, 39> kCameraRawExtensions = {
    "arw", "cr2", "cr3", "nef", "orf", "raf", "rw2", "dng", "crw", "mrw", "pef", "srw", "3fr",
    "ari", "bay", "cap", "dcs", "dcr", "drf", "eip", "erf", "fff", "iiq", "k25", "kdc", "mef",
    "mos", "nrw", "obm", "ptx", "pxn", "r3d", "raw", "rwl", "rwz", "sr2", "srf", "x3f", "data"};

// Relative to "35mm" at 1.0: smaller formats lie above it, larger ones below.
constexpr CropFactor kCropFactors[] = {
    {"35mm", 1.0},
    {"aps", 1.5},
    {"110", 2.7},
    {"instant", 1.2},
    {"medium_format_6x4.5", 0.75},
    {"medium_format_6x6", 0.62},
    {"medium_format_6x7", 0.55},
    {"medium_format_6x8", 0.5},
    {"medium_format_6x9", 0.5},
    {"medium_format_6x12", 0.45},
    {"large_format_4x5", 0.27},
    {"large_format_8x10", 0.135},
};

}  // namespace

std::span<const std::string_view> preview_raw_extensions() { return kPreviewRawExtensions; }

std::span<const std::string_view> camera_raw_extensions() { return kCameraRawExtensions; }

std::span<const CropFactor> crop_factors() { return kCropFactors; }

}  // namespace gl::models
