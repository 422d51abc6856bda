// "sync_state.json": what reads, what counts as the default state, and the bytes written.
#include "commands/sync/sync_state.h"

#include <gtest/gtest.h>

#include "core/files/fs.h"
#include "support/expect.h"
#include "support/file_size_limit.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::sync {
namespace {

namespace stdfs = std::filesystem;

// GoogleTest builds a new fixture for each test, so each has its own home_ and no state file
// carries over from one test to the next.
class SyncStateTest : public ::testing::Test {
 protected:
  // Tests put files straight into dir(), so it has to exist before their bodies run.
  void SetUp() override { stdfs::create_directories(dir()); }
  stdfs::path dir() const { return home_.app_data(); }
  gl::testing::TempHome home_;
};

TEST_F(SyncStateTest, ReadsByTheRulesElseTheDefaultState) {
  struct Case {
    const char* text;
    SyncState state;
  };
  const SyncState none;
  // One bad field discards the whole state: the docs entry lacking a hash also loses
  // server_version 9. An absent key takes its default, so server_version 42 alone reads as 42 with
  // no docs. Unknown keys are ignored, even inside an entry, but duplicate keys and text after the
  // object are rejected.
  const Case cases[] = {
      {R"({"server_version": 42})", {42, {}, std::nullopt}},
      {R"({"last_sync":"2024-05-01T10:00:00+00:00","docs":{"films/a|b|c|d":{"hash":"h","version":3,"x":1}},"server_version":5,"extra":[]})",
       {5, {{"films/a|b|c|d", {3, "h"}}}, "2024-05-01T10:00:00+00:00"}},
      {R"({"last_sync":null})", none},
      {"{}", none},
      {R"({"docs":{"a/b":{"version":1}},"server_version":9})", none},
      {R"({"docs":{"a/b":{"version":1,"hash":null}}})", none},
      {R"({"server_version":-1})", none},
      {R"({"server_version":1.5})", none},
      {R"({"server_version":null})", none},
      {R"({"docs":null})", none},
      {R"({"server_version":1,"server_version":2})", none},
      {R"({"docs":{"a/b":{"version":1,"hash":""},"a/b":{"version":2,"hash":""}}})", none},
      {R"({"server_version":1} {})", none},
      {"", none},
  };
  for (const auto& c : cases) {
    ASSERT_OK(fs::write_file(dir() / "sync_state.json", c.text));
    EXPECT_EQ(read_state(dir()), c.state) << c.text;
  }
  // The loop leaves its last, empty file behind; removing it makes the next read cover a missing
  // file.
  stdfs::remove(dir() / "sync_state.json");
  EXPECT_EQ(read_state(dir()), none);
}

TEST_F(SyncStateTest, WritesThreeKeysWithDocumentsInPathOrder) {
  SyncState empty;
  ASSERT_OK(write_state(dir(), empty));
  // A default state still writes all three keys, with null for the unset last_sync and no newline
  // at the end.
  EXPECT_EQ(fs::read_file(dir() / "sync_state.json").value(),
            "{\n  \"server_version\": 0,\n  \"docs\": {},\n  \"last_sync\": null\n}");

  SyncState state;
  state.server_version = 12;
  // Inserted before the cameras entry but expected after it, so insertion order would fail the
  // comparison.
  state.docs["lenses/z|1||2"] = {4, "ab"};
  state.docs["cameras/canon|ae-1|"] = {7, ""};
  state.last_sync = "2024-05-01T10:00:00+00:00";
  ASSERT_OK(write_state(dir(), state));
  EXPECT_EQ(fs::read_file(dir() / "sync_state.json").value(), R"({
  "server_version": 12,
  "docs": {
    "cameras/canon|ae-1|": {
      "version": 7,
      "hash": ""
    },
    "lenses/z|1||2": {
      "version": 4,
      "hash": "ab"
    }
  },
  "last_sync": "2024-05-01T10:00:00+00:00"
})");
  // The exact listing also catches any temporary file left beside the result.
  EXPECT_EQ(testing::names_in(dir()), std::vector<std::string>{"sync_state.json"});
  EXPECT_EQ(read_state(dir()), state);
}

TEST_F(SyncStateTest, UnknownKeysAreDroppedByTheNextWrite) {
  ASSERT_OK(fs::write_file(dir() / "sync_state.json", R"({"server_version":3,"future":true})"));
  // Version 3 surviving shows that the read accepted the file instead of falling back to the
  // default 0.
  ASSERT_OK(write_state(dir(), read_state(dir())));
  EXPECT_EQ(fs::read_file(dir() / "sync_state.json").value(),
            "{\n  \"server_version\": 3,\n  \"docs\": {},\n  \"last_sync\": null\n}");
}

TEST_F(SyncStateTest, AFailedWriteLeavesThePreviousFile) {
  ASSERT_OK(fs::write_file(dir() / "sync_state.json", R"({"server_version":3})"));
  {
    // The limit object is destroyed at the end of this block, before the checks on the old file.
    testing::WriteSizeLimit full(8);
    EXPECT_ERROR_TEXT(write_state(dir(), SyncState{}), "File too large (os error 27)");
  }
  // A lost or damaged file would read as 0, so 3 proves the old content is intact.
  EXPECT_EQ(read_state(dir()).server_version, 3u);
  EXPECT_EQ(testing::names_in(dir()), std::vector<std::string>{"sync_state.json"});
}

TEST_F(SyncStateTest, RemovingAMissingFileIsFine) {
  // No file exists yet here; the last call below repeats that case after a real removal.
  remove_state(dir());
  ASSERT_OK(write_state(dir(), SyncState{}));
  remove_state(dir());
  remove_state(dir());
  EXPECT_FALSE(stdfs::exists(dir() / "sync_state.json"));
}

}  // namespace
}  // namespace gl::sync
