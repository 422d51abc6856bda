// The verified download against a loopback fake: with and without a length, a 404, a wrong
// digest or size, a dropped body, reuse of a verified file, and what refuses to start.
#include "commands/updates/update_download.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "commands/updates/download_files.h"
#include "commands/updates/updates.h"
#include "core/sha256.h"
#include "core/unique_fd.h"
#include "support/dispatch_harness.h"
#include "support/fake_service.h"
#include "support/test_files.h"

namespace gl::updates {
namespace {

using gl::testing::read_file;

using namespace std::chrono_literals;
using testing::call;
using testing::FakeService;
using testing::Reply;

// Runs download_update end to end in a temporary home and compares four things: the answer, the
// progress events, the log and the names left in Downloads. The tests fix an order of steps.
// Digest and address are checked first; then a file already at the name or a numbered name is
// reused if it holds the release, or a free name is picked; then the request goes out. The body is
// collected in a hidden temporary file that the journal names, and it takes the final name after
// its size and digest have matched. Tests that act during a download dispatch it with a callback
// and poll the events.
std::string digest_of(const std::string& bytes) { return sha256::hex_of(bytes); }

// A body whose bytes differ along its length, so a dropped or shifted piece shows.
std::string body_of(std::size_t size) {
  // The factor 7 alone would repeat after 256 bytes; adding i / 251 breaks that: byte 0 is 0, but
  // byte 256 is 1. The content depends on the position alone, so a shorter body is a prefix of a
  // longer one.
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return body;
}

// Notes whether one file is opened or read from the moment it is made. The kernel queues the
// event within the call that opens or reads, so once a command has answered, what it did to
// the file is known without waiting.
class FileWatch {
 public:
  // Must be constructed after the file is written and before the command runs, since it follows an
  // existing file and would count the test's own access too.
  explicit FileWatch(const std::filesystem::path& path)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_TRUE(fd_) << "inotify_init1: " << errno;
    // Opening and reading are watched, but looking up the size with stat raises neither event. A
    // command may therefore learn the size without being noticed here.
    EXPECT_GE(::inotify_add_watch(fd_.get(), path.c_str(), IN_OPEN | IN_ACCESS), 0) << errno;
  }
  // Reads the queued events and so uses them up. The descriptor does not block: with nothing
  // queued the read fails at once and the result is false.
  bool touched() {
    // The kernel fills the buffer with inotify_event records, so it has to be aligned for them.
    alignas(inotify_event) char buffer[4096];
    return ::read(fd_.get(), buffer, sizeof buffer) > 0;
  }

 private:
  fs::UniqueFd fd_;
};

class UpdateDownloadTest : public ::testing::Test {
 protected:
  // Logging is switched on and the log emptied, so whatever a test finds there comes from its own
  // downloads.
  UpdateDownloadTest() {
    register_updates_commands(table_);
    auto logger = backend_.logger.lock();
    (void)(*logger)->set_enabled(true);
    (void)(*logger)->clear_logs();
  }

  // `size`, when given, is sent as it is (a number or null).
  std::string download(const std::string& url, const std::optional<std::string>& filename,
                       const std::optional<std::string>& sha256,
                       const std::optional<json::Value>& size = std::nullopt) {
    // An argument that was not given is left out of the object instead of being sent as null.
    // `size` is a raw JSON value so that tests can also send null or a wrong type.
    json::Value args = {{"url", url}};
    if (filename) args["filename"] = *filename;
    if (sha256) args["sha256"] = *sha256;
    if (size) args["size"] = *size;
    return call(table_, backend_.app, "download_update", json::write_compact(args));
  }
  std::filesystem::path downloads() const { return backend_.home.home() / "Downloads"; }
  std::vector<events::DownloadProgress> events() {
    // The list is guarded because events may be added from another thread while a download runs,
    // and some tests poll this method at just that time. It returns a copy, so callers can look at
    // it without the lock.
    std::lock_guard lock(backend_.events_mutex);
    std::vector<events::DownloadProgress> out;
    for (const auto& event : backend_.events) {
      EXPECT_EQ(event.name, "update-download-progress");
      // Converting the payload back into the struct also checks its shape; an event that cannot be
      // read fails the test and is left out of the result.
      auto progress = json::from_value<events::DownloadProgress>(json::to_sorted(event.payload));
      EXPECT_TRUE(progress.ok());
      if (progress) out.push_back(*progress);
    }
    return out;
  }
  std::string log_text() { return read_file(backend_.home.app_data() / "logs" / "debug.log"); }

  // Declared first and so destroyed last: the service stays up until the backend and the command
  // table are gone.
  FakeService service_;
  testing::Backend backend_;
  CommandTable table_;
};

TEST_F(UpdateDownloadTest, WithALengthEventsComeOncePerPercentAndTheFileIsVerified) {
  const std::string body = body_of(700000);
  service_.reply("GET", "/releases/GrainLedger-0.2.0.dmg",
                 {.body = body, .content_type = "application/octet-stream"});
  auto final_path = downloads() / "GrainLedger 0.2.0.dmg";
  // The query and fragment are sent along to check that they stay out of the log, where a token in
  // an address must not end up.
  std::string url = service_.url("/releases/GrainLedger-0.2.0.dmg?token=secret#frag");
  // The digest has spaces around it, which are trimmed before it is compared.
  EXPECT_EQ(download(url, "GrainLedger 0.2.0.dmg", "  " + digest_of(body) + " "),
            "ok \"" + final_path.string() + "\"");
  EXPECT_EQ(read_file(final_path), body);
  EXPECT_FALSE(std::filesystem::exists(downloads() / "GrainLedger 0.2.0.dmg.part"));

  auto all = events();
  ASSERT_GE(all.size(), 2u);
  std::optional<std::uint32_t> last;
  // The last event is left out because it is the closing one, sent when the download is done, and
  // may repeat the percentage before it. Writing i + 1 < size avoids subtracting from an unsigned
  // size.
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    EXPECT_EQ(all[i].total, std::optional<std::uint64_t>(body.size()));
    ASSERT_TRUE(all[i].percent);
    // The division rounds down: one percent of this body is 7000 bytes, so 6999 bytes still count
    // as 0 and 7000 as 1.
    EXPECT_EQ(*all[i].percent, all[i].received * 100 / body.size());
    if (last) {
      // Strictly rising percentages bound the number of events, however many small pieces the body
      // arrives in.
      EXPECT_GT(*all[i].percent, *last);  // changes only
    }
    last = all[i].percent;
    EXPECT_EQ(all[i].filename, "GrainLedger 0.2.0.dmg");
  }
  const auto& final_event = all.back();
  EXPECT_EQ(final_event.received, body.size());
  EXPECT_EQ(final_event.total, std::optional<std::uint64_t>(body.size()));
  EXPECT_EQ(final_event.percent, std::optional<std::uint32_t>(100));

  std::string log = log_text();
  // The address is expected up to the path and followed directly by " to ", so anything left over
  // from the query would break the match.
  EXPECT_NE(
      log.find("[INFO] [Updates] Downloading " + service_.url("/releases/GrainLedger-0.2.0.dmg") +
               " to " + final_path.string() + "\n"),
      std::string::npos)
      << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  EXPECT_NE(log.find("[Updates] Download complete: " + final_path.string()), std::string::npos);
  EXPECT_EQ(service_.requests().at(0).header("User-Agent"), "GrainLedger-Desktop/0.1.0");
}

TEST_F(UpdateDownloadTest, WithoutALengthEveryChunkSendsAnEvent) {
  const std::string body = body_of(5000);
  // With a chunk size the service sends the body in pieces and announces no length, so neither a
  // total nor a percentage can be known on the way.
  service_.reply("GET", "/dl/", {.body = body, .chunk_size = 1000});
  // The address ends in a slash and no name is given, so there is nothing to name the file after
  // and the fallback is used.
  EXPECT_EQ(download(service_.url("/dl/"), std::nullopt, digest_of(body)),
            "ok \"" + (downloads() / "GrainLedger-update").string() + "\"");
  auto all = events();
  // The exact number of events is left open, because pieces sent separately may be received
  // together.
  ASSERT_GE(all.size(), 2u);
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    EXPECT_FALSE(all[i].total);
    EXPECT_FALSE(all[i].percent);
    EXPECT_GT(all[i].received, previous);
    previous = all[i].received;
  }
  EXPECT_EQ(all.back().received, 5000u);
  // Once the body has ended, the bytes counted serve as the total, so the closing event is
  // complete even without an announced length.
  EXPECT_EQ(all.back().total, std::optional<std::uint64_t>(5000));
  EXPECT_EQ(all.back().percent, std::optional<std::uint32_t>(100));
}

// With zero bytes a percentage by division would be 0 / 0. The closing event says 100 all the
// same, so a listener sees the download end.
TEST_F(UpdateDownloadTest, AnEmptyBodyStillEndsWithTheFinalEvent) {
  service_.reply("GET", "/empty.pkg", {.body = ""});
  EXPECT_EQ(download(service_.url("/empty.pkg"), std::nullopt, digest_of("")),
            "ok \"" + (downloads() / "empty.pkg").string() + "\"");
  auto all = events();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().received, 0u);
  EXPECT_EQ(all.back().percent, std::optional<std::uint32_t>(100));
}

TEST_F(UpdateDownloadTest, A404CreatesNothing) {
  // An error status ends the download before its body is used: no event is sent, and neither a
  // finished nor a partial file appears.
  service_.reply("GET", "/gone.dmg", {.status = 404, .body = "nope"});
  EXPECT_EQ(download(service_.url("/gone.dmg"), std::nullopt, digest_of("x")),
            "error Download failed: HTTP status 404 Not Found");
  EXPECT_FALSE(std::filesystem::exists(downloads() / "gone.dmg"));
  EXPECT_FALSE(std::filesystem::exists(downloads() / "gone.dmg.part"));
  EXPECT_TRUE(events().empty());
}

TEST_F(UpdateDownloadTest, AWrongDigestLeavesNoFile) {
  const std::string body = body_of(3000);
  service_.reply("GET", "/x.dmg", {.body = body});
  std::string wrong = digest_of("something else");
  EXPECT_EQ(download(service_.url("/x.dmg"), std::nullopt, wrong),
            "error The downloaded file failed verification and was deleted. Please try again.");
  EXPECT_FALSE(std::filesystem::exists(downloads() / "x.dmg"));
  EXPECT_FALSE(std::filesystem::exists(downloads() / "x.dmg.part"));
  // The two digests go to the log, while the answer carries just the general message.
  EXPECT_NE(log_text().find("[Updates] Checksum mismatch for x.dmg (expected " + wrong + ", got " +
                            digest_of(body) + ")"),
            std::string::npos);
  // Progress was reported while the body arrived, before the digest could be known. Events
  // therefore do not mean that a download succeeded; the answer decides that.
  auto all = events();
  ASSERT_FALSE(all.empty());
  for (const auto& event : all) EXPECT_EQ(event.total, std::optional<std::uint64_t>(3000));
}

TEST_F(UpdateDownloadTest, ADroppedBodyIsAnInterruptionAndLeavesNoPartialFile) {
  const std::string body = body_of(200000);
  // The full 200000 bytes are announced, but sending stops after 50000, so the download hangs in
  // the middle of the body until the service is stopped.
  service_.reply("GET", "/big.dmg", {.body = body, .stall_after_bytes = 50000});
  std::promise<std::string> answered;
  json::Value args = {{"url", service_.url("/big.dmg")}, {"sha256", digest_of(body)}};
  ASSERT_TRUE(table_.dispatch(backend_.app, "download_update", args,
                              [&](Answer a) { answered.set_value(testing::outcome(a)); }));
  // Waits up to 5 seconds for the first event. By then part of the body has arrived and the
  // temporary file and its journal entry exist.
  for (int i = 0; i < 1000 && events().empty(); ++i) std::this_thread::sleep_for(5ms);
  // While it lasts, the journal names the partial file, for a start after a kill to remove.
  const auto journal = backend_.home.app_data() / "pending_writes";
  ASSERT_EQ(testing::names_in(journal).size(), 1u);
  const std::string entry = testing::read_file(journal / testing::names_in(journal)[0]);
  // An entry starts with its kind on a line of its own and holds the path on a later line. The
  // path is checked up to a prefix, as the end of the temporary name is not fixed.
  EXPECT_TRUE(entry.starts_with("file\n")) << entry;
  EXPECT_NE(entry.find("\n" + (downloads() / ".big.dmg.grainledger-").string()), std::string::npos)
      << entry;
  EXPECT_EQ(testing::names_in(downloads()).size(), 1u);  // that file alone
  service_.stop();                                       // the connection goes away mid-body
  auto future = answered.get_future();
  ASSERT_EQ(future.wait_for(20s), std::future_status::ready);
  std::string got = future.get();
  EXPECT_EQ(got.rfind("error Download interrupted: ", 0), 0u) << got;
  // The failed download tidies up after itself: the journal entry goes together with the file it
  // names, so a later start finds nothing to remove.
  EXPECT_TRUE(testing::names_in(journal).empty());
  EXPECT_TRUE(testing::names_in(downloads()).empty());
  EXPECT_FALSE(events().empty());
  // At most 50000 of 200000 bytes arrived, which is 25 percent. An event with 100 would mean that
  // the closing event was sent for a download that failed.
  EXPECT_NE(events().back().percent, std::optional<std::uint32_t>(100));
}

TEST_F(UpdateDownloadTest, AVerifiedFileIsReusedWithoutARequest) {
  std::filesystem::create_directories(downloads());
  std::ofstream(downloads() / "a.dmg", std::ios::binary) << "kept";
  // The file at the name is hashed and matches the wanted digest, so its path is the answer.
  // Without a download there are no progress events either.
  EXPECT_EQ(download(service_.url("/a.dmg"), std::nullopt, digest_of("kept")),
            "ok \"" + (downloads() / "a.dmg").string() + "\"");
  EXPECT_EQ(service_.request_count(), 0u);
  EXPECT_TRUE(events().empty());
  EXPECT_NE(
      log_text().find("[Updates] Reusing verified download " + (downloads() / "a.dmg").string()),
      std::string::npos);

  // A file that does not match stays; the fresh download goes beside it.
  service_.reply("GET", "/a.dmg", {.body = "fresh"});
  EXPECT_EQ(download(service_.url("/a.dmg"), std::nullopt, digest_of("fresh")),
            "ok \"" + (downloads() / "a (1).dmg").string() + "\"");
  EXPECT_EQ(read_file(downloads() / "a.dmg"), "kept");
  EXPECT_EQ(read_file(downloads() / "a (1).dmg"), "fresh");
  // This is the total for both calls, and it belongs to the second; the reuse above needed no
  // request.
  EXPECT_EQ(service_.request_count(), 1u);
}

// With the release's size known, a file at the name of another size is a taken name like a
// folder: it is not even opened (a large file of the user's is not read whole to learn that it
// is not the release). One of the size is hashed: reused when it holds the release, passed by
// when not. Without a size every file there is hashed.
TEST_F(UpdateDownloadTest, OnlyAFileOfTheReleasesSizeIsHashed) {
  const std::string body = body_of(3000);
  std::string same_size_other = body;
  // Flips one bit in the middle, which keeps the size and changes the digest. A comparison by size
  // alone would take this file for the release.
  same_size_other[1500] = static_cast<char>(same_size_other[1500] ^ 1);
  const std::string first = (downloads() / "a.dmg").string();
  const std::string beside = (downloads() / "a (1).dmg").string();
  struct Case {
    const char* name;
    std::string held;  // the file at "a.dmg" before the call
    json::Value size;
    std::string answer;
    std::size_t requests;
    bool may_be_read;
  };
  // The first two files differ in size from the 3000 bytes of the release, so they are passed by
  // unopened, even the one that is the body without its first byte (2999). A null size counts as
  // not known, and then the digest alone decides.
  const Case cases[] = {
      {"another size", "the user's", 3000u, "ok \"" + beside + "\"", 1, false},
      {"the release itself, one byte short", body.substr(1), 3000u, "ok \"" + beside + "\"", 1,
       false},
      {"the size and the digest", body, 3000u, "ok \"" + first + "\"", 0, true},
      {"the size but another digest", same_size_other, 3000u, "ok \"" + beside + "\"", 1, true},
      {"no size known: the release", body, nullptr, "ok \"" + first + "\"", 0, true},
  };
  service_.reply("GET", "/a.dmg", {.body = body});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(downloads());
    testing::write_file(downloads() / "a.dmg", c.held);
    // Set up after the file is written, so that the writing does not count as a touch.
    FileWatch watch(downloads() / "a.dmg");
    // The service counts requests across the whole test, so a case compares the difference.
    const std::size_t before = service_.request_count();
    EXPECT_EQ(download(service_.url("/a.dmg"), std::nullopt, digest_of(body), c.size), c.answer);
    EXPECT_EQ(service_.request_count() - before, c.requests);
    // Just the one direction is checked: a file that must not be read has to stay untouched, while
    // reading is allowed for the others and shows in their answers.
    if (!c.may_be_read) {
      EXPECT_FALSE(watch.touched()) << "the file at the name was opened or read";
    }
    // Reading the file here would itself raise an event, so it has to come after the question to
    // the watch.
    EXPECT_EQ(read_file(downloads() / "a.dmg"), c.held);
    if (c.requests) {
      EXPECT_EQ(read_file(beside), body);
    }
  }
}

// The body is checked against the release's size before anything takes a name, as against
// its digest: a server that sends more or less than the release (though its own length is
// honest, or it gives none) leaves nothing behind, whatever the digest says.
TEST_F(UpdateDownloadTest, ABodyOfAnotherSizeThanTheReleaseIsRefused) {
  struct Case {
    const char* name;
    Reply reply;
    std::string error;
  };
  // The sizes lie one byte below and one above the limit, then well above it without an announced
  // length, and at zero. The message gives the bytes received first and the expected ones second.
  const Case cases[] = {
      {"fewer bytes",
       {.body = body_of(2999)},
       "error The downloaded file has 2999 bytes where the release has 3000, and was deleted. "
       "Please try again."},
      {"more bytes",
       {.body = body_of(3001)},
       "error The downloaded file has 3001 bytes where the release has 3000, and was deleted. "
       "Please try again."},
      {"more bytes, no length announced",
       {.body = body_of(4500), .chunk_size = 1000},
       "error The downloaded file has 4500 bytes where the release has 3000, and was deleted. "
       "Please try again."},
      {"no bytes",
       {.body = ""},
       "error The downloaded file has 0 bytes where the release has 3000, and was deleted. "
       "Please try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_.reply("GET", "/s.dmg", c.reply);
    // The digest sent is that of the very body served, so it would match. The refusal can come
    // from the size alone.
    EXPECT_EQ(download(service_.url("/s.dmg"), std::nullopt, digest_of(c.reply.body), 3000u),
              c.error);
    EXPECT_TRUE(testing::names_in(downloads()).empty());
    EXPECT_TRUE(testing::names_in(backend_.home.app_data() / "pending_writes").empty());
  }
  // The log still holds the entries of earlier cases; this line belongs to the first, with 2999
  // bytes.
  EXPECT_NE(log_text().find("[Updates] Size mismatch for s.dmg (expected 3000 bytes, got 2999)"),
            std::string::npos);
}

TEST_F(UpdateDownloadTest, AFolderAtTheFinalPathIsLeftAlone) {
  // A folder at the name can neither be reused nor replaced, so it counts as a taken name and the
  // download gets the next one.
  std::filesystem::create_directories(downloads() / "a.dmg");
  std::ofstream(downloads() / "a.dmg" / "inside.txt") << "mine";
  service_.reply("GET", "/a.dmg", {.body = "fresh"});
  EXPECT_EQ(download(service_.url("/a.dmg"), std::nullopt, digest_of("fresh")),
            "ok \"" + (downloads() / "a (1).dmg").string() + "\"");
  EXPECT_EQ(read_file(downloads() / "a.dmg" / "inside.txt"), "mine");
  // The list is in byte order, where the space in "a (1).dmg" comes before the dot in "a.dmg".
  EXPECT_EQ(testing::names_in(downloads()), (std::vector<std::string>{"a (1).dmg", "a.dmg"}));
}

// A file of the user's at the release's name that does not hold the release ("report.pdf",
// say) is never removed: not when the server fails or the digest does, and a download that
// succeeds goes to the first free name beside it, which the answer names. A later download
// of the same release reuses that file; one of another release takes the next name.
TEST_F(UpdateDownloadTest, TheUsersFileAtTheNameStaysAndTheDownloadGoesBesideIt) {
  const std::string users = "Sprawozdanie roczne, отчёт, 報告書\n";
  testing::write_file(downloads() / "report.pdf", users);
  const std::string body = body_of(3000);
  const std::string other_body = body_of(2000);
  struct Case {
    const char* name;
    Reply reply;
    std::string digest;
    std::string answer;
    std::vector<std::string> names;  // in Downloads afterwards
    std::size_t requests;            // made by this call
  };
  const std::string first = (downloads() / "report (1).pdf").string();
  const std::string second = (downloads() / "report (2).pdf").string();
  // The cases build on one another and must run in this order, since Downloads is not emptied in
  // between. The third creates "report (1).pdf", the fourth finds it by its digest and sends no
  // request, and the fifth finds another release there and moves on to "(2)".
  const Case cases[] = {
      {"the server answers 404",
       {.status = 404, .body = "nope"},
       digest_of(body),
       "error Download failed: HTTP status 404 Not Found",
       {"report.pdf"},
       1},
      {"the digest fails",
       {.body = body},
       digest_of("another release"),
       "error The downloaded file failed verification and was deleted. Please try again.",
       {"report.pdf"},
       1},
      {"the download succeeds",
       {.body = body},
       digest_of(body),
       "ok \"" + first + "\"",
       {"report (1).pdf", "report.pdf"},
       1},
      {"the same release again",
       {.body = body},
       digest_of(body),
       "ok \"" + first + "\"",
       {"report (1).pdf", "report.pdf"},
       0},
      {"another release",
       {.body = other_body},
       digest_of(other_body),
       "ok \"" + second + "\"",
       {"report (1).pdf", "report (2).pdf", "report.pdf"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_.reply("GET", "/report.pdf", c.reply);
    const std::size_t before = service_.request_count();
    EXPECT_EQ(download(service_.url("/report.pdf"), std::nullopt, c.digest), c.answer);
    EXPECT_EQ(service_.request_count() - before, c.requests);
    // Checked after each case, the failing ones included, so that a step which damages the user's
    // file is named by the trace.
    EXPECT_EQ(read_file(downloads() / "report.pdf"), users);
    EXPECT_EQ(testing::names_in(downloads()), c.names);
  }
  // Reading both files at the end shows that the download of the other release did not overwrite
  // the first one.
  EXPECT_EQ(read_file(first), body);
  EXPECT_EQ(read_file(second), other_body);
  EXPECT_NE(log_text().find("[Updates] Download complete: " + second), std::string::npos);
}

TEST_F(UpdateDownloadTest, ADownloadWithNoFreeNameIsRefusedNamingTheFile) {
  struct Case {
    const char* name;
    std::string file;
    std::string taken_first;  // its first numbered name
  };
  const Case cases[] = {
      {"with an extension", "GrainLedger 0.2.0.dmg", "GrainLedger 0.2.0 (1).dmg"},
      {"without one", "GrainLedger-update", "GrainLedger-update (1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_file(downloads() / c.file, "the user's");
    testing::write_file(downloads() / c.taken_first, "the user's too");
    // With the plain name and "(1)" written above, this takes every name that may be tried. None
    // of the files has the wanted digest, so none can be reused.
    for (int number = 2; number <= 99; ++number) {
      std::string numbered = c.taken_first;
      // Starts from the "(1)" name in each round, so the three characters to replace are there:
      // "GrainLedger-update (1)" becomes "GrainLedger-update (2)" and so on.
      numbered.replace(numbered.find("(1)"), 3, "(" + std::to_string(number) + ")");
      testing::write_file(downloads() / numbered, "taken");
    }
    service_.reply("GET", "/u", {.body = "b"});
    EXPECT_EQ(download(service_.url("/u"), c.file, digest_of("b")),
              "error Cannot save the download: " + (downloads() / c.file).string() +
                  " is taken, and so are the numbered names beside it up to (99)");
    EXPECT_EQ(read_file(downloads() / c.file), "the user's");
    EXPECT_EQ(read_file(downloads() / c.taken_first), "the user's too");
  }
  // The name is settled before the service is asked, so a download that could not be saved is not
  // fetched.
  EXPECT_EQ(service_.request_count(), 0u);
}

// A "NAME.part" of the user's own (a browser's partial download of the same update) and a
// link of that name are never opened, emptied, written through or removed, whether the
// download succeeds or fails its digest.
TEST_F(UpdateDownloadTest, TheUsersPartFileAndALinkOfThatNameAreLeftAlone) {
  const auto thesis = backend_.home.home() / "thesis.txt";
  testing::write_file(thesis, "my thesis");
  testing::write_file(downloads() / "u.bin.part", "a browser's half download");
  // The link leads to a file outside Downloads. Writing to "w.bin.part" would go through it and
  // change the thesis, which is why that text is compared below.
  std::filesystem::create_symlink(thesis, downloads() / "w.bin.part");
  const std::string body = body_of(3000);
  service_.reply("GET", "/u.bin", {.body = body});
  service_.reply("GET", "/w.bin", {.body = body});
  struct Case {
    const char* name;
    const char* file;
    std::string digest;
    bool kept;  // the download is saved under its name
  };
  // Success and failure are both tried, since each ends differently for the temporary file: it is
  // either moved to the final name or deleted. Neither way may touch a ".part" name.
  const Case cases[] = {
      {"a failed digest beside the user's file", "u.bin", digest_of("other"), false},
      {"a failed digest beside a link", "w.bin", digest_of("other"), false},
      {"a download beside the user's file", "u.bin", digest_of(body), true},
      {"a download beside a link", "w.bin", digest_of(body), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto final_path = downloads() / c.file;
    const std::string got =
        download(service_.url("/" + std::string(c.file)), std::nullopt, c.digest);
    if (c.kept) {
      EXPECT_EQ(got, "ok \"" + final_path.string() + "\"");
      EXPECT_EQ(read_file(final_path), body);
    } else {
      EXPECT_EQ(got,
                "error The downloaded file failed verification and was deleted. Please try "
                "again.");
      EXPECT_FALSE(std::filesystem::exists(final_path));
    }
    EXPECT_EQ(read_file(downloads() / "u.bin.part"), "a browser's half download");
    // Looks at the link itself and does not follow it, so a link replaced by a regular file would
    // be noticed.
    EXPECT_TRUE(std::filesystem::is_symlink(downloads() / "w.bin.part"));
    EXPECT_EQ(read_file(thesis), "my thesis");
    // Clears the way for the next case, which may use the same name; where nothing was saved,
    // removing does nothing and reports no error.
    std::filesystem::remove(final_path);
    EXPECT_EQ(testing::names_in(downloads()),
              (std::vector<std::string>{"u.bin.part", "w.bin.part"}));
  }
}

// What comes to the final name while the download runs (the user's own file, a browser's
// finished download) is kept, and the download says so.
TEST_F(UpdateDownloadTest, AFileThatComesToTheFinalNameMeanwhileIsKept) {
  const std::string body = body_of(4000);
  // Four pieces of 1000 bytes, 100 ms apart, keep the download running long enough for a file to
  // be put at its name.
  service_.reply("GET", "/slow.dmg", {.body = body, .chunk_size = 1000, .chunk_delay = 100ms});
  std::promise<std::string> answered;
  json::Value args = {{"url", service_.url("/slow.dmg")}, {"sha256", digest_of(body)}};
  ASSERT_TRUE(table_.dispatch(backend_.app, "download_update", args,
                              [&](Answer a) { answered.set_value(testing::outcome(a)); }));
  // After the first event the download has already found "slow.dmg" free and settled on it. A file
  // written earlier would merely have led to a numbered name.
  for (int i = 0; i < 1000 && events().empty(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_FALSE(events().empty()) << "the download is under way";
  testing::write_file(downloads() / "slow.dmg", "the user's own");
  auto future = answered.get_future();
  ASSERT_EQ(future.wait_for(20s), std::future_status::ready);
  // Taking the final name fails if something is there. A plain rename would silently replace the
  // user's file, so the last step must be one that refuses an existing target.
  EXPECT_EQ(future.get(), "error Cannot finalise download: File exists (os error 17)");
  EXPECT_EQ(read_file(downloads() / "slow.dmg"), "the user's own");
  // The temporary file is gone as well, although the body itself arrived whole.
  EXPECT_EQ(testing::names_in(downloads()), std::vector<std::string>{"slow.dmg"});
}

TEST_F(UpdateDownloadTest, EndlessTricklingSilentAndRedirectedServersLeaveNothing) {
  struct Case {
    const char* name;
    Reply reply;
    const char* variable;  // the limit the case shortens
    const char* value;
    std::string expected_start;
  };
  // "Download failed" stands for an end before the body and "Download interrupted" for one during
  // it. A body of 2 MiB announced against a limit of 1 MiB is refused from its length alone, as no
  // byte of it is sent; the endless one is stopped while it arrives. The slow body would need 600
  // seconds and hits the total limit of 2.5, and the silent server hits the idle limit of 1
  // second. A redirect target is checked like an address given directly.
  const Case cases[] = {
      {"endless",
       {.endless = true},
       "GRAINLEDGER_HTTP_REPLY_LIMIT_BYTES",
       "1048576",
       "error Download interrupted: Reply too large"},
      {"announces more than it may send",
       {.body = std::string(2 << 20, 'x'), .stall_after_bytes = 0},
       "GRAINLEDGER_HTTP_REPLY_LIMIT_BYTES",
       "1048576",
       "error Download failed: Reply too large"},
      {"a byte a second",
       {.body = std::string(600, 'x'), .chunk_size = 1, .chunk_delay = 1s},
       "GRAINLEDGER_HTTP_TOTAL_TIMEOUT_MS",
       "2500",
       "error Download interrupted: Operation timed out"},
      {"never answers",
       {.stall = true},
       "GRAINLEDGER_HTTP_IDLE_TIMEOUT_MS",
       "1000",
       "error Download failed: Operation too slow"},
      {"redirected off this machine",
       {.status = 302, .headers = {{"Location", "http://grainledger.invalid/u.dmg"}}},
       nullptr,
       nullptr,
       "error Download failed: Refusing the address http://grainledger.invalid/u.dmg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one round of the loop, so a shortened limit does not affect the following case.
    std::optional<testing::ScopedEnv> shorter;
    if (c.variable) shorter.emplace(c.variable, c.value);
    service_.reply("GET", "/u.dmg", c.reply);
    const std::string got = download(service_.url("/u.dmg"), std::nullopt, digest_of("u"));
    EXPECT_EQ(got.rfind(c.expected_start, 0), 0u) << got;
    EXPECT_FALSE(std::filesystem::exists(downloads() / "u.dmg"));
    EXPECT_FALSE(std::filesystem::exists(downloads() / "u.dmg.part"));
  }
}

TEST_F(UpdateDownloadTest, NothingStartsWithoutADigestOrOverPlainHttpToAnotherHost) {
  const std::string no_digest =
      "error The update cannot be verified: a SHA-256 digest of 64 hexadecimal characters is "
      "required";
  std::filesystem::create_directories(downloads());
  // Puts a file at the name beforehand, so the test can also tell that a refused call leaves
  // existing files alone.
  std::ofstream(downloads() / "x.dmg") << "old";
  // Covers a missing digest, an empty and a blank one, lengths one below and one above 64, and one
  // of the right length whose last character is no hexadecimal digit.
  for (const std::optional<std::string>& sha : std::vector<std::optional<std::string>>{
           std::nullopt, std::string(""), std::string("   "), std::string(63, 'a'),
           std::string(65, 'a'), std::string(63, 'a') + "g"}) {
    EXPECT_EQ(download(service_.url("/x.dmg"), std::nullopt, sha), no_digest);
  }
  EXPECT_EQ(download("http://example.com/x.dmg", std::nullopt, digest_of("x")),
            "error Download failed: only https addresses are accepted");
  // The loopback host is accepted over plain http elsewhere in these tests, but not with another
  // scheme: host and scheme both count.
  EXPECT_EQ(download("ftp://127.0.0.1/x.dmg", std::nullopt, digest_of("x")),
            "error Download failed: only https addresses are accepted");
  EXPECT_EQ(service_.request_count(), 0u);
  EXPECT_EQ(read_file(downloads() / "x.dmg"), "old");  // nothing was touched
}

TEST_F(UpdateDownloadTest, ASizeThatIsNoByteCountStopsTheCallBeforeARequest) {
  // A negative number, a fraction, a number written as text and a boolean. None of them is
  // converted; the call ends with an error that names the `size` argument.
  const json::Value sizes[] = {-1, 1.5, "3000", true};
  for (const json::Value& size : sizes) {
    SCOPED_TRACE(json::write_compact(size));
    const std::string got = download(service_.url("/x.dmg"), std::nullopt, digest_of("x"), size);
    EXPECT_EQ(got.rfind("error invalid args `size` for command `download_update`: ", 0), 0u) << got;
  }
  EXPECT_EQ(service_.request_count(), 0u);
}

TEST_F(UpdateDownloadTest, UpperCaseDigestsMatchAndNamesAreMadeSafe) {
  std::string upper = digest_of("b");
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF. Digits pass through unchanged.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  service_.reply("GET", "/x", {.body = "b"});
  EXPECT_EQ(download(service_.url("/x"), "..dmg", upper),
            "ok \"" + (downloads() / "dmg").string() + "\"");
  // The slashes of the given name become "_", so no part of it is taken as a folder and the file
  // lands directly in Downloads.
  EXPECT_EQ(download(service_.url("/x"), "../../evil.pkg", upper),
            "ok \"" + (downloads() / "_.._evil.pkg").string() + "\"");
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Names at the file system's limit of 255 bytes: one of the update service's that is longer
// is saved under a name cut to fit before its extension, at a character boundary; and when a
// name of the limit is taken, the numbered name beside it shortens the stem to make room.
TEST_F(UpdateDownloadTest, NamesAtTheLengthLimitAreShortenedToFit) {
  const std::string full = repeated("x", 251) + ".dmg";             // 255 bytes
  // 153 characters of two bytes and the extension make 310 bytes, although the name has just 157
  // characters. The limit counts bytes.
  const std::string two_byte = repeated("\xC3\xA9", 153) + ".dmg";  // é: 310 bytes
  struct Case {
    const char* name;
    std::string given;
    bool taken;  // a file of the user's is at the name already
    std::string saved;
  };
  // The extension takes 4 bytes and " (1)" another 4. A free name leaves 251 bytes for the stem, a
  // numbered one 247. Two-byte characters fill 250 and 246 of these, so 125 and 123 of them fit,
  // and both names end at 254 bytes, because half a character must not be kept.
  const Case cases[] = {
      {"a name of the limit, free", full, false, full},
      {"a name of the limit, taken", full, true, repeated("x", 247) + " (1).dmg"},
      {"a longer name", two_byte, false, repeated("\xC3\xA9", 125) + ".dmg"},
      {"a longer name, taken", two_byte, true, repeated("\xC3\xA9", 123) + " (1).dmg"},
  };
  const std::string body = body_of(1000);
  service_.reply("GET", "/u", {.body = body});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(downloads());
    std::filesystem::create_directories(downloads());
    // The name to occupy is the shortened one, since that is the name the download tries first. A
    // file under the full 310-byte name could not be created.
    const std::string first_name = safe_filename(c.given);
    if (c.taken) testing::write_file(downloads() / first_name, "the user's");
    // Checks the table itself: an expected name above the limit would be a mistake in the case.
    EXPECT_LE(c.saved.size(), 255u);
    EXPECT_EQ(download(service_.url("/u"), c.given, digest_of(body)),
              "ok \"" + (downloads() / c.saved).string() + "\"");
    EXPECT_EQ(read_file(downloads() / c.saved), body);
    if (c.taken) {
      EXPECT_EQ(read_file(downloads() / first_name), "the user's");
    }
  }
}

TEST(UrlForLogTest, DropsQueryAndFragment) {
  // The cut is made at whichever mark comes first. In the second address the "#" precedes the "?",
  // so cutting at the "?" alone would leave "#x" in the log.
  EXPECT_EQ(url_for_log("https://h/a.dmg?sig=1#x"), "https://h/a.dmg");
  EXPECT_EQ(url_for_log("https://h/a.dmg#x?y"), "https://h/a.dmg");
  EXPECT_EQ(url_for_log("https://h/a.dmg"), "https://h/a.dmg");
}

}  // namespace
}  // namespace gl::updates
