// The session file: what reads as a session, the bytes and mode of a save, the public form
// and the device description.
#include "commands/account/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/files/fs.h"
#include "support/expect.h"
#include "support/temp_home.h"

namespace gl::account {
namespace {

namespace stdfs = std::filesystem;

// Sets every field except last_verified, which therefore prints as null in kSampleText. The two
// are compared byte for byte, so a change to one needs the same change in the other.
AccountSession sample_session() {
  AccountSession session;
  session.token = "tok-123";
  session.user = {42, "ana@example.com", "Ana", "Łódź"};
  session.device_id = "dev";
  session.device_name = "linux (x86_64)";
  session.product = "desktop";
  session.signed_in_at = "2024-05-01T10:00:00+00:00";
  session.sync_version = 9;
  return session;
}

// The ~ in the delimiter is needed because "linux (x86_64)" holds a closing bracket followed by a
// quote, which would end a plain R"( literal early.
constexpr const char* kSampleText = R"~({
  "token": "tok-123",
  "user": {
    "id": 42,
    "email": "ana@example.com",
    "first_name": "Ana",
    "last_name": "Łódź"
  },
  "device_id": "dev",
  "device_name": "linux (x86_64)",
  "product": "desktop",
  "signed_in_at": "2024-05-01T10:00:00+00:00",
  "last_verified": null,
  "sync_version": 9
})~";

// Gives the permission bits, with the file type masked off. A path that cannot be read gives 0,
// which equals none of the modes expected here, so a missing file fails the check. stat follows
// links, so a link would report its target's mode.
unsigned mode_of(const stdfs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

class SessionStoreTest : public ::testing::Test {
 protected:
  // Tests put account.json or a link straight into this folder, without a save that could create
  // it first.
  void SetUp() override { stdfs::create_directories(dir()); }
  stdfs::path dir() const { return home_.app_data(); }
  stdfs::path file() const { return dir() / "account.json"; }
  void write(const std::string& text) { ASSERT_OK(fs::write_file(file(), text)); }

  gl::testing::TempHome home_;
};

TEST_F(SessionStoreTest, ReadsWhatTheRulesAllowAndNothingElse) {
  struct Case {
    const char* name;
    std::string text;
    bool reads;
  };
  // The members without their braces, so that a case can add keys after a comma or text after the
  // closing brace.
  const std::string required =
      R"("token":"t","user":{},"device_id":"d","device_name":"n","product":"desktop")";
  // Absent and null are different things here: the two times may be null, but a null user, user id
  // or sync_version refuses the whole file. The byte 0xFF in the last case can occur nowhere in
  // UTF-8.
  const Case cases[] = {
      {"only the required keys", "{" + required + "}", true},
      {"unknown keys", "{" + required + R"(,"theme":"dark","user2":null})", true},
      {"white space after", "{" + required + "}\n \t", true},
      {"null times", "{" + required + R"(,"signed_in_at":null,"last_verified":null})", true},
      {"user is null",
       R"({"token":"t","user":null,"device_id":"d","device_name":"n","product":"p"})", false},
      {"user id is null",
       "{" + std::string(R"("token":"t","user":{"id":null},)") +
           R"("device_id":"d","device_name":"n","product":"p"})",
       false},
      {"no product", R"({"token":"t","user":{},"device_id":"d","device_name":"n"})", false},
      {"negative version", "{" + required + R"(,"sync_version":-1})", false},
      {"text version", "{" + required + R"(,"sync_version":"3"})", false},
      {"null version", "{" + required + R"(,"sync_version":null})", false},
      {"text after the object", "{" + required + "} x", false},
      {"token twice", "{" + required + R"(,"token":"u"})", false},
      {"not JSON", "token=t", false},
      {"empty", "", false},
      {"not UTF-8", "{" + required + R"(,"x":")" + "\xFF" + "\"}", false},
  };
  for (const auto& c : cases) {
    write(c.text);
    EXPECT_EQ(load_local_session(dir()).has_value(), c.reads) << c.name;
  }
}

TEST_F(SessionStoreTest, DefaultsFillTheOptionalParts) {
  // Even an empty user object is enough: its id becomes 0 and its texts become empty, while the
  // two times stay unset instead of turning into empty strings.
  write(R"({"token":"t","user":{},"device_id":"d","device_name":"n","product":"desktop"})");
  auto session = load_local_session(dir());
  ASSERT_TRUE(session);
  EXPECT_EQ(session->user.id, 0u);
  EXPECT_EQ(session->user.email, "");
  EXPECT_EQ(session->user.first_name, "");
  EXPECT_EQ(session->user.last_name, "");
  EXPECT_FALSE(session->signed_in_at);
  EXPECT_FALSE(session->last_verified);
  EXPECT_EQ(session->sync_version, 0u);
  EXPECT_EQ(session_token(dir()), "t");
}

TEST_F(SessionStoreTest, NoFileIsNoSession) {
  EXPECT_FALSE(load_local_session(dir()));
  EXPECT_FALSE(session_token(dir()));
}

TEST_F(SessionStoreTest, SavesTheKeysInOrderPrivatelyAndWithoutLeftovers) {
  // The earlier file has an unknown key and, after the chmod, mode 0644. Comparing the whole text
  // and the mode shows that a save carries over neither of them.
  write(R"({"token":"old","user":{},"device_id":"d","device_name":"n","product":"p","x":1})");
  ::chmod(file().c_str(), 0644);
  ASSERT_OK(save_session(file(), sample_session()));
  auto text = fs::read_file(file());
  ASSERT_OK(text);
  EXPECT_EQ(text.value(), kSampleText);
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_FALSE(stdfs::exists(dir() / "account.json.tmp"));
  // Loading and rendering again gives the same bytes, the non-ASCII last name included, so a cycle
  // of load and save leaves the file unchanged.
  auto again = load_local_session(dir());
  ASSERT_TRUE(again);
  EXPECT_EQ(session_file_text(*again), kSampleText);
}

TEST_F(SessionStoreTest, CreatesTheFolderWhenMissing) {
  // Two levels are missing below the home folder, so creating only the direct parent would not be
  // enough.
  const auto nested = home_.home() / "fresh" / "GrainLedger" / "account.json";
  ASSERT_OK(save_session(nested, sample_session()));
  EXPECT_EQ(mode_of(nested), 0600u);
}

TEST_F(SessionStoreTest, ALeftoverLinkIsReplacedNotFollowed) {
  const auto victim = home_.home() / "victim.txt";
  ASSERT_OK(fs::write_file(victim, "keep me"));
  ::chmod(victim.c_str(), 0644);
  // The link sits at the temporary name a save uses. A save that wrote through it would change the
  // victim's text or mode, both of which are checked below.
  ASSERT_EQ(::symlink(victim.c_str(), (dir() / "account.json.tmp").c_str()), 0);
  ASSERT_OK(save_session(file(), sample_session()));
  EXPECT_EQ(fs::read_file(victim).value(), "keep me");
  EXPECT_EQ(mode_of(victim), 0644u);
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_FALSE(stdfs::is_symlink(file()));
}

TEST_F(SessionStoreTest, AFailedSaveAnswersTheSystemTextAndKeepsThePreviousFile) {
  write(kSampleText);
  // A folder where the temporary file must go cannot be replaced by it.
  stdfs::create_directories(dir() / "account.json.tmp" / "inside");
  // The new token makes the attempted text differ from the stored one, so a save that touched the
  // file in spite of its error would show in the comparison.
  auto changed = sample_session();
  changed.token = "new";
  EXPECT_ERROR_TEXT(save_session(file(), changed), "File exists (os error 17)");
  EXPECT_EQ(fs::read_file(file()).value(), kSampleText);

  // Here the parent folder is itself a regular file, so the save fails on the folder and not on
  // the temporary file, with the same system text.
  ASSERT_OK(fs::write_file(home_.home() / "plain", "x"));
  EXPECT_ERROR_TEXT(save_session(home_.home() / "plain" / "account.json", changed),
                    "File exists (os error 17)");
}

TEST(SessionPublicForm, LeavesOutTheTokenAndTheSyncVersion) {
  // The unset last_verified is still written as null, so a reader of the public form finds the key
  // in either case.
  const auto text = json::write_compact(json::to_json(public_session(sample_session())));
  EXPECT_EQ(text,
            R"({"user":{"id":42,"email":"ana@example.com","first_name":"Ana","last_name":"Łódź"},)"
            R"~("device_id":"dev","device_name":"linux (x86_64)","product":"desktop",)~"
            R"("signed_in_at":"2024-05-01T10:00:00+00:00","last_verified":null})");
}

TEST(DevicePayload, DescribesThisMachineWithAStableDerivedIdentifier) {
  const auto payload = device_payload();
  EXPECT_EQ(json::write_compact(payload),
            R"({"app_version":"0.1.0","device_id":")" + stable_device_id() +
                R"~(","device_name":"linux (x86_64)","platform":"linux","product":"desktop"})~");
  // A second call must give an equal payload, which an identifier drawn at random for each call
  // would not.
  EXPECT_EQ(device_payload(), payload);
  const std::string id = stable_device_id();
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  auto machine = fs::read_file("/etc/machine-id");
  // The machine id is 32 hexadecimal digits and a newline, hence the cut to 32. The derived
  // identifier must not contain it. Where the file is absent or shorter, this check is passed
  // over.
  if (machine && machine->size() >= 32) {
    EXPECT_EQ(id.find(machine->substr(0, 32)), std::string::npos);
  }
}

}  // namespace
}  // namespace gl::account
