// The Source over an already parsed Value: no positions, each key once in ascending order.
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/json/json_record.h"
#include "core/json/json_source.h"

namespace gl::json {
namespace {

// Walks a Value that is already in memory and offers it through the same Source calls as JSON
// text. One pointer, next_, marks the value that may be read now: a successful read clears it, and
// next_element() or next_key() points it at the next child. Frames remember how far each open
// container has been walked. The source keeps pointers into the Value, which must therefore
// outlive it and stay unchanged.
constexpr std::string_view kFewerElements = "fewer elements in array";

std::string invalid_type_text(const Value& value, std::string_view expected) {
  return "invalid type: " + found_text(value) + ", expected " + std::string(expected);
}

class ValueSource final : public Source {
 public:
  explicit ValueSource(const Value& value) : next_(&value) {}

  Kind peek() override {
    switch (current().type()) {
      case Value::value_t::boolean:
        return Kind::kBool;
      case Value::value_t::number_integer:
      case Value::value_t::number_unsigned:
        return Kind::kInteger;
      case Value::value_t::number_float:
        return Kind::kFloat;
      case Value::value_t::string:
        return Kind::kString;
      case Value::value_t::array:
      case Value::value_t::binary:
        return Kind::kArray;
      case Value::value_t::object:
        return Kind::kObject;
      case Value::value_t::null:
      case Value::value_t::discarded:
        break;
    }
    return Kind::kNull;
  }

  // A value that is not null stays current, so the caller can go on to read it as something else.
  bool take_null() override {
    if (!current().is_null()) return false;
    next_ = nullptr;
    return true;
  }

  bool read_bool(std::string_view expected) override {
    const Value& value = current();
    if (!value.is_boolean()) refuse(value, expected);
    // Clearing next_ does not affect the local reference, which still points into the caller's
    // Value. Clearing comes after the type check, so a refused value stays current.
    next_ = nullptr;
    return value.get<bool>();
  }

  std::string read_string(std::string_view expected) override {
    const Value& value = current();
    if (!value.is_string()) refuse(value, expected);
    next_ = nullptr;
    return value.get_ref<const std::string&>();
  }

  std::uint64_t read_unsigned(std::string_view expected, std::uint64_t max) override {
    const Value& value = current();
    // The unsigned test has to come first, because is_number_integer() is also true for unsigned
    // numbers and reading those as int64 could overflow.
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      if (number > max) refuse_value(value, expected);
      next_ = nullptr;
      return number;
    }
    if (value.is_number_integer()) {
      const auto number = value.get<std::int64_t>();
      // The sign is checked before the cast, which would turn -1 into 18446744073709551615.
      if (number < 0 || static_cast<std::uint64_t>(number) > max) refuse_value(value, expected);
      next_ = nullptr;
      return static_cast<std::uint64_t>(number);
    }
    refuse(value, expected);
  }

  std::int64_t read_signed(std::string_view expected, std::int64_t min, std::int64_t max) override {
    const Value& value = current();
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      // A negative max rules out every unsigned number, and testing it first keeps the cast from
      // making it a huge bound.
      if (max < 0 || number > static_cast<std::uint64_t>(max)) refuse_value(value, expected);
      next_ = nullptr;
      return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
      const auto number = value.get<std::int64_t>();
      if (number < min || number > max) refuse_value(value, expected);
      next_ = nullptr;
      return number;
    }
    refuse(value, expected);
  }

  double read_double(std::string_view expected) override {
    const Value& value = current();
    // Integers pass too and are converted, with possible rounding above 2^53.
    if (!value.is_number()) refuse(value, expected);
    next_ = nullptr;
    return value.get<double>();
  }

  Value read_any() override {
    const Value& value = current();
    next_ = nullptr;
    // Returns a copy of the whole subtree, so the result does not depend on the source Value.
    return value;
  }

  void skip() override {
    // Called only for its check: skipping with no current value is a logic_error, as for a read.
    current();
    next_ = nullptr;
  }

  void begin_array(std::string_view expected) override {
    const Value& value = current();
    if (!value.is_array()) refuse(value, expected);
    // Nothing is current until next_element() picks a child, so a read straight after this call
    // throws.
    next_ = nullptr;
    frames_.push_back(Frame{&value, 0, {}});
  }

  bool next_element() override {
    Frame& frame = top(false);
    const auto& items = frame.container->get_ref<const Value::array_t&>();
    // At the end the frame is popped here, so end_array() must not follow a false result. An empty
    // array takes this path on the first call.
    if (frame.index >= items.size()) {
      frames_.pop_back();
      return false;
    }
    next_ = &items[frame.index++];
    return true;
  }

  void too_many_elements(std::size_t) override {
    // Reports the size of the whole array, not the number of elements read so far.
    throw Error(detail::invalid_length(top(false).container->size(), kFewerElements));
  }

  void end_array(std::size_t) override {
    Frame& frame = top(false);
    // The index counts elements handed out. After two next_element() calls on an array of three it
    // is 2, so the array is refused with length 3; when the counts match, the frame is popped.
    if (frame.index < frame.container->size()) {
      throw Error(detail::invalid_length(frame.container->size(), kFewerElements));
    }
    frames_.pop_back();
  }

  void begin_object(std::string_view expected) override {
    const Value& value = current();
    if (!value.is_object()) refuse(value, expected);
    next_ = nullptr;
    frames_.push_back(Frame{&value, 0, value.get_ref<const Value::object_t&>().begin()});
  }

  // Moves on by one member and makes its value current. The key is returned as a copy, while next_
  // points at the value inside the object itself.
  std::optional<std::string> next_key() override {
    Frame& frame = top(true);
    if (frame.member == frame.container->get_ref<const Value::object_t&>().end()) {
      frames_.pop_back();
      return std::nullopt;
    }
    const auto& [key, value] = *frame.member++;
    next_ = &value;
    return key;
  }

  [[noreturn]] void invalid_type(std::string_view expected) override {
    refuse(current(), expected);
  }

  [[noreturn]] void fail(std::string message) override { throw Error(std::move(message)); }

 private:
  struct Frame {
    const Value* container;
    // Used for arrays only: the position of the next element to hand out.
    std::size_t index;
    // Used for objects only; array frames leave it value-initialised, and it must not be compared
    // or advanced there.
    Value::object_t::const_iterator member;
  };

  const Value& current() const {
    // A logic_error, not an Error, because this is wrong use by the calling code and not a fault
    // in the data.
    if (next_ == nullptr) throw std::logic_error("JSON value read twice or outside its container");
    return *next_;
  }

  Frame& top(bool object) {
    // Comparing the container's type as well catches next_key() in an array and next_element() in
    // an object before the wrong member of Frame is used.
    if (frames_.empty() || frames_.back().container->is_object() != object) {
      throw std::logic_error("JSON member read outside its container");
    }
    return frames_.back();
  }

  [[noreturn]] static void refuse(const Value& value, std::string_view expected) {
    throw Error(invalid_type_text(value, expected));
  }

  // For a number of an accepted type that is out of range; refuse() covers values of the wrong
  // type.
  [[noreturn]] static void refuse_value(const Value& value, std::string_view expected) {
    throw Error("invalid value: " + found_text(value) + ", expected " + std::string(expected));
  }

  const Value* next_;
  std::vector<Frame> frames_;
};

}  // namespace

// Only the address of the value is kept, so a temporary must not be passed if the source is used
// after the full expression.
std::unique_ptr<Source> value_source(const Value& value) {
  return std::make_unique<ValueSource>(value);
}

}  // namespace gl::json
