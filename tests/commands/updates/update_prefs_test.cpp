// The update preferences: the file's bytes, what reads as the defaults, the four commands and
// the version order.
#include "commands/updates/update_prefs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/updates/updates.h"
#include "commands/updates/version_order.h"
#include "support/dispatch_harness.h"
#include "support/test_files.h"

namespace gl::updates {
namespace {

using gl::testing::read_file;
using gl::testing::write_file;

using testing::call;

// The defaults already carry "stable" as the effective channel, while a record read from a file
// has that field empty until something fills it in. The tests tell the two apart by it.
constexpr const char* kDefaultsAnswer =
    R"(ok {"channel":"stable","skipped_version":null,"last_checked":null,)"
    R"("last_available_version":null,"effective_channel":"stable"})";

class UpdatePrefsTest : public ::testing::Test {
 protected:
  UpdatePrefsTest() { register_updates_commands(table_); }
  std::string run(const std::string& name, const std::string& args = "{}") {
    return call(table_, backend_.app, name, args);
  }
  std::filesystem::path file() const { return backend_.home.app_data() / "update_prefs.json"; }

  testing::Backend backend_;
  CommandTable table_;
};

TEST_F(UpdatePrefsTest, WithoutAFileTheDefaultsAreAnsweredAndNothingIsWritten) {
  EXPECT_EQ(run("get_update_prefs"), kDefaultsAnswer);
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(run("get_app_version"), R"(ok "0.1.0")");
}

TEST_F(UpdatePrefsTest, TheFileIsWrittenPrettyWithFiveKeysAndNoFinalLineFeed) {
  EXPECT_EQ(run("skip_update_version", R"({"version":"v0.2.0"})"),
            R"(ok {"channel":"stable","skipped_version":"v0.2.0","last_checked":null,)"
            R"("last_available_version":null,"effective_channel":"stable"})");
  // The comparison is byte for byte: two-space indent, this key order, null written out rather
  // than left off, and nothing after the closing brace.
  EXPECT_EQ(read_file(file()),
            "{\n"
            "  \"channel\": \"stable\",\n"
            "  \"skipped_version\": \"v0.2.0\",\n"
            "  \"last_checked\": null,\n"
            "  \"last_available_version\": null,\n"
            "  \"effective_channel\": \"stable\"\n"
            "}");
}

TEST_F(UpdatePrefsTest, AReadFileLeavesTheEffectiveChannelEmptyUntilDecorated) {
  write_file(file(), R"({"channel":"beta"})");
  EXPECT_EQ(run("get_update_prefs"),
            R"(ok {"channel":"beta","skipped_version":null,"last_checked":null,)"
            R"("last_available_version":null,"effective_channel":"beta"})");
  // get_update_prefs filled the effective channel from the stored one for its answer alone. This
  // command answers and stores the record without that step, so the field is still the empty
  // string.
  EXPECT_EQ(run("clear_skipped_update"),
            R"(ok {"channel":"beta","skipped_version":null,"last_checked":null,)"
            R"("last_available_version":null,"effective_channel":""})");
  EXPECT_NE(read_file(file()).find("\"effective_channel\": \"\""), std::string::npos)
      << read_file(file());
}

struct FileCase {
  const char* text;
  const char* channel;  // as read; "stable" with an empty effective channel means the defaults
  bool defaults;
};

// Reading takes the channel as written, so "BETA" and "nightly" pass, and it ignores what
// effective_channel holds. A breach elsewhere rejects everything, not just its own field: the
// "beta" beside a last_checked of 5 is lost. An empty object is accepted, and only its empty
// effective channel distinguishes it from the defaults.
const FileCase kFileCases[] = {
    {R"({"channel":"beta"})", "beta", false},
    {R"({"channel":"BETA","effective_channel":7,"other":[1]})", "BETA", false},
    {R"({"channel":"nightly"})", "nightly", false},
    {R"({})", "stable", false},
    {R"({"channel":null})", "stable", true},
    {R"({"channel":"beta","skipped_version":"1","skipped_version":"2"})", "stable", true},
    {R"({"channel":"beta",})", "stable", true},
    {R"({"channel":"beta"} x)", "stable", true},
    {R"({"channel":"beta","last_checked":5})", "stable", true},
    {"", "stable", true},
    {"{\"channel\":\"b\xFF\"}", "stable", true},
    // A byte that is not UTF-8 anywhere makes the whole file unreadable, even in what is skipped.
    {"{\"channel\":\"beta\",\"note\":\"\xFF\"}", "stable", true},
    {"{\"channel\":\"beta\",\"n\xC3\":1}", "stable", true},
};

TEST_F(UpdatePrefsTest, OnlyAWholeReadableRecordIsUsed) {
  for (const auto& c : kFileCases) {
    write_file(file(), c.text);
    // read_prefs is called directly because get_update_prefs would fill in the effective channel
    // and hide whether the defaults were used.
    UpdatePrefs prefs = read_prefs(file());
    EXPECT_EQ(prefs.channel, c.channel) << c.text;
    EXPECT_EQ(prefs.effective_channel, c.defaults ? "stable" : "") << c.text;
  }
}

TEST_F(UpdatePrefsTest, AChangeAfterAnUnreadableFileStoresTheDefaultsPlusTheChange) {
  // The null channel rejects the file as a whole, so the stored "0.9.0" is gone before the change
  // is applied. The new empty version is kept as "", distinct from null, and the effective
  // "stable" comes from the defaults.
  write_file(file(), R"({"channel":null,"skipped_version":"0.9.0"})");
  EXPECT_EQ(run("skip_update_version", R"({"version":""})"),
            R"(ok {"channel":"stable","skipped_version":"","last_checked":null,)"
            R"("last_available_version":null,"effective_channel":"stable"})");
}

TEST_F(UpdatePrefsTest, ExtraKeysAreDroppedAndCheckFieldsCarriedOver) {
  // The stored effective channel "old" is not carried over: the answer has it empty, while both
  // check fields come back unchanged.
  write_file(file(),
             R"({"zzz":1,"channel":"beta","skipped_version":"0.3.0",)"
             R"("last_checked":"2026-01-01T00:00:00+00:00","last_available_version":"0.3.0",)"
             R"("effective_channel":"old"})");
  EXPECT_EQ(run("clear_skipped_update"),
            R"(ok {"channel":"beta","skipped_version":null,)"
            R"("last_checked":"2026-01-01T00:00:00+00:00","last_available_version":"0.3.0",)"
            R"("effective_channel":""})");
  EXPECT_EQ(read_file(file()).find("zzz"), std::string::npos);
}

struct ChannelCase {
  const char* sent;
  const char* answer;  // the stored channel, or the error
};

TEST_F(UpdatePrefsTest, TheChannelIsLowerCasedAndChecked) {
  // Only case is forgiven; outer spaces and other names are errors. The accented row is split into
  // two literals because a hex escape takes in every hex digit that follows, and the "b" of "ble"
  // is one.
  const ChannelCase cases[] = {
      {"Stable", "stable"},
      {"BETA", "beta"},
      {"beta", "beta"},
      {" beta", "error Channel must be 'stable' or 'beta'"},
      {"beta ", "error Channel must be 'stable' or 'beta'"},
      {"nightly", "error Channel must be 'stable' or 'beta'"},
      {"", "error Channel must be 'stable' or 'beta'"},
      {"st\xC3\xA1"
       "ble",
       "error Channel must be 'stable' or 'beta'"},
  };
  for (const auto& c : cases) {
    // Every row starts without a file; otherwise one stored by an accepted row would fail the
    // later check that a rejected channel writes nothing.
    std::filesystem::remove(file());
    json::Value args = {{"channel", c.sent}};
    std::string answer = run("set_update_channel", json::write_compact(args));
    if (std::string(c.answer).rfind("error", 0) == 0) {
      EXPECT_EQ(answer, c.answer) << c.sent;
      EXPECT_FALSE(std::filesystem::exists(file())) << c.sent;
    } else {
      // Unlike the two skip commands, set_update_channel brings the effective channel along:
      // "BETA" gives "beta" in both fields, though the defaults it starts from say "stable".
      std::string channel = std::string("\"") + c.answer + "\"";
      EXPECT_EQ(answer, "ok {\"channel\":" + channel +
                            ",\"skipped_version\":null,\"last_checked\":null,"
                            "\"last_available_version\":null,\"effective_channel\":" +
                            channel + "}")
          << c.sent;
      EXPECT_EQ(read_prefs(file()).channel, c.answer);
    }
  }
}

TEST_F(UpdatePrefsTest, AFileThatCannotBeWrittenIsTheAnswer) {
  // A folder can neither be read as a file nor be replaced by one, so the change has to end in an
  // error instead of an answer that looks stored.
  std::filesystem::create_directories(file());  // a folder where the file belongs
  EXPECT_EQ(run("skip_update_version", R"({"version":"1"})"), "error Is a directory (os error 21)");
}

TEST_F(UpdatePrefsTest, APoisonedStoreAnswersItsTextAndTouchesNothing) {
  CommandTable faulty;
  faulty.add("fault", Mode::kSync, kStorage, std::make_tuple(), [](App& app) -> Result<void> {
    // The guard is still held when the exception leaves the handler, which is what poisons the
    // lock; throwing before taking it would leave the store usable.
    auto store = app.storage().lock();
    throw std::runtime_error("fault");
  });
  (void)call(faulty, backend_.app, "fault");
  for (const char* name :
       {"get_update_prefs", "skip_update_version", "clear_skipped_update", "set_update_channel"}) {
    EXPECT_EQ(run(name, R"({"version":"1","channel":"beta"})"),
              "error poisoned lock: another task failed inside")
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(run("get_app_version"), R"(ok "0.1.0")");
}

struct OrderCase {
  const char* first;
  const char* second;
  int expected;  // -1 less, 0 equal, 1 greater
};

TEST(VersionOrderTest, ComparesVersionTexts) {
  // Each dot-separated part counts by its leading digits, and one with none, or beyond 64 bits, is
  // 0: "V1.2.0" equals 0.2.0, and "1.2.0+build.5" has a fourth part, 5, that beats a missing one.
  // Leading "v"s and outer white space are dropped first. A hyphen, even with nothing after it,
  // ranks below the same version without one. Suffixes compare as text, so "beta.10" is less than
  // "beta.9" because '1' sorts before '9'.
  const OrderCase cases[] = {
      {"1.2.10", "1.2.9", 1},
      {"1.2", "1.2.0", 0},
      {"1.2.0", "v1.2.0", 0},
      {"vv1.2.0", "1.2.0", 0},
      {" 1.2.0\t", "1.2.0", 0},
      {"\xE3\x80\x80"
       "1.2.0",
       "1.2.0", 0},
      {"1.2.0", "1.2.0-beta.1", 1},
      {"1.2.0-", "1.2.0", -1},
      {"1.2.0-beta.10", "1.2.0-beta.9", -1},
      {"1.2.0-rc.1", "1.2.0-beta.2", 1},
      {"1.2.0-beta", "1.2.0-beta.1", -1},
      {"2.0.0-beta.1", "1.9.9", 1},
      {"1.3rc1", "1.3", 0},
      {"V1.2.0", "0.2.0", 0},
      {"", "0.1.0", -1},
      {"1.2.0+build.5", "1.2.0", 1},
      {"99999999999999999999.1", "0.1", 0},
      {"18446744073709551615", "18446744073709551614", 1},
      {"1..2", "1.0.2", 0},
      {"0.2.0", "0.1.0", 1},
      {"0.1.0", "0.1.0", 0},
  };
  for (const auto& c : cases) {
    auto order = compare_versions(c.first, c.second);
    // Only the sign matters, so the result is folded to -1, 0 or 1 to match the table.
    int got = order < 0 ? -1 : order > 0 ? 1 : 0;
    EXPECT_EQ(got, c.expected) << '"' << c.first << "\" vs \"" << c.second << '"';
  }
}

}  // namespace
}  // namespace gl::updates
