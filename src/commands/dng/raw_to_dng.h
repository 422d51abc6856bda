// The camera-raw converter: LibRaw decodes, our libtiff writer stores the raw data as DNG.
#pragma once

#include <string>

#include "core/result.h"

namespace gl::dng {

/// Decodes the first image of the camera-raw file `input` and writes it as DNG to the open,
/// empty file `output_fd` (which stays open; the caller closes it). A mosaic (Bayer or
/// X-Trans) is stored as a CFA DNG with its pattern; full-colour or single-channel data as a
/// linear DNG. The raw values are kept exactly, lossless-JPEG compressed in a sub-image, with
/// black and white levels, active area, default crop, colour matrix, orientation, an RGB
/// thumbnail in the main directory and Software "GrainLedger".
/// Error: the decoder's or the writer's text; a full disk's text names `shown`, the file the
/// output is for.
Result<void> write_dng_from_raw(const std::string& input, int output_fd, const std::string& shown);

}  // namespace gl::dng
