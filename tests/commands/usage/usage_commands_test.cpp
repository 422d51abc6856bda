// The usage commands through the dispatcher: error precedence, pins, counting with trimming
// and repeats, the per-camera cap, saturation, the file writes and every reader breach.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../presets/store_commands_fixture.h"

namespace gl::usage {
namespace {

using namespace std::chrono_literals;

constexpr const char* kEmpty = R"({"version":1,"pinned":{},"usage":{},"camera_lens":{}})";
constexpr const char* kPoisoned = "error poisoned lock: another task failed inside";
// Recorded times are compared exactly with this text, so the clock the commands see has to stand
// still at this moment.
constexpr const char* kStamp = "2026-03-01T09:04:05.120+00:00";

class UsageCommandsTest : public testing::StoreCommandsTest {
 protected:
  std::filesystem::path file() const { return app_data_dir() / "usage.json"; }
  std::string pin(const std::string& kind, const std::string& key, bool pinned) {
    // The conditional needs its own parentheses because + binds tighter than ?:.
    return run("set_preset_pinned", R"({"kind":)" + quoted(kind) + R"(,"key":)" + quoted(key) +
                                        R"(,"pinned":)" + (pinned ? "true" : "false") + "}");
  }
  std::string record(const std::string& record_json) {
    return run("record_preset_usage", R"({"record":)" + record_json + "}");
  }
  json::Value stored() { return json::parse(read(file())).value(); }
};

TEST_F(UsageCommandsTest, WithoutAFileTheStoreIsEmptyAndNoFileIsMade) {
  EXPECT_EQ(run("get_usage_store"), std::string("ok ") + kEmpty);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(UsageCommandsTest, EveryReaderBreachGivesTheEmptyStore) {
  // One breach anywhere discards the whole file. The version and the counts must be integers
  // within 32 bits, so 1.0, -1 and 4294967296 (2^32) fail; a usage entry needs both count and
  // last_used; a repeated field of the record fails; and the array form may not hold more than its
  // four fields.
  const char* kBreaches[] = {
      "",
      "not json",
      "null",
      "7",
      R"({"version":1} trailing)",
      R"({"version":-1})",
      R"({"version":4294967296})",
      R"({"version":1.0})",
      R"({"version":1,"version":2})",
      R"({"pinned":null})",
      R"({"pinned":{"film":[1]}})",
      R"({"usage":{"film":{"k":{"last_used":"x"}}}})",
      R"({"usage":{"film":{"k":{"count":1}}}})",
      R"({"usage":{"film":{"k":{"count":4294967296,"last_used":"x"}}}})",
      R"({"usage":{"film":{"k":{"count":1,"last_used":null}}}})",
      R"({"camera_lens":{"c":[]}})",
      R"([1,{},{},{},{}])",
      "{\"pinned\":{\"film\":[\"\xff\"]}}",
  };
  for (const char* text : kBreaches) {
    SCOPED_TRACE(text);
    write(file(), text);
    EXPECT_EQ(run("get_usage_store"), std::string("ok ") + kEmpty);
    EXPECT_EQ(read(file()), text);  // reading never rewrites
  }
  // The next change starts from the empty store.
  EXPECT_EQ(pin("film", "k", true),
            R"(ok {"version":1,"pinned":{"film":["k"]},"usage":{},"camera_lens":{}})");
}

TEST_F(UsageCommandsTest, AcceptedFilesKeepTheirVersionAndUnknownKeysAreSkipped) {
  // Missing fields take their defaults, and a record may be an array with its fields in order, so
  // [3,{"lens":["a"]}] sets the version and the pins only. A repeated kind inside a map is
  // accepted and the last one wins, unlike a repeated field of the record itself.
  const std::pair<const char*, const char*> kCases[] = {
      {"{}", kEmpty},
      {"[]", kEmpty},
      {R"({"version":7,"extra":{"deep":[1,2]}})",
       R"({"version":7,"pinned":{},"usage":{},"camera_lens":{}})"},
      {R"([3,{"lens":["a"]}])",
       R"({"version":3,"pinned":{"lens":["a"]},"usage":{},"camera_lens":{}})"},
      {R"({"usage":{"custom":{"k":{"count":2,"last_used":"","x":0}}}})",
       R"({"version":1,"pinned":{},"usage":{"custom":{"k":{"count":2,"last_used":""}}},"camera_lens":{}})"},
      {R"({"pinned":{"film":["a"],"film":["b"]}})",
       R"({"version":1,"pinned":{"film":["b"]},"usage":{},"camera_lens":{}})"},
  };
  for (const auto& [text, answer] : kCases) {
    write(file(), text);
    EXPECT_EQ(run("get_usage_store"), std::string("ok ") + answer) << text;
  }
}

TEST_F(UsageCommandsTest, PinningErrorsComeBeforeTheLockInTheirOrder) {
  // The kind is checked first, exactly as sent, then the trimmed key, and the lock comes last. The
  // final row passes both checks and so meets the poisoned lock, which shows that the other rows
  // were answered without needing it.
  const struct {
    const char* kind;
    const char* key;
    const char* answer;
  } kCases[] = {
      {"Camera", "k", "error Unknown preset kind: Camera"},
      {" film", "k", "error Unknown preset kind:  film"},
      {"Camera", "   ", "error Unknown preset kind: Camera"},
      {"lens", "   ", "error Empty preset key"},
      {"lens", "\t\n", "error Empty preset key"},
      {"film", "k", kPoisoned},
  };
  poison_store();
  for (const auto& c : kCases) EXPECT_EQ(pin(c.kind, c.key, true), c.answer) << c.kind;
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(UsageCommandsTest, PinsGoToTheFrontOnceAndUnpinningKeepsTheKindsList) {
  // Every pin goes to the front: "a" gives [a], the trimmed "b" gives [b,a], and pinning "a" again
  // moves it, giving [a,b] with no repeat.
  pin("film", "a", true);
  pin("film", " b ", true);
  EXPECT_EQ(pin("film", "a", true),
            R"(ok {"version":1,"pinned":{"film":["a","b"]},"usage":{},"camera_lens":{}})");
  // Unpinning under a kind that has no list yet still creates one, empty.
  EXPECT_EQ(
      pin("lens", "x", false),
      R"(ok {"version":1,"pinned":{"film":["a","b"],"lens":[]},"usage":{},"camera_lens":{}})");
  EXPECT_EQ(pin("film", "b", false),
            R"(ok {"version":1,"pinned":{"film":["a"],"lens":[]},"usage":{},"camera_lens":{}})");
  EXPECT_EQ(read(file()), R"({
  "version": 1,
  "pinned": {
    "film": [
      "a"
    ],
    "lens": []
  },
  "usage": {},
  "camera_lens": {}
})");
}

TEST_F(UsageCommandsTest, RecordingTrimsKeysCountsRepeatsAndStampsOneTime) {
  const json::Value answer =
      json::parse(
          record(R"({"camera_key":" X ","film_key":"  ","lens_keys":["L1"," ","L1"]})").substr(3))
          .value();
  const json::Value once = {{"count", 1}, {"last_used", kStamp}};
  const json::Value twice = {{"count", 2}, {"last_used", kStamp}};
  // Comparing the whole map also shows what is absent: the blank film key makes no "film" entry
  // and the blank lens key is skipped, while "L1", sent twice, counts 2 in both maps.
  EXPECT_EQ(answer["usage"], (json::Value{{"camera", {{"X", once}}}, {"lens", {{"L1", twice}}}}));
  EXPECT_EQ(answer["camera_lens"], (json::Value{{"X", {{"L1", twice}}}}));
  EXPECT_EQ(stored(), answer);

  // A camera without lenses still gets its (empty) lens map; lenses without a camera are
  // counted only in the lens map.
  const json::Value next = run_ok("record_preset_usage", R"({"record":{"camera_key":"Y"}})");
  EXPECT_EQ(next["camera_lens"]["Y"], json::Value::object());
  const json::Value loose = run_ok("record_preset_usage", R"({"record":{"lens_keys":["L2"]}})");
  EXPECT_EQ(loose["usage"]["lens"]["L2"]["count"], 1);
  EXPECT_EQ(loose["camera_lens"].size(), 2u);
}

TEST_F(UsageCommandsTest, TheRecordArgumentIsReadByItsRules) {
  // An array record is read by position, so ["C"] is a camera key, and a fourth element is one too
  // many. Null stands for no camera or film, but lens_keys may only be left out, not null. Answers
  // are compared by prefix because a recorded entry goes on with its count and time.
  const struct {
    const char* record;
    const char* answer;  // prefix of the answer
  } kCases[] = {
      {"{}", "ok {\"version\":1,\"pinned\":{},\"usage\":{},\"camera_lens\":{}}"},
      {"[]", "ok {\"version\":1,\"pinned\":{},\"usage\":{},\"camera_lens\":{}}"},
      {R"(["C"])", "ok {\"version\":1,\"pinned\":{},\"usage\":{\"camera\":{\"C\":"},
      {R"({"camera_key":null,"film_key":null,"lens_keys":[],"other":1})",
       "ok {\"version\":1,\"pinned\":{},\"usage\":{},\"camera_lens\":{}}"},
      {R"({"lens_keys":null})",
       "error invalid args `record` for command `record_preset_usage`: invalid type: null, "
       "expected a sequence"},
      {R"({"lens_keys":[1]})",
       "error invalid args `record` for command `record_preset_usage`: invalid type: integer "
       "`1`, expected a string"},
      {R"("C")",
       "error invalid args `record` for command `record_preset_usage`: invalid type: string "
       "\"C\", expected struct UsageRecord"},
      {R"(["C","F",[],1])",
       "error invalid args `record` for command `record_preset_usage`: invalid length 4, "
       "expected fewer elements in array"},
  };
  for (const auto& c : kCases) {
    // A file kept from the ["C"] row would show its camera in the next answer, where an empty
    // store is expected.
    std::filesystem::remove(file());
    // The record call in the message runs only when the check fails, and then it records a second
    // time, which can raise the printed counts.
    EXPECT_TRUE(record(c.record).starts_with(c.answer)) << c.record << "\n" << record(c.record);
  }
}

TEST_F(UsageCommandsTest, CountsStopAtTheLargest32BitValue) {
  // 4294967295 is 2^32 - 1, and one more would wrap to 0. The count stays put, but the time is
  // still renewed.
  write(file(), R"({"usage":{"film":{"F":{"count":4294967295,"last_used":"old"}}}})");
  const json::Value answer = run_ok("record_preset_usage", R"({"record":{"film_key":"F"}})");
  EXPECT_EQ(answer["usage"]["film"]["F"],
            (json::Value{{"count", 4294967295u}, {"last_used", kStamp}}));
}

// `n` lens entries under camera C, the i-th used at "2020-01-01T00:00:<i>".
std::string camera_with_lenses(int n) {
  json::Value lenses = json::Value::object();
  for (int i = 0; i < n; ++i) {
    char stamp[48];
    // Two digits keep the stamps equally long, so their text order is their time order: "old9"
    // ends in :09 and "old10" in :10. That holds, with a valid seconds field, for n up to 60.
    std::snprintf(stamp, sizeof stamp, "2020-01-01T00:00:%02d+00:00", i);
    lenses["old" + std::to_string(i)] = {{"count", 1}, {"last_used", stamp}};
  }
  return json::write_compact(json::Value{{"camera_lens", {{"C", lenses}}}});
}

TEST_F(UsageCommandsTest, EachCameraKeepsItsFortyMostRecentLenses) {
  // 40 + 1 = 41 lenses is one over the cap, so the oldest, old0, goes. The new lens carries the
  // 2026 stamp and is the most recent.
  write(file(), camera_with_lenses(40));
  json::Value answer =
      run_ok("record_preset_usage", R"({"record":{"camera_key":"C","lens_keys":["new"]}})");
  const json::Value& lenses = answer["camera_lens"]["C"];
  EXPECT_EQ(lenses.size(), 40u);
  EXPECT_TRUE(lenses.contains("new"));
  EXPECT_FALSE(lenses.contains("old0"));
  EXPECT_TRUE(lenses.contains("old1"));

  // 38 + 5 = 43 is three over the cap, so a single record can push out several lenses: old0, old1
  // and old2.
  write(file(), camera_with_lenses(38));
  answer = run_ok("record_preset_usage",
                  R"({"record":{"camera_key":"C","lens_keys":["n1","n2","n3","n4","n5"]}})");
  const json::Value& after = answer["camera_lens"]["C"];
  EXPECT_EQ(after.size(), 40u);
  for (const char* gone : {"old0", "old1", "old2"}) EXPECT_FALSE(after.contains(gone)) << gone;
  for (const char* kept : {"old3", "n1", "n2", "n3", "n4", "n5"})
    EXPECT_TRUE(after.contains(kept)) << kept;
  // The lens map of `usage` has no cap.
  EXPECT_EQ(answer["usage"]["lens"].size(), 5u);
}

TEST_F(UsageCommandsTest, WritesGoThroughATemporaryFileAndARename) {
  // A temporary file of the fixed name another process would use too is never touched.
  std::filesystem::create_directories(app_data_dir() / "usage.json.tmp");
  // With a folder at that path, opening it for writing would fail, so this pin succeeds only under
  // another temporary name.
  pin("camera", "k", true);
  EXPECT_EQ(names_in(app_data_dir()),
            (std::vector<std::string>{"logs", "presets", "usage.json", "usage.json.lock",
                                      "usage.json.tmp"}));
  struct stat info;
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string before = read(file());
  {
    // Even the empty store is longer than 16 bytes, so clearing fails as well. The block ends the
    // limit before the files are looked at again.
    testing::FileSizeLimit full(16);  // a full disk, as far as this process can tell
    EXPECT_EQ(pin("camera", "other", true), "error File too large (os error 27)");
    EXPECT_EQ(run("clear_preset_usage"), "error File too large (os error 27)");
  }
  // The failed write hits the temporary file and never gets to the rename, so the old bytes are
  // intact.
  EXPECT_EQ(read(file()), before);
  EXPECT_EQ(names_in(app_data_dir()).size(), 5u);  // no temporary file stays
}

TEST_F(UsageCommandsTest, AMissingAppDataDirectoryIsCreatedForTheWrite) {
  // The whole tree goes, not only usage.json, so the write has to make the directory before it can
  // put anything there.
  std::filesystem::remove_all(app_data_dir());
  EXPECT_EQ(pin("lens", "k", true),
            R"(ok {"version":1,"pinned":{"lens":["k"]},"usage":{},"camera_lens":{}})");
  EXPECT_TRUE(std::filesystem::exists(file()));
}

TEST_F(UsageCommandsTest, ClearingWritesTheEmptyStoreWithoutReadingTheOldOne) {
  write(file(), "garbage");
  // Clearing does not fail on an unreadable file. Where get_usage_store leaves such a file as it
  // is, this command replaces its contents with a written-out empty store.
  EXPECT_EQ(run("clear_preset_usage"), std::string("ok ") + kEmpty);
  EXPECT_EQ(read(file()), R"({
  "version": 1,
  "pinned": {},
  "usage": {},
  "camera_lens": {}
})");
}

}  // namespace
}  // namespace gl::usage
