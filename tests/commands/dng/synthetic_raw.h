// Synthetic camera-raw files for tests and benchmarks: an uncompressed CFA (or linear) DNG
// written with libtiff, holding values that a formula gives, so a decode can be checked exactly.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gl::testing {

struct SyntheticRaw {
  unsigned width = 38, height = 27;  // the whole sensor
  unsigned top = 1, left = 3, active_width = 33, active_height = 23;
  unsigned crop_x = 2, crop_y = 1, crop_width = 29, crop_height = 20;
  unsigned cfa_rows = 2, cfa_cols = 2;
  std::vector<std::uint8_t> pattern = {0, 1, 1, 2};  // DNG colours: 0 R, 1 G, 2 B
  unsigned samples = 1;                              // 3 writes a linear (full-colour) DNG
  std::vector<float> black = {64, 66, 65, 63};       // per position of a 2 × 2 repeat
  std::uint32_t white = 16383;
  std::uint16_t orientation = 1;
  std::string make = "Synthetic", model = "Mosaic";

  /// false: values with every bit in use that jump from pixel to pixel (the hardest case for
  /// the coder); true: smooth gradients with a little noise, as a photo compresses.
  bool smooth = false;
  /// When set, gives the values instead (row, column, sample).
  std::function<std::uint16_t(unsigned, unsigned, unsigned)> values;

  /// The stored value at a sensor position (and sample).
  std::uint16_t value(unsigned row, unsigned col, unsigned sample = 0) const {
    if (values) return values(row, col, sample);
    if (smooth) {
      const unsigned noise = (row * 2654435761u ^ col * 40503u) >> 27;
      return static_cast<std::uint16_t>((row * 3u + col * 2u + sample * 500u + noise) %
                                        (white + 1));
    }
    return static_cast<std::uint16_t>(
        (row * 7919u + col * 104729u + sample * 613u + (row * col) % 97u) % (white + 1));
  }

  static constexpr std::uint16_t kXTrans[36] = {1, 1, 0, 1, 1, 2, 1, 1, 2, 1, 1, 0,
                                                2, 0, 1, 0, 2, 1, 1, 1, 2, 1, 1, 0,
                                                1, 1, 0, 1, 1, 2, 0, 2, 1, 2, 0, 1};
  /// The same sensor with the 6 × 6 pattern of X-Trans sensors.
  static SyntheticRaw xtrans() {
    SyntheticRaw raw;
    raw.width = 41;
    raw.height = 35;
    raw.top = 2;
    raw.left = 1;
    raw.active_width = 37;
    raw.active_height = 31;
    raw.crop_x = raw.crop_y = 0;
    raw.crop_width = 37;
    raw.crop_height = 31;
    raw.cfa_rows = raw.cfa_cols = 6;
    raw.pattern.assign(std::begin(kXTrans), std::end(kXTrans));
    raw.black = {256};
    raw.white = 16383;
    raw.model = "XTrans";
    return raw;
  }

  /// Writes the file; throws on failure.
  void write(const std::filesystem::path& path) const {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) throw std::runtime_error("cannot create " + path.string());
    static const unsigned char kVersion[4] = {1, 4, 0, 0};
    static const float kMatrix[9] = {0.9f, -0.3f, -0.1f, -0.4f, 1.3f, 0.1f, -0.1f, 0.2f, 0.6f};
    static const float kNeutral[3] = {0.5f, 1.0f, 0.7f};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 1 ? 32803 : 34892);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_MAKE, make.c_str());
    TIFFSetField(tif, TIFFTAG_MODEL, model.c_str());
    TIFFSetField(tif, TIFFTAG_DNGVERSION, kVersion);
    const std::string unique = make + " " + model;
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, unique.c_str());
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, kMatrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, kNeutral);
    if (samples == 1) {
      const std::uint16_t dim[2] = {static_cast<std::uint16_t>(cfa_rows),
                                    static_cast<std::uint16_t>(cfa_cols)};
      std::vector<std::uint8_t> bytes(pattern.begin(), pattern.end());
      TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
      TIFFSetField(tif, TIFFTAG_CFAPATTERN, static_cast<int>(bytes.size()), bytes.data());
    }
    const std::uint16_t black_dim[2] = {static_cast<std::uint16_t>(black.size() == 4 ? 2 : 1),
                                        static_cast<std::uint16_t>(black.size() == 4 ? 2 : 1)};
    std::vector<float> levels = black;
    if (samples == 3) levels.assign(3, black[0]);
    TIFFSetField(tif, TIFFTAG_BLACKLEVELREPEATDIM, black_dim);
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, static_cast<int>(levels.size()), levels.data());
    std::vector<std::uint32_t> whites(samples, white);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, static_cast<int>(whites.size()), whites.data());
    std::uint32_t area[4] = {top, left, top + active_height, left + active_width};
    TIFFSetField(tif, TIFFTAG_ACTIVEAREA, area);
    float origin[2] = {static_cast<float>(crop_x), static_cast<float>(crop_y)};
    float size[2] = {static_cast<float>(crop_width), static_cast<float>(crop_height)};
    TIFFSetField(tif, TIFFTAG_DEFAULTCROPORIGIN, origin);
    TIFFSetField(tif, TIFFTAG_DEFAULTCROPSIZE, size);
    std::vector<std::uint16_t> row(static_cast<std::size_t>(width) * samples);
    for (unsigned r = 0; r < height; ++r) {
      for (unsigned c = 0; c < width; ++c)
        for (unsigned s = 0; s < samples; ++s) row[c * samples + s] = value(r, c, s);
      if (TIFFWriteScanline(tif, row.data(), r, 0) < 0) {
        TIFFClose(tif);
        throw std::runtime_error("cannot write " + path.string());
      }
    }
    TIFFClose(tif);
  }
};

}  // namespace gl::testing
