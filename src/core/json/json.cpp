// Parsing whole JSON texts into Values, converting between key orders, and found texts.
#include "core/json/json.h"

#include <type_traits>

#include "core/json/json_format.h"
#include "core/json/json_scanner.h"

namespace gl::json {
namespace {

// Turns JSON text into a Value, copies trees between the sorted and the ordered object type, and
// names a value for messages. One template serves both directions of the copy: it switches on the
// source type, rebuilds containers by calling itself for each child, and copies scalars by their
// stored type. The source is left unchanged, and the recursion goes as deep as the value is
// nested.
template <class To, class From>
To convert(const From& from) {
  switch (from.type()) {
    case From::value_t::object: {
      To out = To::object();
      auto& members = *out.template get_ptr<typename To::object_t*>();
      if constexpr (std::is_same_v<To, Ordered>) {
        // Keys are unique already: append without the ordered map's linear search.
        auto& slots = static_cast<typename Ordered::object_t::Container&>(members);
        // ordered_map derives from this vector, so filling slots fills the object in out.
        slots.reserve(from.size());
        for (const auto& [key, item] : from.items()) slots.emplace_back(key, convert<To>(item));
      } else {
        for (const auto& [key, item] : from.items())
          members.insert_or_assign(key, convert<To>(item));
      }
      return out;
    }
    case From::value_t::array: {
      To out = To::array();
      auto& items = *out.template get_ptr<typename To::array_t*>();
      items.reserve(from.size());
      for (const auto& item : from) items.push_back(convert<To>(item));
      return out;
    }
    case From::value_t::string:
      return To(from.template get_ref<const std::string&>());
    case From::value_t::boolean:
      return To(from.template get<bool>());
    // Signed and unsigned integers are copied separately because 18446744073709551615 fits just
    // the unsigned type, while -1 needs the signed one.
    case From::value_t::number_integer:
      return To(from.template get<std::int64_t>());
    case From::value_t::number_unsigned:
      return To(from.template get<std::uint64_t>());
    case From::value_t::number_float:
      return To(from.template get<double>());
    case From::value_t::binary:
      return To(from.get_binary());
    // Both end as null, the value of a default-constructed To.
    case From::value_t::null:
    case From::value_t::discarded:
      break;
  }
  return To();
}

}  // namespace

Result<Value> parse(std::string_view text) {
  internal::Scanner scanner(text);
  try {
    Value out;
    scanner.parse_value(out, 0);
    // Runs once the value is complete; an Error thrown here discards that value too, so the caller
    // gets a whole document or a failure.
    scanner.end();
    return out;
  } catch (const Error& e) {
    // Just reading errors become a failure; other exceptions, such as std::bad_alloc, pass through
    // to the caller.
    return fail(e.what());
  }
}

Ordered to_ordered(const Value& value) { return convert<Ordered>(value); }

// The declaration order is lost here, and a later to_ordered can't bring it back.
Value to_sorted(const Ordered& value) { return convert<Value>(value); }

std::string found_text(const Value& value) {
  // number_found_text reads the member that kind selects, so each numeric case has to set kind and
  // its matching member together: -1 sets kSigned and i.
  internal::Number number;
  switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
      return "null";
    case Value::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_unsigned:
      number.kind = internal::Number::Kind::kUnsigned;
      number.u = value.get<std::uint64_t>();
      return internal::number_found_text(number);
    case Value::value_t::number_integer:
      number.kind = internal::Number::Kind::kSigned;
      number.i = value.get<std::int64_t>();
      return internal::number_found_text(number);
    case Value::value_t::number_float:
      number.kind = internal::Number::Kind::kFloat;
      number.d = value.get<double>();
      return internal::number_found_text(number);
    case Value::value_t::string:
      return internal::string_found_text(value.get_ref<const std::string&>());
    case Value::value_t::array:
    case Value::value_t::binary:
      return "sequence";
    case Value::value_t::object:
      return "map";
  }
  return "null";
}

}  // namespace gl::json
