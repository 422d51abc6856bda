// The messages between the page and its host: reading calls, writing answers and events, and
// the shell operations' names against the page's own list.
#include "platform/page_wire.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace gl::wire {
namespace {

// Each message is parsed first and then handed to read_call(), so a row can only fail there for
// the call's shape, not for broken JSON.
TEST(PageWire, ReadsCallsAndSaysWhatIsMissing) {
  struct Case {
    const char* message;
    const char* error;  // nullptr: read
    // What a read call holds; a refused one has none.
    CallKind kind = CallKind::kInvoke;
    // Rows with an error leave name, args and kind at these defaults; the loop moves on before it
    // would compare them.
    const char* name = "";
    const char* args = "";
  };
  // The kind decides which key holds the name: "cmd" for invoke, "op" for shell. A shell call with
  // "cmd" is therefore an unknown call, as is an invoke with "name". Leaving out "args" reads as
  // an empty object, but an array is refused. An id of 1.5 or "1" gets the same text as a missing
  // one.
  const Case cases[] = {
      {R"({"id":1,"kind":"invoke","cmd":"get_app_version","args":{}})", nullptr, CallKind::kInvoke,
       "get_app_version", "{}"},
      {R"({"id":2,"kind":"shell","op":"dialog_open","args":{"multiple":true}})", nullptr,
       CallKind::kShell, "dialog_open", R"({"multiple":true})"},
      {R"({"id":3,"kind":"invoke","cmd":"x"})", nullptr, CallKind::kInvoke, "x", "{}"},
      {R"({"kind":"invoke","cmd":"x","args":{}})", "A call needs a numeric \"id\" and a \"kind\""},
      {R"({"id":1.5,"kind":"invoke","cmd":"x"})", "A call needs a numeric \"id\" and a \"kind\""},
      {R"({"id":"1","kind":"invoke","cmd":"x"})", "A call needs a numeric \"id\" and a \"kind\""},
      {R"({"id":1,"cmd":"x"})", "A call needs a numeric \"id\" and a \"kind\""},
      {R"({"id":1,"kind":"invoke","cmd":"x","args":[1]})", "\"args\" must be a JSON object"},
      {R"({"id":1,"kind":"invoke","name":"x","args":{}})", "Unknown call"},
      {R"({"id":1,"kind":"shell","cmd":"dialog_open","args":{}})", "Unknown call"},
      {R"({"id":1,"kind":"event","cmd":"x","args":{}})", "Unknown call"},
      {R"([1,2])", "A call needs a numeric \"id\" and a \"kind\""},
  };
  for (const auto& c : cases) {
    auto message = json::parse(c.message);
    ASSERT_TRUE(message) << c.message;
    auto call = read_call(*message);
    // The two outcomes are asserted, not just expected, because error() and the arrow below each
    // need the result to be on their side.
    if (c.error) {
      ASSERT_FALSE(call) << c.message;
      EXPECT_EQ(call.error(), c.error) << c.message;
      continue;
    }
    ASSERT_TRUE(call) << c.message << ": " << call.error();
    EXPECT_EQ(call->kind, c.kind) << c.message;
    EXPECT_EQ(call->name, c.name) << c.message;
    // Arguments are compared as compact text, so the rows must be written without spaces.
    EXPECT_EQ(json::write_compact(call->args), c.args) << c.message;
  }
  // The id can be read from a message that has no kind and would be refused as a call; a null id
  // counts as none.
  EXPECT_EQ(call_id(*json::parse(R"({"id":7})")), 7);
  EXPECT_FALSE(call_id(*json::parse(R"({"id":null})")));
}

TEST(PageWire, WritesAnswersAndEventsInTheOneShape) {
  EXPECT_EQ(json::write_compact(answer_message(4, json::Ordered("0.1.0"))),
            R"({"type":"answer","id":4,"ok":"0.1.0"})");
  // An empty value still writes the "ok" key, with null, so a success without a result stays
  // distinct from an error, which has "error" in its place.
  EXPECT_EQ(json::write_compact(answer_message(5, json::Ordered())),
            R"({"type":"answer","id":5,"ok":null})");
  EXPECT_EQ(json::write_compact(answer_message(6, fail("Command x not found"))),
            R"({"type":"answer","id":6,"error":"Command x not found"})");
  EXPECT_EQ(json::write_compact(event_message("menu-action", json::Ordered("about"))),
            R"({"type":"event","name":"menu-action","payload":"about"})");
  EXPECT_EQ(shell_op_not_allowed_text("format_disk"), "Shell operation format_disk is not allowed");
}

// The page's SHELL_OPS list in frontend/bridge/protocol.ts, in its order.
std::vector<std::string> page_shell_ops() {
  // Read from the source tree when the test runs. If the file cannot be opened the text is empty,
  // the search finds nothing and the result is an empty list.
  std::ifstream in(std::string(GL_SOURCE_DIR) + "/frontend/bridge/protocol.ts");
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  std::smatch list;
  if (!std::regex_search(source, list, std::regex(R"(SHELL_OPS = \[([^\]]*)\])"))) return {};
  std::vector<std::string> names;
  // A named copy, since the regex iterators point into this string and must not outlive it.
  const std::string items = list[1].str();
  // Only double-quoted names of lowercase letters and underscores count. An operation with a digit
  // or in single quotes would be passed over here, and the comparison with kShellOps would then
  // fail.
  const std::regex quoted("\"([a-z_]+)\"");
  for (auto it = std::sregex_iterator(items.begin(), items.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1].str());
  }
  return names;
}

TEST(PageWire, ShellOperationsAreThePagesOwn) {
  // Vectors compare element by element, so a different order fails as well as a missing name.
  const std::vector<std::string> ours(std::begin(kShellOps), std::end(kShellOps));
  EXPECT_EQ(page_shell_ops(), ours);
}

}  // namespace
}  // namespace gl::wire
