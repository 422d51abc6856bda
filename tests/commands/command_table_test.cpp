// Argument decoding through the command table: every argument type, missing versus null,
// extra keys, the first failure only, and decoding inside the task for asynchronous commands.
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/dispatch_harness.h"

namespace {

// Pushes JSON argument texts through a table of small echo commands and compares the worded
// outcome with an exact expected text. The commands are registered twice, plain and with an
// "async_" prefix, so one list of cases checks both modes. Frame is decoded field by field through
// its Record description, while ThreadProbe has a codec of its own that notes which thread decoded
// it. The handlers raise one shared counter, from which the tests tell whether a refused argument
// kept a handler from running. Later tests build their own tables to check threads, declarations
// and access to the store and the logger.
struct Frame {
  std::string name;
  std::uint32_t count = 0;
  std::optional<std::string> note;
};

// Records the thread that decoded it.
struct ThreadProbe {
  std::thread::id reader;
};

// Guards g_probe_reader, which an asynchronous command writes from its own thread while the test
// thread resets and reads it.
std::mutex g_probe_mutex;
std::thread::id g_probe_reader;

}  // namespace

// The order of the fields is part of the contract: the array form is read by position, so
// ["A",2,null] gives name "A", count 2 and no note, and answers write the fields in the same
// order. In the object form an absent note is accepted but an absent name or count is not. The
// array form needs all three places, so ["A"] is refused for its length.
template <>
struct gl::json::Record<Frame> {
  // Shows up in the error texts, as in "expected struct Frame", so renaming it breaks the expected
  // texts below.
  static constexpr std::string_view kName = "Frame";
  static constexpr auto fields() {
    return std::make_tuple(field("name", &Frame::name), field("count", &Frame::count),
                           field("note", &Frame::note));
  }
};

template <>
struct gl::json::Codec<ThreadProbe> {
  // Accepts whatever value stands under the key, which is why one test can pass 1 and another
  // null. What counts is the thread: its id goes to the handler inside the probe and to the test
  // through the global, so each of them can compare it with its own.
  static ThreadProbe read(Source& source) {
    source.read_any();
    std::lock_guard lock(g_probe_mutex);
    g_probe_reader = std::this_thread::get_id();
    return {g_probe_reader};
  }
  static Ordered write(const ThreadProbe&) { return Ordered(); }
};

namespace gl {
namespace {

using testing::Backend;
using testing::call;

// Atomic because asynchronous handlers raise it away from the test thread. It is not reset between
// tests, so a test has to compare the values before and after a call, not the total.
std::atomic<int> g_runs = 0;

// Turns an empty optional into a visible word, so that the answer shows whether a value reached
// the handler: an empty note gives "note=", a missing one "note=absent".
std::string describe(const std::optional<std::string>& text) { return text ? *text : "absent"; }
std::string describe(const std::optional<bool>& flag) {
  return flag ? (*flag ? "true" : "false") : "absent";
}

// Every test command once synchronous under its name and once asynchronous as "async_<name>".
void add_echo_commands(CommandTable& table, Mode mode, const std::string& prefix) {
  // The handler takes the App first and then one parameter for each entry of the tuple, in the
  // same order. This pattern holds for the other commands too.
  table.add(prefix + "echo_text", mode, kNone, std::make_tuple(arg<std::string>("value")),
            [](App&, std::string value) -> Result<std::string> {
              ++g_runs;
              return value;
            });
  table.add(prefix + "echo_texts", mode, kNone,
            std::make_tuple(arg<std::vector<std::string>>("values")),
            [](App&, std::vector<std::string> values) -> Result<std::vector<std::string>> {
              ++g_runs;
              return values;
            });
  table.add(prefix + "echo_bool", mode, kNone, std::make_tuple(arg<bool>("flag")),
            [](App&, bool flag) -> Result<bool> {
              ++g_runs;
              return flag;
            });
  table.add(
      prefix + "echo_optionals", mode, kNone,
      std::make_tuple(arg<std::optional<std::string>>("note"), arg<std::optional<bool>>("flag")),
      [](App&, std::optional<std::string> note, std::optional<bool> flag) -> Result<std::string> {
        ++g_runs;
        return "note=" + describe(note) + " flag=" + describe(flag);
      });
  // The answer is widened to 64 bits, so the u32 limit can only come from decoding the argument:
  // 4294967295 is echoed, and 4294967296 is refused before the handler is reached.
  table.add(prefix + "echo_u32", mode, kNone, std::make_tuple(arg<std::uint32_t>("targetPx")),
            [](App&, std::uint32_t value) -> Result<std::uint64_t> {
              ++g_runs;
              return value;
            });
  table.add(prefix + "echo_u64", mode, kNone, std::make_tuple(arg<std::uint64_t>("durationMs")),
            [](App&, std::uint64_t value) -> Result<std::uint64_t> {
              ++g_runs;
              return value;
            });
  // A whole number is accepted for a double and comes back in floating form: 50 is answered as
  // 50.0.
  table.add(prefix + "echo_float", mode, kNone, std::make_tuple(arg<double>("focalLength")),
            [](App&, double value) -> Result<double> {
              ++g_runs;
              return value;
            });
  table.add(prefix + "echo_frame", mode, kNone, std::make_tuple(arg<Frame>("frame")),
            [](App&, Frame frame) -> Result<Frame> {
              ++g_runs;
              return frame;
            });
  table.add(prefix + "echo_frames", mode, kNone, std::make_tuple(arg<std::vector<Frame>>("frames")),
            [](App&, std::vector<Frame> frames) -> Result<std::vector<Frame>> {
              ++g_runs;
              return frames;
            });
  // The values are left unnamed because only their decoding matters. With three types in a fixed
  // order, a case can break several at once and see which one is reported.
  table.add(
      prefix + "three", mode, kNone,
      std::make_tuple(arg<std::string>("first"), arg<std::uint32_t>("second"), arg<bool>("third")),
      [](App&, std::string, std::uint32_t, bool) -> Result<std::string> {
        ++g_runs;
        return std::string("ran");
      });
  table.add(prefix + "no_args", mode, kNone, std::make_tuple(), [](App&) -> Result<void> {
    ++g_runs;
    return ok();
  });
  // A returned failure, as opposed to the exception below: its text reaches the caller as it is,
  // without the command's name in front.
  table.add(prefix + "refuses", mode, kNone, std::make_tuple(), [](App&) -> Result<void> {
    ++g_runs;
    return fail("Plugin is not installed");
  });
  // Throws instead of returning a failure, so the dispatcher has to turn the exception into an
  // answer that names the command.
  table.add(prefix + "throws", mode, kNone, std::make_tuple(), [](App&) -> Result<void> {
    ++g_runs;
    throw std::runtime_error("boom");
  });
}

// One call and its exact answer. The separate flag for the handler catches a command that reports
// a bad argument but runs all the same, which the answer alone would not show.
struct DecodeCase {
  const char* command;  // without the "async_" prefix
  const char* args;
  const char* expected;  // "{cmd}" stands for the full command name
  bool runs;             // whether the handler runs
};

// Both macros rely on the joining of adjacent string literals, so the key must be a literal.
// MISSING("flag") becomes "error invalid args `flag` for command `{cmd}`: command {cmd} missing
// required key flag", which holds the placeholder twice.
#define INVALID(key) "error invalid args `" key "` for command `{cmd}`: "
#define MISSING(key) INVALID(key) "command {cmd} missing required key " key

// Answers are compared in full, so a change in the wording of a decoding error shows up here. Keys
// count only at the top level and in their exact case: "Value" or a nested "value" leaves "value"
// missing. For a plain type null is a wrong type, not a missing key, whereas an optional takes
// both as absent.
const DecodeCase kDecodeCases[] = {
    // text
    {"echo_text", R"({"value":"Grüße, 1"})", R"(ok "Grüße, 1")", true},
    {"echo_text", R"({"value":""})", R"(ok "")", true},
    {"echo_text", R"({"value":400})",
     INVALID("value") "invalid type: integer `400`, expected a string", false},
    {"echo_text", R"({})", MISSING("value"), false},
    {"echo_text", R"({"value":null})", INVALID("value") "invalid type: null, expected a string",
     false},
    {"echo_text", R"({"Value":"x"})", MISSING("value"), false},
    {"echo_text", R"({"nested":{"value":"x"}})", MISSING("value"), false},
    {"echo_text", R"({"value":"x","other":[1,2],"more":null})", R"(ok "x")", true},
    // text list
    {"echo_texts", R"({"values":["a","b c"]})", R"(ok ["a","b c"])", true},
    {"echo_texts", R"({"values":[]})", R"(ok [])", true},
    {"echo_texts", R"({"values":"a"})",
     INVALID("values") R"(invalid type: string "a", expected a sequence)", false},
    {"echo_texts", R"({"values":["a",1]})",
     INVALID("values") "invalid type: integer `1`, expected a string", false},
    {"echo_texts", R"({"values":null})",
     INVALID("values") "invalid type: null, expected a sequence", false},
    // bool
    {"echo_bool", R"({"flag":true})", "ok true", true},
    {"echo_bool", R"({"flag":false})", "ok false", true},
    {"echo_bool", R"({"flag":1})", INVALID("flag") "invalid type: integer `1`, expected a boolean",
     false},
    {"echo_bool", R"({"flag":"true"})",
     INVALID("flag") R"(invalid type: string "true", expected a boolean)", false},
    {"echo_bool", R"({})", MISSING("flag"), false},
    // optional values: missing and null both mean absent
    {"echo_optionals", R"({})", R"(ok "note=absent flag=absent")", true},
    {"echo_optionals", R"({"note":null,"flag":null})", R"(ok "note=absent flag=absent")", true},
    {"echo_optionals", R"({"note":"x","flag":false})", R"(ok "note=x flag=false")", true},
    {"echo_optionals", R"({"flag":true})", R"(ok "note=absent flag=true")", true},
    {"echo_optionals", R"({"note":3})",
     INVALID("note") "invalid type: integer `3`, expected a string", false},
    {"echo_optionals", R"({"note":"x","flag":"no"})",
     INVALID("flag") R"(invalid type: string "no", expected a boolean)", false},
    // u32 bounds
    {"echo_u32", R"({"targetPx":800})", "ok 800", true},
    {"echo_u32", R"({"targetPx":0})", "ok 0", true},
    {"echo_u32", R"({"targetPx":4294967295})", "ok 4294967295", true},
    {"echo_u32", R"({"targetPx":4294967296})",
     INVALID("targetPx") "invalid value: integer `4294967296`, expected u32", false},
    {"echo_u32", R"({"targetPx":-1})",
     INVALID("targetPx") "invalid value: integer `-1`, expected u32", false},
    {"echo_u32", R"({"targetPx":800.5})",
     INVALID("targetPx") "invalid type: floating point `800.5`, expected u32", false},
    {"echo_u32", R"({"targetPx":"800"})",
     INVALID("targetPx") R"(invalid type: string "800", expected u32)", false},
    // u64 bounds
    {"echo_u64", R"({"durationMs":42})", "ok 42", true},
    {"echo_u64", R"({"durationMs":18446744073709551615})", "ok 18446744073709551615", true},
    {"echo_u64", R"({"durationMs":-1})",
     INVALID("durationMs") "invalid value: integer `-1`, expected u64", false},
    {"echo_u64", R"({"durationMs":41.6})",
     INVALID("durationMs") "invalid type: floating point `41.6`, expected u64", false},
    // float
    {"echo_float", R"({"focalLength":50})", "ok 50.0", true},
    {"echo_float", R"({"focalLength":2.8})", "ok 2.8", true},
    {"echo_float", R"({"focalLength":"50"})",
     INVALID("focalLength") R"(invalid type: string "50", expected f64)", false},
    // records: object form, array form, unknown keys, the record reader's own texts
    {"echo_frame", R"({"frame":{"name":"A","count":2}})",
     R"(ok {"name":"A","count":2,"note":null})", true},
    {"echo_frame", R"({"frame":{"count":2,"zzz":true,"name":"A","note":"n"}})",
     R"(ok {"name":"A","count":2,"note":"n"})", true},
    {"echo_frame", R"({"frame":["A",2,null]})", R"(ok {"name":"A","count":2,"note":null})", true},
    {"echo_frame", R"({"frame":{"count":2}})", INVALID("frame") "missing field `name`", false},
    {"echo_frame", R"({"frame":"A"})",
     INVALID("frame") R"(invalid type: string "A", expected struct Frame)", false},
    {"echo_frame", R"({"frame":{"name":"A","count":-1}})",
     INVALID("frame") "invalid value: integer `-1`, expected u32", false},
    {"echo_frame", R"({"frame":["A"]})",
     INVALID("frame") "invalid length 1, expected struct Frame with 3 elements", false},
    {"echo_frames", R"({"frames":[{"name":"A","count":1},["B",2,"n"]]})",
     R"(ok [{"name":"A","count":1,"note":null},{"name":"B","count":2,"note":"n"}])", true},
    {"echo_frames", R"({"frames":[{"name":"A"}]})", INVALID("frames") "missing field `count`",
     false},
    // only the first failure is reported
    {"three", R"({"first":1,"second":"x","third":"y"})",
     INVALID("first") "invalid type: integer `1`, expected a string", false},
    {"three", R"({"third":"y"})", MISSING("first"), false},
    {"three", R"({"first":"a","second":-1,"third":"y"})",
     INVALID("second") "invalid value: integer `-1`, expected u32", false},
    {"three", R"({"first":"a","second":1,"third":"y"})",
     INVALID("third") R"(invalid type: string "y", expected a boolean)", false},
    {"three", R"({"first":"a","second":1,"third":true})", R"(ok "ran")", true},
    // a command without arguments ignores the whole object
    {"no_args", R"({})", "ok null", true},
    {"no_args", R"({"anything":[1,{"deep":null}]})", "ok null", true},
    // a command's own text passes unchanged
    {"refuses", R"({})", "error Plugin is not installed", true},
};

#undef MISSING
#undef INVALID

// Replaces every placeholder, since the text for a missing key has two. The search starts from the
// front again after each replacement, so it ends only because no command name contains "{cmd}"
// itself. The 5 is the length of that placeholder.
std::string with_command(std::string text, const std::string& command) {
  for (auto at = text.find("{cmd}"); at != std::string::npos; at = text.find("{cmd}"))
    text.replace(at, 5, command);
  return text;
}

// Each test gets a new table that holds both sets of commands, and its parameter chooses which set
// is called. The prefix is what lets the two sets share a table, because adding a name twice
// throws.
class CommandTableTest : public ::testing::TestWithParam<Mode> {
 protected:
  CommandTableTest() {
    add_echo_commands(table_, Mode::kSync, "");
    add_echo_commands(table_, Mode::kAsync, "async_");
  }
  // With the asynchronous parameter "echo_bool" becomes "async_echo_bool"; with the synchronous
  // one it stays as it is.
  std::string name(const std::string& command) const {
    return GetParam() == Mode::kAsync ? "async_" + command : command;
  }
  Backend backend_;
  CommandTable table_;
};

TEST_P(CommandTableTest, DecodesEveryArgumentType) {
  for (const auto& c : kDecodeCases) {
    std::string command = name(c.command);
    // Taken anew for each case, because the counter carries the runs of earlier cases and tests.
    int runs_before = g_runs;
    EXPECT_EQ(call(table_, backend_.app, command, c.args), with_command(c.expected, command))
        << command << " " << c.args;
    // Handlers count before they return, so the count is already up when the answer arrives, even
    // from another thread. A difference of 0 shows that decoding stopped the call, and one of 2
    // would show a handler run twice.
    EXPECT_EQ(g_runs - runs_before, c.runs ? 1 : 0) << command << " " << c.args;
  }
}

// The number is 2^64, one above the largest u64. It no longer fits an integer and is therefore
// reported as a floating point value of the wrong type, not as an integer out of range.
TEST_P(CommandTableTest, LargeUnsignedBeyondU64IsRefused) {
  std::string command = name("echo_u64");
  std::string answer =
      call(table_, backend_.app, command, R"({"durationMs":18446744073709551616})");
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix.
  // How the large number itself is printed is left open.
  EXPECT_EQ(answer.rfind(
                with_command("error invalid args `durationMs` for command `{cmd}`: invalid type: "
                             "floating point",
                             command),
                0),
            0u)
      << answer;
}

TEST_P(CommandTableTest, AnExceptionAnswersOnceAndTheRunGoesOn) {
  // Counts the answers apart from the promise, so that a second answer to the same call would be
  // noticed.
  std::atomic<int> answers = 0;
  std::promise<std::string> first;
  bool handled =
      table_.dispatch(backend_.app, name("throws"), json::Value::object(), [&](Answer answer) {
        // Only the first answer may set the promise, because setting it again would throw inside
        // the callback. A later one still raises the count.
        if (++answers == 1) first.set_value(testing::outcome(answer));
      });
  // A command that throws still counts as handled: the return value says that the name was found,
  // not that the command succeeded.
  ASSERT_TRUE(handled);
  // May be taken after the dispatch, even if the answer is already in: the promise's shared state
  // keeps the value until it is fetched.
  auto future = first.get_future();
  // The time limit makes a lost answer fail the test instead of blocking it for good.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), "error command " + name("throws") + " failed: boom");
  // A second command on the same table shows that the exception did not stop later commands. It
  // also gives a stray second answer to the first call some time to arrive before the count is
  // checked.
  EXPECT_EQ(call(table_, backend_.app, name("echo_bool"), R"({"flag":true})"), "ok true");
  EXPECT_EQ(answers, 1);
}

TEST_P(CommandTableTest, NamesMatchExactly) {
  // Two changes of case, one letter too many, one too few and a leading space. In asynchronous
  // mode the prefix goes in front of these, so the space lands in the middle, as in "async_
  // echo_text".
  for (const char* near_miss : {"Echo_text", "echo_texT", "echo_textt", "echo_tex", " echo_text"}) {
    bool responded = false;
    EXPECT_FALSE(table_.dispatch(backend_.app, name(near_miss), json::Value::object(), [&](Answer) {
      responded = true;
    })) << near_miss;
    // For an unknown name the callback is not called; the false return value is the only sign the
    // caller gets.
    EXPECT_FALSE(responded);
  }
}

// Adds a readable ending to the test names in place of the parameter's index.
INSTANTIATE_TEST_SUITE_P(BothModes, CommandTableTest, ::testing::Values(Mode::kSync, Mode::kAsync),
                         [](const auto& info) {
                           return std::string(info.param == Mode::kSync ? "Sync" : "Async");
                         });

TEST(CommandTableAsyncTest, DecodesInsideTheTaskAndDispatchReturnsAtOnce) {
  Backend backend;
  CommandTable table;
  // Holds the handler back until the test has returned from dispatch. If dispatch ran the command
  // on the calling thread, the wait would never end, so that mistake shows as a hanging test and
  // not as a failed check.
  std::promise<void> release;
  // A shared future can be copied, so the handler keeps a copy of its own in its capture.
  auto released = release.get_future().share();
  table.add("probe", Mode::kAsync, kNone, std::make_tuple(arg<ThreadProbe>("probe")),
            [released](App&, ThreadProbe probe) -> Result<bool> {
              released.wait();
              return probe.reader == std::this_thread::get_id();
            });
  std::promise<std::string> answer;
  {
    // Clears the id a previous test may have left, so that the checks at the end can pass only
    // through a decode made by this test.
    std::lock_guard lock(g_probe_mutex);
    g_probe_reader = {};
  }
  ASSERT_TRUE(table.dispatch(backend.app, "probe", *json::parse(R"({"probe":1})"),
                             [&](Answer a) { answer.set_value(testing::outcome(a)); }));
  // The command is still waiting, so the caller cannot have run it.
  release.set_value();
  auto future = answer.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), "ok true");  // decoded on the thread that ran the body
  std::lock_guard lock(g_probe_mutex);
  // The first check shows that decoding took place at all, since a default id belongs to no
  // thread. The second shows that it was not done by the caller.
  EXPECT_NE(g_probe_reader, std::thread::id());
  EXPECT_NE(g_probe_reader, std::this_thread::get_id());
}

TEST(CommandTableAsyncTest, SyncCommandsRunOnTheCallingThread) {
  Backend backend;
  CommandTable table;
  table.add("where", Mode::kSync, kNone, std::make_tuple(arg<ThreadProbe>("probe")),
            [](App&, ThreadProbe probe) -> Result<bool> {
              return probe.reader == std::this_thread::get_id();
            });
  // A plain optional is enough here, without a promise or a wait, because a synchronous command
  // answers on this same thread.
  std::optional<std::string> answer;
  ASSERT_TRUE(table.dispatch(backend.app, "where", *json::parse(R"({"probe":null})"),
                             [&](Answer a) { answer = testing::outcome(a); }));
  ASSERT_TRUE(answer);  // answered before dispatch returned
  EXPECT_EQ(*answer, "ok true");
  std::lock_guard lock(g_probe_mutex);
  // The handler has compared the decoding thread with its own; this ties that thread to the caller
  // as well.
  EXPECT_EQ(g_probe_reader, std::this_thread::get_id());
}

TEST(CommandTableDeclarationTest, ListsNamesKeysAndModes) {
  CommandTable table;
  add_echo_commands(table, Mode::kSync, "");
  const auto* entry = table.find("three");
  ASSERT_NE(entry, nullptr);
  // The keys are listed in the order of the argument tuple, which is also the order in which the
  // handler receives the values.
  EXPECT_EQ(entry->keys, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(entry->mode, Mode::kSync);
  EXPECT_EQ(table.find("thre"), nullptr);
  // The name alone decides: a second "three" is refused although its mode and arguments differ
  // from the first.
  EXPECT_THROW(table.add("three", Mode::kAsync, kNone, std::make_tuple(),
                         [](App&) -> Result<void> { return ok(); }),
               std::logic_error);
  EXPECT_EQ(command_not_found_text("nope"), "Command nope not found");
}

TEST(CommandTableDeclarationTest, AHandlerReachesOnlyTheObjectsItIsDeclaredFor) {
  // The inject value is a set of bits, so kStorage | kLogger grants both objects and kNone
  // neither. Each row gives the answer of a command that reaches for the store and of one that
  // reaches for the logger.
  struct Case {
    unsigned inject;
    const char* store;
    const char* logger;
  };
  const Case cases[] = {
      {kNone, "error command c failed: command c is not declared for the store",
       "error command c failed: command c is not declared for the logger"},
      {kStorage, "ok null", "error command c failed: command c is not declared for the logger"},
      {kLogger, "error command c failed: command c is not declared for the store", "ok null"},
      {kStorage | kLogger, "ok null", "ok null"},
  };
  for (const auto& c : cases) {
    Backend backend;
    // Two tables let both commands be called "c", which keeps the expected texts alike. One is
    // synchronous and the other asynchronous, so the rule is checked in both modes.
    CommandTable store_table, logger_table;
    store_table.add("c", Mode::kSync, c.inject, std::make_tuple(), [](App& app) -> Result<void> {
      // This return covers a lock that fails. The refusal of an undeclared object reads "command c
      // failed: ...", the form that a thrown exception takes, not that of a returned failure.
      if (auto guard = app.storage().lock(); !guard) return guard.failure();
      return ok();
    });
    logger_table.add("c", Mode::kAsync, c.inject, std::make_tuple(), [](App& app) -> Result<void> {
      if (auto guard = app.logger().lock(); !guard) return guard.failure();
      return ok();
    });
    EXPECT_EQ(call(store_table, backend.app, "c", "{}"), c.store) << c.inject;
    EXPECT_EQ(call(logger_table, backend.app, "c", "{}"), c.logger) << c.inject;
  }
}

}  // namespace
}  // namespace gl
