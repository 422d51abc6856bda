// A lossless JPEG encoder (process 14, first-order prediction) for 16-bit raw samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gl::dng {

/// Encodes `rows` rows of `columns` interleaved samples of `components` components each
/// (so a row holds columns * components samples, `row_stride` samples apart) as one lossless
/// JPEG stream: SOF3 with 16-bit precision, predictor 1, an optimal Huffman table for the data.
/// Every value is stored exactly.
std::string encode_lossless_jpeg(const std::uint16_t* samples, std::size_t row_stride,
                                 unsigned columns, unsigned rows, unsigned components);

}  // namespace gl::dng
