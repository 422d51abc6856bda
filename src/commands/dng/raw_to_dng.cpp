// LibRaw decodes the camera-raw file; the raw values go unchanged into a DNG written on libtiff:
// an RGB thumbnail in IFD0 and the raw image, lossless-JPEG coded in tiles, in one sub-IFD.
#include "commands/dng/raw_to_dng.h"

#include <fcntl.h>
#include <libraw/libraw.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "commands/app.h"
#include "commands/dng/lossless_jpeg.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/safe_write/temporary_file.h"

namespace gl::dng {
namespace {

constexpr const char* kFloatUnsupported = "Floating-point raw data is not supported";
constexpr const char* kLayoutUnsupported = "Unsupported colour filter layout";
constexpr const char* kNoRawData = "The raw file holds no image data";
constexpr const char* kWriteFailed = "Failed to write DNG: ";
constexpr const char* kOutputName = "output.dng";
constexpr const char* kTruncatedInput = "File is truncated or unreadable: ";

constexpr std::uint16_t kPhotometricCfa = 32803;
constexpr std::uint16_t kPhotometricLinearRaw = 34892;
constexpr std::uint16_t kCompressionLosslessJpeg = 7;
constexpr std::uint16_t kIlluminantD65 = 21;
constexpr unsigned kThumbnailSide = 256;
constexpr unsigned kTileSide = 256;

// XYZ (D65) to linear sRGB: the colour matrix of a camera the decoder knows nothing about.
constexpr float kXyzToSrgb[3][3] = {{3.2404542f, -1.5371385f, -0.4985314f},
                                    {-0.9692660f, 1.8760108f, 0.0415560f},
                                    {0.0556434f, -0.2040259f, 1.0572252f}};

// Everything the writer takes from the decoder, in DNG terms.
struct RawData {
  unsigned raw_width = 0, raw_height = 0;
  unsigned top = 0, left = 0, width = 0, height = 0;  // active area
  unsigned samples = 1;                               // per pixel: 1 (mosaic, grey) or 3
  bool mosaic = false;
  // Sample access: `base` rows `row_stride` samples apart, pixels `pixel_step` apart.
  const std::uint16_t* base = nullptr;
  std::size_t row_stride = 0;
  unsigned pixel_step = 1;

  unsigned cfa_rows = 0, cfa_cols = 0;
  std::vector<std::uint8_t> cfa;           // plane of each pattern position
  std::vector<std::uint8_t> plane_colors;  // DNG colour codes of the planes
  unsigned planes = 1;                     // colour planes (3 for RGB, 4 for CMYG …)

  unsigned black_rows = 1, black_cols = 1;
  std::vector<float> black;  // black_rows * black_cols * samples
  std::uint32_t white = 65535;
  unsigned crop_x = 0, crop_y = 0, crop_width = 0, crop_height = 0;  // within the active area
  std::vector<float> color_matrix;                                   // planes × 3, XYZ → camera
  std::uint16_t illuminant = 21;                                     // of the matrix (D65)
  std::vector<float> as_shot_neutral;                                // planes, or empty
  std::vector<float> camera_to_srgb;                                 // 3 × planes
  std::vector<float> white_balance;                                  // planes
  std::uint16_t orientation = 1;
  std::string make, model, unique_model;

  std::uint16_t at(unsigned row, unsigned col, unsigned sample) const {
    return base[row * row_stride + static_cast<std::size_t>(col) * pixel_step + sample];
  }
};

std::string decoder_text(int code) {
  return code > 0 ? os_error_text(code) : std::string(libraw_strerror(code));
}

int plane_code(char letter) {
  switch (letter) {
    case 'R':
      return 0;
    case 'G':
      return 1;
    case 'B':
      return 2;
    case 'C':
      return 3;
    case 'M':
      return 4;
    case 'Y':
      return 5;
    case 'W':
      return 6;
    default:
      return -1;
  }
}

// The pattern of colour indices of the decoder (relative to the active area's corner, as DNG
// has it) turned into DNG planes named by their colour letters.
Result<void> read_pattern(LibRaw& raw, RawData& out) {
  const auto& idata = raw.imgdata.idata;
  std::vector<int> index;  // decoder colour index per pattern position
  if (idata.filters == 9) {
    out.cfa_rows = out.cfa_cols = 6;
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) index.push_back(idata.xtrans[r][c]);
  } else if (idata.filters >= 1000) {
    // The decoder's code spans 8 rows by 2 columns; most cameras repeat every 2 rows.
    unsigned period = 8;
    for (unsigned p : {2u, 4u}) {
      bool repeats = true;
      for (unsigned r = 0; r < 8 && repeats; ++r)
        for (unsigned c = 0; c < 2; ++c) repeats = repeats && raw.FC(r, c) == raw.FC(r % p, c);
      if (repeats) {
        period = p;
        break;
      }
    }
    out.cfa_rows = period;
    out.cfa_cols = 2;
    for (unsigned r = 0; r < period; ++r)
      for (unsigned c = 0; c < 2; ++c) index.push_back(raw.FC(r, c));
  } else {
    return fail(kLayoutUnsupported);
  }
  // Planes in the order of the decoder's colour description ("RGBG": R, G, B).
  std::vector<int> plane_of_index(4, -1);
  for (int i = 0; i < 4 && idata.cdesc[i]; ++i) {
    const int code = plane_code(idata.cdesc[i]);
    if (code < 0) return fail(kLayoutUnsupported);
    auto found = std::find(out.plane_colors.begin(), out.plane_colors.end(), code);
    if (found == out.plane_colors.end()) {
      out.plane_colors.push_back(static_cast<std::uint8_t>(code));
      found = out.plane_colors.end() - 1;
    }
    plane_of_index[i] = static_cast<int>(found - out.plane_colors.begin());
  }
  for (int i : index) {
    if (i < 0 || i > 3 || plane_of_index[i] < 0) return fail(kLayoutUnsupported);
    out.cfa.push_back(static_cast<std::uint8_t>(plane_of_index[i]));
  }
  out.planes = static_cast<unsigned>(out.plane_colors.size());
  return ok();
}

// The decoder's colour index (0 … 3) at a position of the active area.
int colour_index(LibRaw& raw, unsigned row, unsigned col) {
  const auto& idata = raw.imgdata.idata;
  if (idata.filters == 9) return idata.xtrans[row % 6][col % 6];
  return raw.FC(static_cast<int>(row), static_cast<int>(col));
}

void read_levels(LibRaw& raw, RawData& out) {
  const auto& color = raw.imgdata.color;
  const unsigned* cblack = color.cblack;
  const unsigned pr = cblack[4], pc = cblack[5];
  const bool has_pattern = pr && pc && pr * pc <= LIBRAW_CBLACK_SIZE - 6;
  unsigned rows = out.mosaic ? out.cfa_rows : 1, cols = out.mosaic ? out.cfa_cols : 1;
  if (has_pattern && std::lcm(rows, pr) <= 16 && std::lcm(cols, pc) <= 16) {
    rows = std::lcm(rows, pr);
    cols = std::lcm(cols, pc);
  }
  out.black_rows = rows;
  out.black_cols = cols;
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned c = 0; c < cols; ++c) {
      const unsigned pattern = has_pattern ? cblack[6 + (r % pr) * pc + c % pc] : 0;
      for (unsigned s = 0; s < out.samples; ++s) {
        const int index = out.mosaic ? colour_index(raw, r, c) : static_cast<int>(s);
        out.black.push_back(static_cast<float>(color.black + cblack[index & 3] + pattern));
      }
    }
  }
  out.white = color.maximum ? color.maximum : 65535;
}

void read_crop(LibRaw& raw, RawData& out) {
  const auto& sizes = raw.imgdata.sizes;
  const auto& levels = raw.imgdata.color.dng_levels;
  unsigned x = 0, y = 0, w = out.width, h = out.height;
  if (raw.imgdata.idata.dng_version && levels.default_crop[2] && levels.default_crop[3]) {
    x = levels.default_crop[0];
    y = levels.default_crop[1];
    w = levels.default_crop[2];
    h = levels.default_crop[3];
  } else if (sizes.raw_inset_crop.cwidth && sizes.raw_inset_crop.cwidth != 0xFFFF &&
             sizes.raw_inset_crop.cheight && sizes.raw_inset_crop.cheight != 0xFFFF &&
             sizes.raw_inset_crop.cleft != 0xFFFF && sizes.raw_inset_crop.ctop != 0xFFFF &&
             sizes.raw_inset_crop.cleft >= out.left && sizes.raw_inset_crop.ctop >= out.top) {
    x = sizes.raw_inset_crop.cleft - out.left;
    y = sizes.raw_inset_crop.ctop - out.top;
    w = sizes.raw_inset_crop.cwidth;
    h = sizes.raw_inset_crop.cheight;
  }
  if (!w || !h || x + w > out.width || y + h > out.height) {
    x = y = 0;
    w = out.width;
    h = out.height;
  }
  out.crop_x = x;
  out.crop_y = y;
  out.crop_width = w;
  out.crop_height = h;
}

void read_colour(LibRaw& raw, RawData& out) {
  const auto& color = raw.imgdata.color;
  const unsigned planes = out.planes;
  auto nonzero = [planes](const float(*m)[3]) {
    for (unsigned r = 0; r < planes; ++r)
      for (unsigned c = 0; c < 3; ++c)
        if (m[r][c] != 0.0f) return true;
    return false;
  };
  // A DNG source keeps its own matrices (the one for daylight first); other cameras have the
  // decoder's table entry; a camera it does not know is taken as linear sRGB.
  const float(*matrix)[3] = nullptr;
  for (int pass = 0; pass < 2 && !matrix; ++pass) {
    for (const auto& entry : color.dng_color) {
      if ((pass == 1 || entry.illuminant == kIlluminantD65) && nonzero(entry.colormatrix)) {
        matrix = entry.colormatrix;
        if (entry.illuminant && entry.illuminant < 0xFFFF) out.illuminant = entry.illuminant;
        break;
      }
    }
  }
  if (!matrix && nonzero(color.cam_xyz)) matrix = color.cam_xyz;
  for (unsigned r = 0; r < planes; ++r)
    for (unsigned c = 0; c < 3; ++c)
      out.color_matrix.push_back(matrix ? matrix[r][c] : kXyzToSrgb[std::min(r, 2u)][c]);

  // The decoder's multipliers per colour index; the planes take the first index of each.
  bool as_shot = true;
  std::vector<float> multiplier(planes, 1.0f);
  for (unsigned p = 0; p < planes; ++p) {
    const float m = color.cam_mul[p];
    if (!(m > 0.0f)) as_shot = false;
    multiplier[p] = m;
  }
  if (!as_shot) {
    for (unsigned p = 0; p < planes; ++p) {
      const float m = color.pre_mul[p];
      multiplier[p] = m > 0.0f ? m : 1.0f;
    }
  }
  const float green = planes > 1 && multiplier[1] > 0.0f ? multiplier[1] : multiplier[0];
  for (unsigned p = 0; p < planes; ++p) {
    out.white_balance.push_back(multiplier[p] / green);
    if (as_shot) out.as_shot_neutral.push_back(green / multiplier[p]);
  }
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned p = 0; p < planes; ++p) out.camera_to_srgb.push_back(color.rgb_cam[r][p]);

  static constexpr char kOrientation[] = "12435867";
  out.orientation = static_cast<std::uint16_t>(kOrientation[raw.imgdata.sizes.flip & 7] - '0');
  const auto& idata = raw.imgdata.idata;
  out.make = idata.make;
  out.model = idata.model;
  out.unique_model = color.UniqueCameraModel[0] ? std::string(color.UniqueCameraModel)
                                                : (out.make + " " + out.model);
  if (out.unique_model == " ") out.unique_model = "Unknown camera";
}

Result<RawData> describe(LibRaw& raw) {
  const auto& sizes = raw.imgdata.sizes;
  const auto& rawdata = raw.imgdata.rawdata;
  const auto& idata = raw.imgdata.idata;
  RawData out;
  out.raw_width = sizes.raw_width;
  out.raw_height = sizes.raw_height;
  out.top = sizes.top_margin;
  out.left = sizes.left_margin;
  out.width = sizes.width;
  out.height = sizes.height;
  if (!out.raw_width || !out.raw_height || !out.width || !out.height ||
      out.left + out.width > out.raw_width || out.top + out.height > out.raw_height) {
    return fail(kNoRawData);
  }
  if (rawdata.float_image || rawdata.float3_image || rawdata.float4_image) {
    return fail(kFloatUnsupported);
  }
  if (rawdata.raw_image && idata.filters) {
    out.mosaic = true;
    out.base = rawdata.raw_image;
    out.row_stride = sizes.raw_pitch / 2;
    if (auto pattern = read_pattern(raw, out); !pattern) return pattern.failure();
  } else if (rawdata.raw_image) {
    out.base = rawdata.raw_image;
    out.row_stride = sizes.raw_pitch / 2;
    out.plane_colors = {1};
  } else if (rawdata.color4_image || rawdata.color3_image) {
    out.samples = idata.colors == 1 ? 1 : 3;
    out.pixel_step = rawdata.color4_image ? 4 : 3;
    out.base = rawdata.color4_image ? &rawdata.color4_image[0][0] : &rawdata.color3_image[0][0];
    out.row_stride = sizes.raw_pitch / 2;
    out.planes = out.samples;
    out.plane_colors =
        out.samples == 3 ? std::vector<std::uint8_t>{0, 1, 2} : std::vector<std::uint8_t>{1};
  } else {
    return fail(kNoRawData);
  }
  if (!out.mosaic) out.planes = out.samples;
  read_levels(raw, out);
  read_crop(raw, out);
  read_colour(raw, out);
  return out;
}

// A small rendering for the main directory: one sample block of the pattern per thumbnail
// pixel, black-subtracted, white-balanced, to sRGB with a plain gamma.
std::vector<std::uint8_t> render_thumbnail(const RawData& raw, unsigned& tw, unsigned& th) {
  const unsigned block =
      raw.mosaic ? (raw.cfa_rows == 6 ? 3 : std::max(raw.cfa_rows, raw.cfa_cols)) : 1;
  const unsigned longest = std::max(raw.width, raw.height);
  const unsigned step = std::max(block, (longest + kThumbnailSide - 1) / kThumbnailSide);
  tw = std::max(1u, raw.width / step);
  th = std::max(1u, raw.height / step);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(tw) * th * 3);
  const float range = std::max(1.0f, static_cast<float>(raw.white) - raw.black[0]);
  for (unsigned y = 0; y < th; ++y) {
    for (unsigned x = 0; x < tw; ++x) {
      float sum[8] = {}, count[8] = {};
      const unsigned r0 = y * step, c0 = x * step;
      for (unsigned dr = 0; dr < block && r0 + dr < raw.height; ++dr) {
        for (unsigned dc = 0; dc < block && c0 + dc < raw.width; ++dc) {
          const unsigned r = r0 + dr, c = c0 + dc;
          const unsigned bi =
              ((r % raw.black_rows) * raw.black_cols + c % raw.black_cols) * raw.samples;
          for (unsigned s = 0; s < raw.samples; ++s) {
            const unsigned plane =
                raw.mosaic ? raw.cfa[(r % raw.cfa_rows) * raw.cfa_cols + c % raw.cfa_cols] : s;
            const float v =
                static_cast<float>(raw.at(raw.top + r, raw.left + c, s)) - raw.black[bi + s];
            sum[plane] += std::max(0.0f, v);
            count[plane] += 1.0f;
          }
        }
      }
      float camera[8];
      for (unsigned p = 0; p < raw.planes; ++p) {
        camera[p] = count[p] ? sum[p] / count[p] / range * raw.white_balance[p] : 0.0f;
      }
      for (unsigned k = 0; k < 3; ++k) {
        float v = 0.0f;
        if (raw.planes == 1) {
          v = camera[0];
        } else {
          for (unsigned p = 0; p < raw.planes; ++p)
            v += raw.camera_to_srgb[k * raw.planes + p] * camera[p];
        }
        v = std::clamp(v, 0.0f, 1.0f);
        rgb[(static_cast<std::size_t>(y) * tw + x) * 3 + k] =
            static_cast<std::uint8_t>(std::lround(std::pow(v, 1.0f / 2.2f) * 255.0f));
      }
    }
  }
  return rgb;
}

// Tiles are multiples of 16 and, across, never wider than the image: LibRaw reads a tile
// wider than the whole image as if its rows were only the image's width.
unsigned tile_width(unsigned extent) {
  return std::max(16u, std::min(extent, kTileSide) / 16 * 16);
}
unsigned tile_length(unsigned extent) {
  return std::max(16u, (std::min(extent, kTileSide) + 15) / 16 * 16);
}

// Every tile, coded on a few threads; tiles past the image's edge repeat its last samples.
std::vector<std::string> encode_tiles(const RawData& raw, unsigned tw, unsigned th) {
  const unsigned across = (raw.raw_width + tw - 1) / tw;
  const unsigned down = (raw.raw_height + th - 1) / th;
  const unsigned count = across * down;
  std::vector<std::string> tiles(count);
  std::atomic<unsigned> next{0};
  auto work = [&] {
    std::vector<std::uint16_t> buffer(static_cast<std::size_t>(tw) * th * raw.samples);
    for (unsigned t; (t = next.fetch_add(1)) < count;) {
      const unsigned row0 = (t / across) * th, col0 = (t % across) * tw;
      for (unsigned y = 0; y < th; ++y) {
        const unsigned row = std::min(row0 + y, raw.raw_height - 1);
        std::uint16_t* dst = buffer.data() + static_cast<std::size_t>(y) * tw * raw.samples;
        for (unsigned x = 0; x < tw; ++x) {
          const unsigned col = std::min(col0 + x, raw.raw_width - 1);
          for (unsigned s = 0; s < raw.samples; ++s) *dst++ = raw.at(row, col, s);
        }
      }
      // A mosaic row is coded as two interleaved components, so each sample is predicted from
      // the one two columns to its left, usually of the same colour.
      if (raw.mosaic) {
        tiles[t] = encode_lossless_jpeg(buffer.data(), tw, tw / 2, th, 2);
      } else {
        tiles[t] = encode_lossless_jpeg(buffer.data(), static_cast<std::size_t>(tw) * raw.samples,
                                        tw, th, raw.samples);
      }
    }
  };
  const unsigned threads =
      std::max(1u, std::min({count, std::max(1u, std::thread::hardware_concurrency()), 8u}));
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (auto& thread : pool) thread.join();
  return tiles;
}

// libtiff's first error, and the system's error of that moment: a write that failed for a
// full disk has no better text than the system's, with the file it stopped.
struct TiffError {
  std::string text;
  int system_error = 0;
};

int collect_error(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap) {
  const int system_error = errno;
  auto* error = static_cast<TiffError*>(user_data);
  if (!error->text.empty()) return 1;
  char buffer[512];
  std::vsnprintf(buffer, sizeof buffer, fmt, ap);
  error->text = module ? std::string(module) + ": " + buffer : std::string(buffer);
  error->system_error = system_error;
  return 1;
}

int ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The DNG file being written: libtiff over a duplicate of the output's descriptor, closed
// (and the duplicate with it) whichever way the writing ends. libtiff's first error is kept
// for the failure's text; a full disk's text names `shown`, the file the output is for.
class DngFile {
 public:
  explicit DngFile(std::string shown)
      : shown_(std::move(shown)), options_(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree) {}
  DngFile(const DngFile&) = delete;
  DngFile& operator=(const DngFile&) = delete;
  ~DngFile() {
    if (tif_ != nullptr) TIFFClose(tif_);
  }

  /// Opens libtiff for writing on a duplicate of `fd`. Error: "Failed to write DNG: {why}".
  Result<void> open(int fd) {
    TIFFOpenOptionsSetErrorHandlerExtR(options_.get(), collect_error, &error_);
    errno = 0;
    TIFFOpenOptionsSetWarningHandlerExtR(options_.get(), ignore_warning, nullptr);
    fs::UniqueFd own_fd(::dup(fd));
    if (!own_fd) return fail(kWriteFailed + last_os_error_text());
    tif_ = TIFFFdOpenExt(own_fd.get(), kOutputName, "w", options_.get());
    if (tif_ == nullptr) return fail(kWriteFailed + reason("cannot open"));
    own_fd.release();  // libtiff's now, closed by TIFFClose
    return ok();
  }

  TIFF* get() const { return tif_; }

  /// Closes the file; `written` says whether every step of the writing succeeded. Error:
  /// "Failed to write DNG: {libtiff's first error}", also when only the closing reports one,
  /// or "… write error" for a failed step libtiff gave no reason for.
  Result<void> close(bool written) {
    TIFFClose(std::exchange(tif_, nullptr));
    if (!written) return fail(kWriteFailed + reason("write error"));
    if (!error_.text.empty()) return fail(kWriteFailed + reason(""));
    return ok();
  }

 private:
  std::string reason(const char* unexplained) const {
    const int system = error_.system_error;
    if (system == ENOSPC || system == EDQUOT) return fs::write_error_text(system, shown_);
    return error_.text.empty() ? std::string(unexplained) : error_.text;
  }

  std::string shown_;
  TiffError error_;
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options_;
  TIFF* tif_ = nullptr;
};

// IFD0: the thumbnail and the tags of the whole file. False when libtiff failed.
bool write_main_directory(TIFF* tif, const RawData& raw) {
  unsigned tw = 0, th = 0;
  const std::vector<std::uint8_t> thumbnail = render_thumbnail(raw, tw, th);
  static const unsigned char kVersion[4] = {1, 4, 0, 0};
  static const unsigned char kBackwardVersion[4] = {1, 1, 0, 0};

  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, tw);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, th);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, th);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, raw.orientation);
  if (!raw.make.empty()) TIFFSetField(tif, TIFFTAG_MAKE, raw.make.c_str());
  if (!raw.model.empty()) TIFFSetField(tif, TIFFTAG_MODEL, raw.model.c_str());
  TIFFSetField(tif, TIFFTAG_SOFTWARE, kProductName);
  TIFFSetField(tif, TIFFTAG_DNGVERSION, kVersion);
  TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, kBackwardVersion);
  TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, raw.unique_model.c_str());
  if (raw.planes > 1) {
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, static_cast<int>(raw.color_matrix.size()),
                 raw.color_matrix.data());
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, raw.illuminant);
    if (!raw.as_shot_neutral.empty()) {
      TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, static_cast<int>(raw.as_shot_neutral.size()),
                   raw.as_shot_neutral.data());
    }
  }
  std::uint64_t sub_ifd[1] = {0};
  TIFFSetField(tif, TIFFTAG_SUBIFD, 1, sub_ifd);
  for (unsigned y = 0; y < th; ++y) {
    auto* row = const_cast<std::uint8_t*>(thumbnail.data() + static_cast<std::size_t>(y) * tw * 3);
    if (TIFFWriteScanline(tif, row, y, 0) < 0) return false;
  }
  return TIFFWriteDirectory(tif) != 0;
}

// The sub-IFD: the raw image as decoded. False when libtiff failed.
bool write_raw_directory(TIFF* tif, const RawData& raw) {
  const unsigned tile_w = tile_width(raw.raw_width), tile_h = tile_length(raw.raw_height);
  const std::vector<std::string> tiles = encode_tiles(raw, tile_w, tile_h);
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, raw.raw_width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, raw.raw_height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, raw.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, raw.mosaic ? kPhotometricCfa : kPhotometricLinearRaw);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, kCompressionLosslessJpeg);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile_w);
  TIFFSetField(tif, TIFFTAG_TILELENGTH, tile_h);
  if (raw.mosaic) {
    const std::uint16_t dim[2] = {static_cast<std::uint16_t>(raw.cfa_rows),
                                  static_cast<std::uint16_t>(raw.cfa_cols)};
    std::vector<std::uint8_t> pattern;
    for (auto plane : raw.cfa) pattern.push_back(raw.plane_colors[plane]);
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, static_cast<int>(pattern.size()), pattern.data());
    TIFFSetField(tif, TIFFTAG_CFAPLANECOLOR, static_cast<int>(raw.plane_colors.size()),
                 raw.plane_colors.data());
    TIFFSetField(tif, TIFFTAG_CFALAYOUT, 1);
  }
  const std::uint16_t black_dim[2] = {static_cast<std::uint16_t>(raw.black_rows),
                                      static_cast<std::uint16_t>(raw.black_cols)};
  TIFFSetField(tif, TIFFTAG_BLACKLEVELREPEATDIM, black_dim);
  TIFFSetField(tif, TIFFTAG_BLACKLEVEL, static_cast<int>(raw.black.size()), raw.black.data());
  std::vector<std::uint32_t> white(raw.samples, raw.white);
  TIFFSetField(tif, TIFFTAG_WHITELEVEL, static_cast<int>(white.size()), white.data());
  std::uint32_t active[4] = {raw.top, raw.left, raw.top + raw.height, raw.left + raw.width};
  TIFFSetField(tif, TIFFTAG_ACTIVEAREA, active);
  float origin[2] = {static_cast<float>(raw.crop_x), static_cast<float>(raw.crop_y)};
  float size[2] = {static_cast<float>(raw.crop_width), static_cast<float>(raw.crop_height)};
  TIFFSetField(tif, TIFFTAG_DEFAULTCROPORIGIN, origin);
  TIFFSetField(tif, TIFFTAG_DEFAULTCROPSIZE, size);
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    if (TIFFWriteRawTile(tif, static_cast<std::uint32_t>(t), const_cast<char*>(tiles[t].data()),
                         static_cast<tmsize_t>(tiles[t].size())) < 0) {
      return false;
    }
  }
  return TIFFWriteDirectory(tif) != 0;
}

Result<void> write_dng(const RawData& raw, int fd, const std::string& shown) {
  DngFile file(shown);
  if (auto opened = file.open(fd); !opened) return opened;
  const bool written =
      write_main_directory(file.get(), raw) && write_raw_directory(file.get(), raw);
  return file.close(written);
}

void ignore_data_error(void*, const char*, int) {}

}  // namespace

Result<void> write_dng_from_raw(const std::string& input, int output_fd, const std::string& shown) {
  auto raw = std::make_unique<LibRaw>();
  raw->set_dataerror_handler(ignore_data_error, nullptr);
  // LibRaw says only "Input/output error" for a file it cannot open or read to the end; the
  // system says why it cannot be opened, and a file that opens has ended too soon.
  auto io_failure = [&input]() -> Failure {
    auto opened = fs::open_regular(input);
    if (!opened) return fail(opened.error());
    return fail(kTruncatedInput + input);
  };
  if (int code = raw->open_file(input.c_str()); code != LIBRAW_SUCCESS) {
    if (code == LIBRAW_IO_ERROR) return io_failure();
    return fail(decoder_text(code));
  }
  if (int code = raw->unpack(); code != LIBRAW_SUCCESS) {
    if (code == LIBRAW_IO_ERROR) return io_failure();
    return fail(decoder_text(code));
  }
  auto described = describe(*raw);
  if (!described) return described.failure();
  return write_dng(*described, output_fd, shown);
}

}  // namespace gl::dng
