// The Source over JSON text: streams values straight from the text, with positions.
#include <stdexcept>
#include <vector>

#include "core/json/json_format.h"
#include "core/json/json_scanner.h"
#include "core/json/json_source.h"

namespace gl::json {
namespace {

using internal::Number;

// Reads JSON text one value at a time through a scanner, without building a tree first. Each read
// goes through settle(), which takes the colon owed after a key, then looks at the first byte of
// the value to accept or refuse it. Open arrays and objects sit on a stack of frames that
// next_element() and next_key() use to place commas and closing brackets. A caller opens a
// container, alternates next_element() or next_key() with exactly one read or skip, and calls
// finish() after the outermost value.
constexpr std::string_view kInvalidType = "invalid type: ";
constexpr std::string_view kInvalidValue = "invalid value: ";
constexpr std::string_view kExpected = ", expected ";

bool starts_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

class TextSource final : public Source {
 public:
  explicit TextSource(std::string_view text) : scanner_(text) {}

  // Looks without consuming, except that the colon after a key is taken here. Only the first byte
  // is checked for non-numbers, so a misspelled literal is reported by the read that follows.
  Kind peek() override {
    const int c = value_byte();
    switch (c) {
      case 'n':
        return Kind::kNull;
      case 't':
      case 'f':
        return Kind::kBool;
      case '"':
        return Kind::kString;
      case '[':
        return Kind::kArray;
      case '{':
        return Kind::kObject;
      default:
        break;
    }
    if (!starts_number(c)) scanner_.peek_error(internal::kExpectedValue);
    // Read the number ahead to tell integers from floats; the read that follows reuses it.
    const std::size_t start = scanner_.index();
    // The whole number has to be parsed, since "12" and "12.5" differ only further on. A malformed
    // number therefore already fails in peek().
    const Number number = take_number(c);
    ahead_ = number;
    ahead_start_ = start;
    ahead_end_ = scanner_.index();
    has_ahead_ = true;
    // Rewinding puts the cursor back on ahead_start_, which is how take_number() and skip()
    // recognise that the parsed number still applies.
    scanner_.set_index(start);
    return number.kind == Number::Kind::kFloat ? Kind::kFloat : Kind::kInteger;
  }

  // On false the value stays unread, but its colon is gone. The next read still works because
  // settle() has cleared colon_pending_.
  bool take_null() override {
    settle();
    if (scanner_.skip_whitespace() != 'n') return false;
    scanner_.eat();
    scanner_.parse_ident("ull");
    return true;
  }

  bool read_bool(std::string_view expected) override {
    const int c = value_byte();
    if (c == 't' || c == 'f') {
      scanner_.eat();
      scanner_.parse_ident(c == 't' ? "rue" : "alse");
      return c == 't';
    }
    invalid_type_here(expected);
  }

  std::string read_string(std::string_view expected) override {
    if (value_byte() != '"') invalid_type_here(expected);
    scanner_.eat();
    std::string out;
    scanner_.parse_string(out);
    return out;
  }

  std::uint64_t read_unsigned(std::string_view expected, std::uint64_t max) override {
    const int c = value_byte();
    if (!starts_number(c)) invalid_type_here(expected);
    const Number number = take_number(c);
    // The number is consumed before its range is checked. With max 255, "255" is returned, while
    // "300", "-1" and "2.5" go to refuse_number().
    if (number.kind == Number::Kind::kUnsigned && number.u <= max) return number.u;
    refuse_number(number, expected);
  }

  std::int64_t read_signed(std::string_view expected, std::int64_t min, std::int64_t max) override {
    const int c = value_byte();
    if (!starts_number(c)) invalid_type_here(expected);
    const Number number = take_number(c);
    // The test for max >= 0 must come before the cast: a negative max would turn into a huge
    // unsigned bound and let every number through.
    if (number.kind == Number::Kind::kUnsigned && max >= 0 &&
        number.u <= static_cast<std::uint64_t>(max)) {
      return static_cast<std::int64_t>(number.u);
    }
    if (number.kind == Number::Kind::kSigned && number.i >= min && number.i <= max) return number.i;
    refuse_number(number, expected);
  }

  double read_double(std::string_view expected) override {
    const int c = value_byte();
    if (!starts_number(c)) invalid_type_here(expected);
    const Number number = take_number(c);
    switch (number.kind) {
      case Number::Kind::kUnsigned:
        // Integers are accepted as doubles; above 2^53 the conversion may round.
        return static_cast<double>(number.u);
      case Number::Kind::kSigned:
        return static_cast<double>(number.i);
      case Number::Kind::kFloat:
        break;
    }
    return number.d;
  }

  Value read_any() override {
    settle();
    Value out;
    // The number of open frames is passed along as the depth at which this value starts, so
    // nesting is not counted from zero again.
    scanner_.parse_value(out, static_cast<int>(frames_.size()));
    return out;
  }

  void skip() override {
    settle();
    // Whitespace goes first because ahead_start_ was recorded after whitespace; otherwise the
    // comparison below could miss.
    scanner_.skip_whitespace();
    if (ahead_at_cursor()) {
      scanner_.set_index(ahead_end_);
      return;
    }
    scanner_.ignore_value();
  }

  void begin_array(std::string_view expected) override { open('[', expected); }

  // Returns true with the cursor at an element, or pops the frame and returns false. For "[1,2]"
  // the calls see "1", then take the comma and stop at "2", then take the "]". The closing bracket
  // is tested before frame.first so that "[]" ends at once.
  bool next_element() override {
    after_key_ = false;
    Frame& frame = top();
    const int c = scanner_.skip_whitespace();
    if (c == -1) scanner_.peek_error(internal::kEofList);
    if (c == ']') {
      scanner_.eat();
      frames_.pop_back();
      return false;
    }
    if (frame.first) {
      frame.first = false;
      return true;
    }
    // From the second element on, a comma must separate it from the one before.
    if (c != ',') scanner_.peek_error(internal::kExpectedListCommaOrEnd);
    scanner_.eat();
    // At the end of the text the element's own read reports the missing value.
    if (scanner_.skip_whitespace() == ']') scanner_.peek_error(internal::kTrailingComma);
    return true;
  }

  void too_many_elements(std::size_t) override {
    scanner_.skip_whitespace();
    scanner_.peek_error(internal::kTrailingCharacters);
  }

  // Closes an array whose expected elements have all been read, without a next_element() call that
  // returns false. After two reads of "[1,2,3]" it takes the comma, finds "3" and reports trailing
  // characters; "[1,2,]" gives the trailing comma error instead.
  void end_array(std::size_t) override {
    after_key_ = false;
    top();
    int c = scanner_.skip_whitespace();
    if (c == ']') {
      scanner_.eat();
      frames_.pop_back();
      return;
    }
    if (c == -1) scanner_.peek_error(internal::kEofList);
    if (c == ',') {
      scanner_.eat();
      if (scanner_.skip_whitespace() == ']') scanner_.peek_error(internal::kTrailingComma);
    }
    scanner_.peek_error(internal::kTrailingCharacters);
  }

  void begin_object(std::string_view expected) override { open('{', expected); }

  // Gives keys in text order and does not filter repeats. On nullopt the frame is already popped,
  // so the caller must not close the object again.
  std::optional<std::string> next_key() override {
    after_key_ = false;
    // A logic_error marks a mistake in the calling code; bad JSON is reported through the scanner
    // instead.
    if (colon_pending_) throw std::logic_error("JSON key read twice without its value");
    Frame& frame = top();
    int c = scanner_.skip_whitespace();
    if (c == '}') {
      scanner_.eat();
      frames_.pop_back();
      return std::nullopt;
    }
    if (c == -1) scanner_.peek_error(internal::kEofObject);
    // A comma before the first key is not taken here, so "{,": ends in the key-must-be-a-string
    // error below.
    if (c == ',' && !frame.first) {
      scanner_.eat();
      c = scanner_.skip_whitespace();
    } else if (frame.first) {
      frame.first = false;
    } else {
      scanner_.peek_error(internal::kExpectedObjectCommaOrEnd);
    }
    if (c != '"') {
      // A "}" can only be seen here after a comma, because the one that ends the object was
      // handled above.
      if (c == '}') scanner_.peek_error(internal::kTrailingComma);
      if (c == -1) scanner_.peek_error(internal::kEofValue);
      scanner_.peek_error(internal::kKeyMustBeString);
    }
    scanner_.eat();
    std::string key;
    scanner_.parse_string(key);
    // The colon is left in the text for settle(), so that a missing one is reported when the value
    // is read.
    colon_pending_ = true;
    after_key_ = true;
    return key;
  }

  [[noreturn]] void invalid_type(std::string_view expected) override {
    settle();
    const int c = scanner_.skip_whitespace();
    // Checked first because invalid_type_here() would report the end of the text as a missing
    // value of another sort, not as an early end.
    if (c == -1) scanner_.peek_error(internal::kEofValue);
    invalid_type_here(expected);
  }

  [[noreturn]] void fail(std::string message) override {
    // A refusal right after a key is reported where the object's end would be looked for.
    if (after_key_ && scanner_.skip_whitespace() == '}') scanner_.eat();
    scanner_.error(message);
  }

  void finish() {
    settle();
    scanner_.end();
  }

 private:
  struct Frame {
    bool object;
    // True until the first element or key has been reached; it decides whether a comma is
    // required.
    bool first;
  };

  Frame& top() {
    if (frames_.empty()) throw std::logic_error("JSON element read outside an array or object");
    return frames_.back();
  }

  // Before a member's value: takes the ":" that follows its key.
  void settle() {
    after_key_ = false;
    // Makes the call harmless when repeated: peek() followed by a read takes the colon once.
    if (!colon_pending_) return;
    colon_pending_ = false;
    const int c = scanner_.skip_whitespace();
    if (c == ':') {
      scanner_.eat();
      return;
    }
    // Text that ends between key and value leaves the object open, hence the object error.
    scanner_.peek_error(c == -1 ? internal::kEofObject : internal::kExpectedColon);
  }

  // The first byte of the next value, which must exist.
  int value_byte() {
    settle();
    const int c = scanner_.skip_whitespace();
    if (c == -1) scanner_.peek_error(internal::kEofValue);
    return c;
  }

  // The number read ahead is never cleared. Comparing positions is enough, because the cursor
  // leaves ahead_start_ once the number is taken.
  bool ahead_at_cursor() const { return has_ahead_ && ahead_start_ == scanner_.index(); }

  // The cursor must be on c, the first byte of the number. The minus sign is eaten here and passed
  // on as a flag, since parse_number() starts at the digits.
  Number take_number(int c) {
    if (ahead_at_cursor()) {
      scanner_.set_index(ahead_end_);
      return ahead_;
    }
    if (c == '-') scanner_.eat();
    return scanner_.parse_number(c != '-');
  }

  void open(char bracket, std::string_view expected) {
    const int c = value_byte();
    if (c != bracket) invalid_type_here(expected);
    // Checked before the bracket is eaten and the frame pushed, so at most kDepthLimit - 1
    // containers are open at once.
    if (static_cast<int>(frames_.size()) + 1 >= internal::kDepthLimit) {
      scanner_.peek_error(internal::kRecursionLimit);
    }
    scanner_.eat();
    frames_.push_back(Frame{bracket == '{', true});
  }

  // The next value is of the wrong kind: read it (a scalar) to name it, then refuse it.
  [[noreturn]] void invalid_type_here(std::string_view expected) {
    // Scalars are read in full, so a malformed one raises the scanner's own error instead of the
    // type error. Arrays and objects are only named, and their contents stay unread.
    const int c = scanner_.skip_whitespace();
    std::string found;
    switch (c) {
      case 'n':
        scanner_.eat();
        scanner_.parse_ident("ull");
        found = "null";
        break;
      case 't':
      case 'f':
        scanner_.eat();
        scanner_.parse_ident(c == 't' ? "rue" : "alse");
        found = c == 't' ? "boolean `true`" : "boolean `false`";
        break;
      case '"': {
        scanner_.eat();
        std::string text;
        scanner_.parse_string(text);
        found = internal::string_found_text(text);
        break;
      }
      case '[':
        found = "sequence";
        break;
      case '{':
        found = "map";
        break;
      default:
        if (!starts_number(c)) scanner_.peek_error(internal::kExpectedValue);
        found = internal::number_found_text(take_number(c));
    }
    scanner_.error(std::string(kInvalidType) + found + std::string(kExpected) +
                   std::string(expected));
  }

  [[noreturn]] void refuse_number(const Number& number, std::string_view expected) {
    // A float is the wrong type for an integer read, while an integer that gets here has the right
    // type but is out of range: "invalid type: floating point `2.5`" against "invalid value:
    // integer `300`".
    const std::string_view kind =
        number.kind == Number::Kind::kFloat ? kInvalidType : kInvalidValue;
    scanner_.error(std::string(kind) + internal::number_found_text(number) +
                   std::string(kExpected) + std::string(expected));
  }

  internal::Scanner scanner_;
  std::vector<Frame> frames_;
  // Set by next_key() and cleared by settle(); while it is set, another next_key() is refused.
  bool colon_pending_ = false;
  bool after_key_ = false;
  bool has_ahead_ = false;
  Number ahead_;
  std::size_t ahead_start_ = 0;
  std::size_t ahead_end_ = 0;
};

}  // namespace

std::unique_ptr<Source> text_source(std::string_view text) {
  return std::make_unique<TextSource>(text);
}

void finish(Source& source) {
  // Only text can have something left after the value, so for other sources this does nothing.
  if (auto* text = dynamic_cast<TextSource*>(&source)) text->finish();
}

}  // namespace gl::json
