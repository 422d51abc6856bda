// Whether a file is the photo its name says: one table of the formats' leading bytes, the names
// each format takes and the least a file of it holds, and one rule over them, for the check
// before tags are written and for the page's image server alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gl::image {

/// The formats told apart. The camera raws built on TIFF (NEF, CR2, ARW, …) are one format:
/// their first bytes are the same, and the decoder tells them apart itself.
enum class Format : std::uint8_t {
  kJpeg,
  kPng,
  kTiff,
  kBigTiff,
  kHeif,
  kDng,
  kTiffRaw,
  kPhaseOne,
  kCr3,
  kOrf,
  kRw2,
  kRaf,
  kX3f,
  kMrw,
  kCrw,
  kArri,
  kRed,
  kRawzor,
  kNokia,
  kEip,
  kRaw,
  kHeaderlessRaw,
};

/// One leading mark of a format: `bytes` at `offset` from the start of the file.
struct Signature {
  Format format;
  std::size_t offset;
  std::string_view bytes;
};

/// What the table knows of a format besides its marks.
struct FormatInfo {
  Format format;
  std::string_view what;  // in texts: "a JPEG"
  // What a file in this format under another name should do: "name it .jpg". Empty when its
  // marks are too common to name a file after (a ZIP package, Phase One's "IIII").
  std::string_view advice;
  std::uint64_t min_size;  // bytes; a file of the format cannot hold a picture in fewer
  // Raw sensor data with no marks of its own, which the decoder knows by its size: taken when
  // it carries none of the table's marks (it may also have marks of its own, as .raw does).
  bool headerless;
  std::span<const std::string_view> extensions;  // lower case, without "."; none for BigTIFF
};

/// Every leading mark, in the order a file's format is looked up by its bytes.
std::span<const Signature> signatures();

/// Every format, in the order of the enumeration.
std::span<const FormatInfo> formats();

/// The row of `format`.
const FormatInfo& info(Format format);

/// How much of a file's start the marks need: the furthest mark ends here.
inline constexpr std::size_t kHeadBytes = 32;

/// The format a file name's last extension names, in any ASCII letter case ("scan.JPG",
/// "/r/IMG_1.nef"); none for a name without one or with an extension no format takes.
std::optional<Format> format_named(std::string_view file_name);

/// Whether `head`, a file's first bytes, carries one of `format`'s marks; a head that ends
/// before a mark does not carry it.
bool starts_as(Format format, std::string_view head);

/// The format of the first mark in table order that `head` carries; none when it carries none.
std::optional<Format> format_of(std::string_view head);

struct Verdict {
  bool image = false;
  // Why it is not one, when more can be said than that: "it looks like a JPEG: name it .jpg",
  // "only 3 bytes, too few for a JPEG", "the file is empty". Empty for an image.
  std::string problem;
};

/// The rule: a file is an image when its name names a format, its first bytes carry one of
/// that format's marks (a headerless raw: none of the table's marks), and it holds at least
/// the format's `min_size` bytes. `head` is the file's first bytes (kHeadBytes suffice; fewer
/// when the file is shorter) and `size` its whole size. Never reads past `head`.
Verdict judge(std::string_view file_name, std::string_view head, std::uint64_t size);

/// judge on an open file: its first kHeadBytes, read where they lie without moving the file
/// offset, and its size. Not an image when the file is not a regular file or cannot be read.
Verdict judge_file(int fd, std::string_view file_name);

}  // namespace gl::image
