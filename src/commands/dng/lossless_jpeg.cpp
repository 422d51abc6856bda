// Lossless JPEG: differences to the left (or upper) neighbour of the same component, coded by
// their magnitude category with a Huffman table built for the data, then the extra bits.
#include "commands/dng/lossless_jpeg.h"

#include <algorithm>
#include <array>
#include <vector>

namespace gl::dng {
namespace {

constexpr unsigned kPrecision = 16;
constexpr unsigned kCategories = 17;  // 0 … 16

struct Table {
  std::array<std::uint8_t, 17> counts{};  // counts[len] of codes of each length 1 … 16
  std::vector<std::uint8_t> symbols;      // in code order
  std::array<std::uint16_t, kCategories> code{};
  std::array<std::uint8_t, kCategories> length{};
};

// The difference of a sample to its prediction, modulo 2^16, as -32768 … 32767.
inline int difference(std::uint16_t sample, std::uint16_t prediction) {
  int d = static_cast<int>(static_cast<std::uint16_t>(sample - prediction));
  return d >= 32768 ? d - 65536 : d;
}

inline unsigned category(int d) {
  if (d == 0) return 0;
  if (d == -32768) return 16;
  const unsigned magnitude = static_cast<unsigned>(d < 0 ? -d : d);
  return 32u - static_cast<unsigned>(__builtin_clz(magnitude));
}

// Walks every sample with its prediction, calling `visit(difference)` in coding order.
template <class Visit>
void for_each_difference(const std::uint16_t* samples, std::size_t row_stride, unsigned columns,
                         unsigned rows, unsigned components, Visit&& visit) {
  const std::uint16_t first = static_cast<std::uint16_t>(1u << (kPrecision - 1));
  for (unsigned r = 0; r < rows; ++r) {
    const std::uint16_t* row = samples + r * row_stride;
    const std::uint16_t* above = r ? row - row_stride : nullptr;
    for (unsigned c = 0; c < components; ++c) visit(difference(row[c], above ? above[c] : first));
    const unsigned n = columns * components;
    for (unsigned i = components; i < n; ++i) visit(difference(row[i], row[i - components]));
  }
}

// Code lengths of at most 16 bits with no all-ones code, as the JPEG standard builds them.
Table build_table(std::array<std::uint64_t, kCategories> frequency) {
  constexpr int kSymbols = kCategories + 1;  // one reserved symbol keeps all-ones codes out
  std::array<std::uint64_t, kSymbols> freq{};
  std::copy(frequency.begin(), frequency.end(), freq.begin());
  freq[kCategories] = 1;
  std::array<int, kSymbols> size{};
  std::array<int, kSymbols> others;
  others.fill(-1);
  for (;;) {
    int c1 = -1, c2 = -1;
    for (int i = 0; i < kSymbols; ++i) {
      if (freq[i] && (c1 < 0 || freq[i] <= freq[c1])) c1 = i;
    }
    for (int i = 0; i < kSymbols; ++i) {
      if (freq[i] && i != c1 && (c2 < 0 || freq[i] <= freq[c2])) c2 = i;
    }
    if (c2 < 0) break;
    freq[c1] += freq[c2];
    freq[c2] = 0;
    for (++size[c1]; others[c1] >= 0; ++size[c1]) c1 = others[c1];
    others[c1] = c2;
    for (++size[c2]; others[c2] >= 0; ++size[c2]) c2 = others[c2];
  }
  std::array<int, 40> bits{};
  for (int i = 0; i < kSymbols; ++i) {
    if (size[i]) ++bits[size[i]];
  }
  for (int i = 39; i > 16; --i) {
    while (bits[i] > 0) {
      int j = i - 2;
      while (bits[j] == 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    }
  }
  int longest = 16;
  while (bits[longest] == 0) --longest;
  bits[longest] -= 1;  // the reserved symbol's code

  Table table;
  for (int len = 1; len <= 16; ++len) table.counts[len] = static_cast<std::uint8_t>(bits[len]);
  // Symbols by code length, shortest first; the reserved one had the longest and is dropped.
  std::vector<std::pair<int, int>> order;
  for (int i = 0; i < static_cast<int>(kCategories); ++i) {
    if (size[i]) order.emplace_back(size[i], i);
  }
  std::stable_sort(order.begin(), order.end());
  std::uint16_t code = 0;
  std::size_t next = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int k = 0; k < bits[len]; ++k, ++next) {
      const int symbol = order[next].second;
      table.symbols.push_back(static_cast<std::uint8_t>(symbol));
      table.code[symbol] = code++;
      table.length[symbol] = static_cast<std::uint8_t>(len);
    }
    code = static_cast<std::uint16_t>(code << 1);
  }
  return table;
}

// Writes into a buffer sized for the worst case (32 bits a sample, every byte stuffed), so the
// hot loop never checks for room.
class BitWriter {
 public:
  explicit BitWriter(char* out) : out_(out) {}
  void put(std::uint32_t value, unsigned count) {
    accumulator_ = (accumulator_ << count) | (value & ((1u << count) - 1u));
    filled_ += count;
    while (filled_ >= 8) {
      filled_ -= 8;
      const auto byte = static_cast<unsigned char>(accumulator_ >> filled_);
      *out_++ = static_cast<char>(byte);
      if (byte == 0xFF) *out_++ = '\0';
    }
  }
  char* finish() {
    if (filled_) put(0x7F, 8 - filled_);  // pad with one-bits
    return out_;
  }

 private:
  char* out_;
  std::uint64_t accumulator_ = 0;
  unsigned filled_ = 0;
};

void put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xFF));
}

}  // namespace

std::string encode_lossless_jpeg(const std::uint16_t* samples, std::size_t row_stride,
                                 unsigned columns, unsigned rows, unsigned components) {
  std::array<std::uint64_t, kCategories> frequency{};
  for_each_difference(samples, row_stride, columns, rows, components,
                      [&](int d) { ++frequency[category(d)]; });
  const Table table = build_table(frequency);

  std::string out;
  out += "\xFF\xD8";  // start of image
  out += "\xFF\xC4";  // Huffman table 0
  put16(out, 2 + 1 + 16 + static_cast<unsigned>(table.symbols.size()));
  out.push_back('\0');
  for (int len = 1; len <= 16; ++len) out.push_back(static_cast<char>(table.counts[len]));
  for (auto symbol : table.symbols) out.push_back(static_cast<char>(symbol));
  out += "\xFF\xC3";  // lossless, Huffman coded
  put16(out, 8 + 3 * components);
  out.push_back(static_cast<char>(kPrecision));
  put16(out, rows);
  put16(out, columns);
  out.push_back(static_cast<char>(components));
  for (unsigned c = 0; c < components; ++c) {
    out.push_back(static_cast<char>(c + 1));
    out.push_back('\x11');
    out.push_back('\0');
  }
  out += "\xFF\xDA";  // start of scan
  put16(out, 6 + 2 * components);
  out.push_back(static_cast<char>(components));
  for (unsigned c = 0; c < components; ++c) {
    out.push_back(static_cast<char>(c + 1));
    out.push_back('\0');  // table 0 for every component
  }
  out.push_back('\x01');  // predictor 1: the sample to the left
  out.push_back('\0');
  out.push_back('\0');  // no point transform

  // One scratch buffer per thread, kept between calls: no page faults for every tile.
  thread_local std::vector<char> scratch;
  const std::size_t worst = static_cast<std::size_t>(columns) * rows * components * 8 + 16;
  if (scratch.size() < worst) scratch.resize(worst);
  BitWriter bits(scratch.data());
  for_each_difference(samples, row_stride, columns, rows, components, [&](int d) {
    const unsigned cat = category(d);
    if (cat == 0 || cat == 16) {
      bits.put(table.code[cat], table.length[cat]);
      return;
    }
    // The code and the extra bits (the low bits of d, or of d - 1 when negative) in one go.
    const std::uint32_t extra = static_cast<std::uint32_t>(d < 0 ? d - 1 : d) & ((1u << cat) - 1u);
    bits.put((static_cast<std::uint32_t>(table.code[cat]) << cat) | extra, table.length[cat] + cat);
  });
  out.append(scratch.data(), static_cast<std::size_t>(bits.finish() - scratch.data()));
  out += "\xFF\xD9";  // end of image
  return out;
}

}  // namespace gl::dng
