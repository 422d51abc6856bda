// Binding records to JSON: each record declares its fields once, and the same declaration
// reads the object form, the array form (fields in declaration order) and writes it back.
//
//   struct Point { std::string name; std::optional<std::string> note; };
//   template <> struct gl::json::Record<Point> {
//     static constexpr std::string_view kName = "Point";
//     static constexpr auto fields() {
//       return std::make_tuple(field("name", &Point::name), field("note", &Point::note));
//     }
//   };
//   gl::json::from_text<Point>(text);  gl::json::to_json(point);
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "core/json/json_source.h"

namespace gl::json {

/// Specialise for a record type: kName and fields() (a tuple of field(...) entries).
template <class T>
struct Record;

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(Record<T>::kName)>> : std::true_type {};

/// How one C++ type is read from a Source and written as JSON. Specialise for custom types
/// (date-times, enumerations with their own texts).
template <class T, class = void>
struct Codec;

template <>
struct Codec<std::string> {
  static std::string read(Source& s) { return s.read_string("a string"); }
  static Ordered write(const std::string& v) { return v; }
};
template <>
struct Codec<bool> {
  static bool read(Source& s) { return s.read_bool("a boolean"); }
  static Ordered write(bool v) { return v; }
};
template <>
struct Codec<std::uint32_t> {
  static std::uint32_t read(Source& s) {
    return static_cast<std::uint32_t>(
        s.read_unsigned("u32", std::numeric_limits<std::uint32_t>::max()));
  }
  static Ordered write(std::uint32_t v) { return v; }
};
template <>
struct Codec<std::uint64_t> {
  static std::uint64_t read(Source& s) {
    return s.read_unsigned("u64", std::numeric_limits<std::uint64_t>::max());
  }
  static Ordered write(std::uint64_t v) { return v; }
};
template <>
struct Codec<std::int32_t> {
  static std::int32_t read(Source& s) {
    return static_cast<std::int32_t>(s.read_signed("i32", std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max()));
  }
  static Ordered write(std::int32_t v) { return v; }
};
template <>
struct Codec<std::int64_t> {
  static std::int64_t read(Source& s) {
    return s.read_signed("i64", std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max());
  }
  static Ordered write(std::int64_t v) { return v; }
};
template <>
struct Codec<double> {
  static double read(Source& s) { return s.read_double("f64"); }
  static Ordered write(double v) { return v; }
};
template <>
struct Codec<Value> {
  static Value read(Source& s) { return s.read_any(); }
  static Ordered write(const Value& v) { return to_ordered(v); }
};

/// null reads as absent; anything else by the inner codec.
template <class T>
struct Codec<std::optional<T>> {
  static std::optional<T> read(Source& s) {
    if (s.take_null()) return std::nullopt;
    return Codec<T>::read(s);
  }
  static Ordered write(const std::optional<T>& v) { return v ? Codec<T>::write(*v) : Ordered(); }
};

template <class T>
struct Codec<std::vector<T>> {
  static std::vector<T> read(Source& s) {
    std::vector<T> out;
    s.begin_array("a sequence");
    while (s.next_element()) out.push_back(Codec<T>::read(s));
    return out;
  }
  static Ordered write(const std::vector<T>& v) {
    Ordered out = Ordered::array();
    for (const auto& item : v) out.push_back(Codec<T>::write(item));
    return out;
  }
};

/// Maps keep their keys sorted; a key repeated in text keeps its last value.
template <class T>
struct Codec<std::map<std::string, T>> {
  static std::map<std::string, T> read(Source& s) {
    std::map<std::string, T> out;
    s.begin_object("a map");
    while (auto key = s.next_key()) out.insert_or_assign(std::move(*key), Codec<T>::read(s));
    return out;
  }
  static Ordered write(const std::map<std::string, T>& v) {
    Ordered out = Ordered::object();
    for (const auto& [key, item] : v) out[key] = Codec<T>::write(item);
    return out;
  }
};

// ---- field declarations -------------------------------------------------------------------

/// No default: a missing key is "missing field `x`" unless the member is optional.
struct NoDefault {};

template <class T, class M, class C, class D>
struct Field {
  std::string_view name;
  M T::*member;
  D fallback;
  using Member = M;
  using Default = D;
  using CodecType = C;
};

/// A field read and written by the member type's Codec.
template <class T, class M>
constexpr auto field(std::string_view name, M T::*member) {
  return Field<T, M, Codec<M>, NoDefault>{name, member, {}};
}
/// A field with a default taken when its key is absent.
template <class T, class M, class D>
constexpr auto field_or(std::string_view name, M T::*member, D fallback) {
  return Field<T, M, Codec<M>, D>{name, member, fallback};
}
/// A field read and written by a codec of its own (e.g. a date-time with its own messages).
template <class C, class T, class M>
constexpr auto field_with(std::string_view name, M T::*member) {
  return Field<T, M, C, NoDefault>{name, member, {}};
}

namespace detail {
template <class M>
struct IsOptional : std::false_type {};
template <class M>
struct IsOptional<std::optional<M>> : std::true_type {};

std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string invalid_length(std::size_t found, std::string_view expected);
std::string struct_expected(std::string_view name);
std::string struct_length(std::string_view name, std::size_t count);
}  // namespace detail

template <class T>
struct Codec<T, std::enable_if_t<IsRecord<T>::value>> {
  static T read(Source& s) {
    constexpr auto fields = Record<T>::fields();
    constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
    static const std::string expected = detail::struct_expected(Record<T>::kName);
    T out{};
    Kind kind = s.peek();
    if (kind == Kind::kArray) {
      // Array form: fields by position. When the array ends early, defaulted fields take their
      // default and the first other field is refused with the count read so far.
      s.begin_array(expected);
      std::size_t index = 0;
      bool ended = false;
      std::apply(
          [&](const auto&... f) {
            (
                [&] {
                  using F = std::decay_t<decltype(f)>;
                  if (!ended && !s.next_element()) ended = true;
                  if (!ended) {
                    out.*(f.member) = F::CodecType::read(s);
                  } else if constexpr (!std::is_same_v<typename F::Default, NoDefault>) {
                    out.*(f.member) = f.fallback;
                  } else {
                    s.fail(detail::invalid_length(index,
                                                  detail::struct_length(Record<T>::kName, count)));
                  }
                  ++index;
                }(),
                ...);
          },
          fields);
      if (!ended) s.end_array(count);
      return out;
    }
    if (kind != Kind::kObject) s.invalid_type(expected);
    s.begin_object(expected);
    bool seen[count > 0 ? count : 1] = {};
    while (auto key = s.next_key()) {
      bool matched = false;
      std::size_t index = 0;
      std::apply(
          [&](const auto&... f) {
            (
                [&] {
                  if (!matched && f.name == *key) {
                    matched = true;
                    if (seen[index]) s.fail(detail::duplicate_field(f.name));
                    seen[index] = true;
                    out.*(f.member) = std::decay_t<decltype(f)>::CodecType::read(s);
                  }
                  ++index;
                }(),
                ...);
          },
          fields);
      if (!matched) s.skip();
    }
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                using F = std::decay_t<decltype(f)>;
                if (!seen[index]) {
                  if constexpr (!std::is_same_v<typename F::Default, NoDefault>) {
                    out.*(f.member) = f.fallback;
                  } else if constexpr (!detail::IsOptional<typename F::Member>::value) {
                    s.fail(detail::missing_field(f.name));
                  }
                }
                ++index;
              }(),
              ...);
        },
        fields);
    return out;
  }

  static Ordered write(const T& value) {
    Ordered out = Ordered::object();
    std::apply(
        [&](const auto&... f) {
          ((out[std::string(f.name)] =
                std::decay_t<decltype(f)>::CodecType::write(value.*(f.member))),
           ...);
        },
        Record<T>::fields());
    return out;
  }
};

// ---- entry points -------------------------------------------------------------------------

/// Reads a T from one whole JSON text; messages end with " at line L column C".
template <class T>
Result<T> from_text(std::string_view text) {
  auto source = text_source(text);
  try {
    T out = Codec<T>::read(*source);
    finish(*source);
    return out;
  } catch (const Error& e) {
    return fail(e.what());
  }
}

/// Reads a T from a parsed Value; messages carry no position.
template <class T>
Result<T> from_value(const Value& value) {
  auto source = value_source(value);
  try {
    return Codec<T>::read(*source);
  } catch (const Error& e) {
    return fail(e.what());
  }
}

/// Writes a T as JSON with record keys in declaration order.
template <class T>
Ordered to_json(const T& value) {
  return Codec<T>::write(value);
}

/// Writes a T as a Value (record keys in ascending byte order).
template <class T>
Value to_value(const T& value) {
  return to_sorted(Codec<T>::write(value));
}

}  // namespace gl::json
