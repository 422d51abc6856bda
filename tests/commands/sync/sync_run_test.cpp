// Sync runs against the stateful fake sync service: two installations converging, what each
// stop leaves behind, the push entries, the records kept, the event and the status commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <map>

#include "commands/account/session.h"
#include "commands/sync/sync.h"
#include "commands/sync/sync_docs.h"
#include "commands/sync/sync_state.h"
#include "core/files/fs.h"
#include "support/dispatch_harness.h"
#include "support/expect.h"
#include "support/fake_sync_service.h"
#include "support/file_size_limit.h"
#include "support/temp_home.h"
#include "support/test_files.h"

namespace gl::sync {
namespace {

namespace stdfs = std::filesystem;
using gl::testing::FakeSyncService;
using gl::testing::Reply;
using models::FilmPreset;
using models::LensPreset;

FilmPreset film(std::string name, std::string iso = "400") {
  auto preset = FilmPreset::create("Kodak", std::move(name), std::nullopt, iso, "35mm");
  return preset;
}

LensPreset lens(std::string name) {
  return LensPreset::create(std::move(name), std::nullopt, std::nullopt, "50", "50", "2",
                            std::nullopt, std::nullopt, std::nullopt);
}

// One installation: its own app data directory, shared objects and command table.
struct Installation {
  explicit Installation(const std::string& token = "token") {
    register_sync_commands(table);
    stdfs::create_directories(backend.home.app_data() / "presets");
    if (!token.empty()) sign_in(token);
  }
  void sign_in(const std::string& token) {
    account::AccountSession session;
    session.token = token;
    session.device_id = "d";
    session.device_name = "linux (x86_64)";
    session.product = "desktop";
    (void)account::save_session(dir() / "account.json", session);
  }
  std::string call(const std::string& name) { return gl::testing::call(table, backend.app, name); }
  stdfs::path dir() const { return backend.home.app_data(); }
  storage::Storage store() const { return storage::Storage(dir()); }
  std::vector<FilmPreset> films() const { return store().load<models::FilmPreset>(); }
  std::vector<LensPreset> lenses() const { return store().load<models::LensPreset>(); }
  std::vector<std::string> events() {
    std::lock_guard lock(backend.events_mutex);
    std::vector<std::string> out;
    for (const auto& event : backend.events) {
      out.push_back(event.name + " " + json::write_compact(event.payload));
    }
    return out;
  }

  gl::testing::Backend backend;
  CommandTable table;
};

class SyncRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    time::set_clock_for_testing([] { return time::parse_rfc3339("2024-05-01T10:00:00Z").value(); });
  }
  void TearDown() override { time::set_clock_for_testing({}); }

  FakeSyncService sync_;
  gl::testing::ScopedEnv base_{"GRAINLEDGER_SYNC_API_BASE", sync_.base()};
};

constexpr const char* kDone =
    R"(ok {"ok":true,"pulled":%P,"pushed":%S,"deleted_locally":%D,"conflicts":%C,"server_version":%V,"last_sync":"2024-05-01T10:00:00+00:00","message":null,"skipped":%K})";

std::string done(int pulled, int pushed, int deleted, int conflicts, std::uint64_t version,
                 const std::string& skipped = "[]") {
  std::string text = kDone;
  const std::pair<const char*, std::string> parts[] = {
      {"%P", std::to_string(pulled)},  {"%S", std::to_string(pushed)},
      {"%D", std::to_string(deleted)}, {"%C", std::to_string(conflicts)},
      {"%V", std::to_string(version)}, {"%K", skipped}};
  for (const auto& [mark, value] : parts) text.replace(text.find(mark), 2, value);
  return text;
}

TEST_F(SyncRunTest, TwoInstallationsConvergeAfterAnEditADeleteAndAConflict) {
  Installation a;
  Installation b;
  ASSERT_OK(a.store().save_all<models::FilmPreset>({film("Portra")}));
  ASSERT_OK(a.store().save_all<models::LensPreset>({lens("Summicron")}));
  ASSERT_OK(fs::write_file(a.dir() / "custom_config.json", R"({"filmTypes":["x"]})"));
  EXPECT_EQ(a.call("sync_now"), done(0, 3, 0, 0, 3));
  EXPECT_TRUE(a.events().empty());

  EXPECT_EQ(b.call("sync_now"), done(3, 0, 0, 0, 3));
  ASSERT_EQ(b.films().size(), 1u);
  EXPECT_EQ(b.films()[0].name, "Kodak Portra 400");
  ASSERT_EQ(b.lenses().size(), 1u);
  EXPECT_EQ(fs::read_file(b.dir() / "custom_config.json").value(), R"({"filmTypes":["x"]})");
  EXPECT_EQ(b.events(),
            std::vector<std::string>{R"(sync-applied {"conflicts":0,"deleted":0,"pulled":3})"});

  // An edit on A reaches B in the same file.
  auto edited = a.films()[0];
  edited.name = "My Portra";
  ASSERT_OK(a.store().save_all<models::FilmPreset>({edited}));
  EXPECT_EQ(a.call("sync_now"), done(0, 1, 0, 0, 4));
  EXPECT_EQ(b.call("sync_now"), done(1, 0, 0, 0, 4));
  ASSERT_EQ(b.films().size(), 1u);
  EXPECT_EQ(b.films()[0].name, "My Portra");

  // A delete on A removes the lens on B.
  delete_file(a.lenses()[0].id);
  EXPECT_EQ(a.call("sync_now"), done(0, 1, 0, 0, 5));
  EXPECT_TRUE(sync_.doc("lenses/summicron|50||2")->deleted);
  // B applies the deletion and hands nothing back.
  EXPECT_EQ(b.call("sync_now"), done(0, 0, 1, 0, 5));
  EXPECT_TRUE(b.lenses().empty());

  // B edits the film while another device changes it between B's pull and push: the
  // service's document wins on B, and A then takes it too.
  auto mine = b.films()[0];
  mine.name = "B's Portra";
  ASSERT_OK(b.store().save_all<models::FilmPreset>({mine}));
  auto theirs = a.films()[0];
  theirs.name = "Their Portra";
  const std::string their_payload = preset_payload(theirs);
  sync_.after_next_pull([&](FakeSyncService& service) {
    service.put("films", "kodak|portra|400|35mm", their_payload);
  });
  EXPECT_EQ(b.call("sync_now"), done(0, 0, 0, 1, 6));
  ASSERT_EQ(b.films().size(), 1u);
  EXPECT_EQ(b.films()[0].name, "Their Portra");
  EXPECT_EQ(a.call("sync_now"), done(1, 0, 0, 0, 6));
  EXPECT_EQ(a.films()[0].name, "Their Portra");

  // Nothing left to do on either side.
  sync_.http().clear_requests();
  EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, 6));
  EXPECT_EQ(b.call("sync_now"), done(0, 0, 0, 0, 6));
  for (const auto& request : sync_.http().requests())
    EXPECT_EQ(request.path, "/api/account/sync/pull");
  EXPECT_EQ(sync_.http().request_count(), 2u);
}

TEST_F(SyncRunTest, ARunWithNoChangeSendsOnlyThePullAndWritesTheState) {
  Installation a;
  EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, 0));
  const auto requests = sync_.http().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"({"since_version":0})");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer token");
  EXPECT_EQ(requests[0].header("User-Agent"), "GrainLedger-Sync/0.1.0");
  EXPECT_EQ(fs::read_file(a.dir() / "sync_state.json").value(),
            "{\n  \"server_version\": 0,\n  \"docs\": {},\n  \"last_sync\": "
            "\"2024-05-01T10:00:00+00:00\"\n}");
  EXPECT_TRUE(a.events().empty());
}

TEST_F(SyncRunTest, PushEntriesAreChangesThenDeletions) {
  Installation a;
  ASSERT_OK(a.store().save_all<models::FilmPreset>({film("Gold", "200")}));
  SyncState state;
  state.server_version = 0;
  state.docs["films/kodak|gold|200|35mm"] = {7, "stale"};
  state.docs["lenses/a/b|1||2"] = {3, "h"};
  state.docs["lenses/zero|1||2"] = {0, "h"};
  state.docs["config/custom_config"] = {4, "h"};
  state.docs["usage/usage"] = {5, "h"};
  ASSERT_OK(write_state(a.dir(), state));
  sync_.http().reply(
      "POST", "/api/account/sync/push",
      {.body =
           R"({"success":true,"results":[)"
           R"({"collection":"lenses","doc_key":"a/b|1||2","status":"ok","version":9},)"
           R"({"collection":"films","doc_key":"kodak|gold|200|35mm","status":"ok","version":8},)"
           R"({"collection":"cameras","doc_key":"never|sent|","status":"ok","version":2},)"
           R"({"collection":"films","doc_key":"other","status":"Rejected"}],"server_version":9})"});
  EXPECT_EQ(a.call("sync_now"),
            done(0, 3, 0, 0, 9,
                 R"([{"path":"films/other","reason":"Rejected by the sync service: Rejected"}])"));
  const auto requests = sync_.http().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/api/account/sync/push");
  EXPECT_EQ(
      requests[1].body,
      R"({"documents":[{"base_version":7,"collection":"films","deleted":false,"doc_key":"kodak|gold|200|35mm","payload":)" +
          json::write_compact(json::Value(preset_payload(a.films()[0]))) +
          R"(},{"base_version":3,"collection":"lenses","deleted":true,"doc_key":"a/b|1||2","payload":null}]})");
  const SyncState after = read_state(a.dir());
  EXPECT_EQ(after.docs.count("lenses/a/b|1||2"), 0u);
  EXPECT_EQ(after.docs.at("films/kodak|gold|200|35mm"),
            (DocState{8, hash_of(preset_payload(a.films()[0]))}));
  EXPECT_EQ(after.docs.at("cameras/never|sent|"), (DocState{2, ""}));
  EXPECT_EQ(after.docs.at("usage/usage"), (DocState{5, "h"}));
  EXPECT_EQ(after.server_version, 9u);
}

TEST_F(SyncRunTest, PulledDocumentsAreAppliedOrSkippedByTheirRecordedVersion) {
  Installation a;
  SyncState state;
  state.docs["films/kodak|gold|200|35mm"] = {2, "old"};
  ASSERT_OK(write_state(a.dir(), state));
  const std::string gold =
      R"({"film_name":"Gold","film_stock_type":null,"format":"35mm","icon":null,"iso":"200","manufacturer":"Kodak","name":"Gold 200"})";
  sync_.http().reply(
      "POST", "/api/account/sync/pull",
      {.body =
           R"({"success":true,"server_version":7,"documents":[)"
           R"({"collection":"films","doc_key":"kodak|gold|200|35mm","payload":)" +
           json::write_compact(json::Value(gold)) +
           R"(,"version":2},)"
           R"({"collection":"usage","doc_key":"usage","payload":"{\"content\":\" {\\\"version\\\":1} \"}","version":3},)"
           R"({"collection":"config","doc_key":"custom_config","deleted":true,"version":4},)"
           R"({"collection":"widgets","doc_key":"w","payload":"{}","version":5},)"
           R"({"collection":"lenses","doc_key":"x|1||2","payload":"{\"name\":\"broken\"}","version":6},)"
           R"({"collection":"cameras","doc_key":"zero|one|","payload":"{}","version":0}]})"});
  a.backend.logger.lock().value()->set_enabled(true).ok();
  // The record without a local document goes back as a deletion, which the service, not
  // having it, answers with a conflict; the document of a collection this program does not
  // know is recorded and stays on the service.
  EXPECT_EQ(
      a.call("sync_now"),
      done(1, 0, 0, 1, 7,
           R"([{"path":"lenses/x|1||2","reason":"bad lens doc: missing field `lens_name`"}])"));
  EXPECT_TRUE(a.films().empty());  // same version as recorded: skipped though it differs
  EXPECT_EQ(fs::read_file(a.dir() / "usage.json").value(), " {\"version\":1} ");
  EXPECT_FALSE(stdfs::exists(a.dir() / "custom_config.json"));
  const SyncState after = read_state(a.dir());
  EXPECT_EQ(after.docs.at("widgets/w"), (DocState{5, ""}));
  EXPECT_EQ(after.docs.count("lenses/x|1||2"), 0u);
  EXPECT_EQ(after.docs.count("cameras/zero|one|"), 0u);
  EXPECT_EQ(after.docs.at("config/custom_config"), (DocState{4, ""}));
  auto logs = a.backend.logger.lock().value()->get_logs();
  ASSERT_OK(logs);
  EXPECT_NE(
      logs->find(
          "[INFO] [Sync] Failed to apply lenses/x|1||2: bad lens doc: missing field `lens_name`"),
      std::string::npos)
      << *logs;
  EXPECT_NE(
      logs->find("[INFO] [Sync] Sync done: pulled 1, deleted 0, pushed 0, conflicts 1, version 7"),
      std::string::npos);
  EXPECT_EQ(a.events(),
            std::vector<std::string>{R"(sync-applied {"conflicts":1,"deleted":0,"pulled":1})"});
  // Nor does any later run send it as deleted.
  sync_.http().reply("POST", "/api/account/sync/pull",
                     {.body = R"({"success":true,"server_version":7,"documents":[]})"});
  a.call("sync_now");
  for (const auto& request : sync_.http().requests()) {
    EXPECT_EQ(request.body.find("widgets"), std::string::npos) << request.body;
  }
}

TEST_F(SyncRunTest, APulledPresetKeepsTheMatchingFileAndItsCreatedTime) {
  Installation a;
  auto local = film("Gold", "200");
  local.created = time::parse_rfc3339("2020-01-01T00:00:00Z").value();
  ASSERT_OK(a.store().save_all<models::FilmPreset>({local}));
  const auto before = a.films()[0];
  const std::string payload =
      R"({"film_name":"Gold","format":"35mm","iso":"200","manufacturer":"Kodak","name":"Kodak Gold 200","film_stock_type":"color","icon":null,"id":"/evil/path.txt","created":"1999-01-01T00:00:00Z"})";
  sync_.put("films", "kodak|gold|200|35mm", payload);
  sync_.put(
      "films", "kodak|ektar|100|120",
      R"({"film_name":"Ektar","format":"120","iso":"100","manufacturer":"Kodak","name":"Ektar","film_stock_type":null,"icon":null})");
  a.call("sync_now");
  const auto films = a.films();
  ASSERT_EQ(films.size(), 2u);
  const auto& gold = films[0].film_name == "Gold" ? films[0] : films[1];
  EXPECT_EQ(gold.id, before.id);
  EXPECT_EQ(gold.created, before.created);
  EXPECT_EQ(gold.film_stock_type, "color");
  EXPECT_EQ(gold.modified, time::parse_rfc3339("2024-05-01T10:00:00Z").value());
}

// A number ExifTool would misread is kept out of the store and out of the records, so the
// service's mended copy is taken on a later run. A name longer than a file name may be is
// stored whole, in a file whose name is cut to fit.
TEST_F(SyncRunTest, PulledPresetsThatCannotBeStoredAreSkipped) {
  Installation a;
  sync_.put(
      "films", "kodak|gold|abc|35mm",
      R"({"film_name":"Gold","format":"35mm","iso":"abc","manufacturer":"Kodak","name":"Kodak Gold","film_stock_type":null,"icon":null})");
  sync_.put(
      "films", "kodak|ektar|100|120",
      R"({"film_name":"Ektar","format":"120","iso":"100","manufacturer":"Kodak","name":"Ektar","film_stock_type":null,"icon":null})");
  sync_.put(
      "lenses", "wide|4,000||2",
      R"({"name":"Wide","lens_name":"Wide","manufacturer":null,"model":null,"focal_min":"4,000","focal_max":null,"focal_length_35mm":null,"aperture_max":"2","aperture_min":null,"lens_serial":null,"icon":null})");
  sync_.put("cameras", "nikon|f3",
            R"({"name":")" + std::string(300, 'N') +
                R"(","manufacturer":"Nikon","model":"F3","serial":"","film_format":null})");
  a.backend.logger.lock().value()->set_enabled(true).ok();
  const std::string answer = a.call("sync_now");
  ASSERT_TRUE(answer.starts_with(R"(ok {"ok":true,"pulled":2,)")) << answer;
  // Each one listed in the answer with its reason, as in the log.
  std::map<std::string, std::string> skipped;
  const json::Value summary = json::parse(answer.substr(3)).value();
  for (const auto& item : summary["skipped"]) {
    skipped[item["path"].get<std::string>()] = item["reason"].get<std::string>();
  }
  EXPECT_EQ(skipped,
            (std::map<std::string, std::string>{
                {"films/kodak|gold|abc|35mm",
                 "bad film doc: Invalid iso: abc (expected a whole number from 1 to 65535)"},
                {"lenses/wide|4,000||2",
                 "bad lens doc: Invalid focal_min: 4,000 (expected a decimal number of "
                 "millimetres from 1/4294967295 to 4294967295)"}}));
  ASSERT_EQ(a.films().size(), 1u);
  EXPECT_EQ(a.films()[0].film_name, "Ektar");
  EXPECT_TRUE(a.lenses().empty());
  const auto cameras = a.store().load<models::CameraPreset>();
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0].name, std::string(300, 'N'));
  EXPECT_LE(stdfs::path(cameras[0].id).filename().native().size(), 255u);
  const SyncState after = read_state(a.dir());
  EXPECT_EQ(after.docs.count("films/kodak|gold|abc|35mm"), 0u);
  EXPECT_EQ(after.docs.count("lenses/wide|4,000||2"), 0u);
  auto logs = a.backend.logger.lock().value()->get_logs();
  ASSERT_OK(logs);
  for (const char* line :
       {"Failed to apply films/kodak|gold|abc|35mm: bad film doc: Invalid iso: abc (expected a "
        "whole number from 1 to 65535)",
        "Failed to apply lenses/wide|4,000||2: bad lens doc: Invalid focal_min: 4,000 (expected a "
        "decimal number of millimetres from 1/4294967295 to 4294967295)"}) {
    EXPECT_NE(logs->find(line), std::string::npos) << line << "\n" << *logs;
  }
  EXPECT_EQ(logs->find("Failed to apply cameras/"), std::string::npos) << *logs;
}

// A lens the lens form saves ("50.", ".95") reaches the other installation as it was typed.
TEST_F(SyncRunTest, ALensOfFiftyPointAndPointNinetyFiveRoundTrips) {
  Installation a;
  Installation b;
  ASSERT_OK(a.store().save_all<models::LensPreset>(
      {LensPreset::create("Noct", std::string("Nikon"), std::string("Z"), "50.", std::nullopt,
                          ".95", std::nullopt, std::nullopt, std::nullopt)}));
  EXPECT_EQ(a.call("sync_now"), done(0, 1, 0, 0, 1));
  EXPECT_EQ(b.call("sync_now"), done(1, 0, 0, 0, 1));
  ASSERT_EQ(b.lenses().size(), 1u);
  EXPECT_EQ(b.lenses()[0].focal_min, "50.");
  EXPECT_EQ(b.lenses()[0].aperture_max, ".95");
  EXPECT_EQ(b.lenses()[0].manufacturer, "Nikon");
}

TEST_F(SyncRunTest, AnUnlistablePresetsFolderSendsNoDeletions) {
  Installation a;
  ASSERT_OK(a.store().save_all<models::FilmPreset>({film("Portra")}));
  EXPECT_EQ(a.call("sync_now"), done(0, 1, 0, 0, 1));
  const std::string state_before = fs::read_file(a.dir() / "sync_state.json").value();
  stdfs::remove_all(a.dir() / "presets");
  ASSERT_OK(fs::write_file(a.dir() / "presets", "not a folder"));
  sync_.http().clear_requests();
  EXPECT_EQ(a.call("sync_now"),
            "error Failed to list the presets folder: Not a directory (os error 20)");
  EXPECT_EQ(sync_.http().request_count(), 1u);
  EXPECT_FALSE(sync_.doc("films/kodak|portra|400|35mm")->deleted);
  EXPECT_EQ(fs::read_file(a.dir() / "sync_state.json").value(), state_before);
}

TEST_F(SyncRunTest, AnUnreadablePresetFileSendsNoDeletions) {
  Installation a;
  ASSERT_OK(a.store().save_all<models::FilmPreset>({film("Portra")}));
  a.call("sync_now");
  const auto path = a.films()[0].id;
  ASSERT_OK(fs::write_file(path, "name: Kodak \xFF Portra\n"));
  EXPECT_EQ(a.call("sync_now").rfind("error Failed to read film_", 0), 0u);
  EXPECT_FALSE(sync_.doc("films/kodak|portra|400|35mm")->deleted);
  EXPECT_EQ(sync_.pushes(), 1u);
}

TEST_F(SyncRunTest, StopsAndWhatTheyLeave) {
  struct Case {
    const char* name;
    Reply pull;
    std::optional<Reply> push;
    std::string answer;
    bool state_written;
  };
  const Case cases[] = {
      {"pull signed out",
       {.status = 401, .body = R"({"success":true})"},
       std::nullopt,
       R"(ok {"ok":false,"pulled":0,"pushed":0,"deleted_locally":0,"conflicts":0,"server_version":0,"last_sync":null,"message":"Signed out on the server","skipped":[]})",
       false},
      {"pull unreadable",
       {.status = 502, .body = "<html>"},
       std::nullopt,
       "error Unexpected reply from sync server (HTTP 502)",
       false},
      {"pull refused",
       {.body = R"({"success":false,"message":"Maintenance"})"},
       std::nullopt,
       R"(ok {"ok":false,"pulled":0,"pushed":0,"deleted_locally":0,"conflicts":0,"server_version":0,"last_sync":null,"message":"Maintenance","skipped":[]})",
       false},
      {"pull refused without text",
       {.body = R"({"success":false})"},
       std::nullopt,
       R"(ok {"ok":false,"pulled":0,"pushed":0,"deleted_locally":0,"conflicts":0,"server_version":0,"last_sync":null,"message":"Sync pull failed","skipped":[]})",
       false},
      {"push refused",
       {.body =
            R"({"success":true,"server_version":4,"documents":[{"collection":"usage","doc_key":"usage","payload":"{\"content\":\"u\"}","version":4}]})"},
       Reply{.status = 401, .body = R"({"success":false})"},
       R"(ok {"ok":false,"pulled":1,"pushed":0,"deleted_locally":0,"conflicts":0,"server_version":0,"last_sync":null,"message":"Sync push failed","skipped":[]})",
       true},
      {"push unreadable",
       {.body = R"({"success":true})"},
       Reply{.status = 200, .body = ""},
       "error Unexpected reply from sync server (HTTP 200)",
       false},
  };
  for (const auto& c : cases) {
    Installation a;
    ASSERT_OK(a.store().save_all<models::FilmPreset>({film("Portra")}));
    sync_.http().reply("POST", "/api/account/sync/pull", c.pull);
    if (c.push) sync_.http().reply("POST", "/api/account/sync/push", *c.push);
    EXPECT_EQ(a.call("sync_now"), c.answer) << c.name;
    EXPECT_EQ(stdfs::exists(a.dir() / "sync_state.json"), c.state_written) << c.name;
    if (c.state_written) {
      const auto state = read_state(a.dir());
      EXPECT_EQ(state.server_version, 4u);
      EXPECT_EQ(state.docs.at("usage/usage").version, 4u);
      EXPECT_FALSE(state.last_sync);
    }
  }
}

TEST_F(SyncRunTest, NoSessionNoNetworkAndAFailedStateWrite) {
  Installation signed_out("");
  EXPECT_EQ(
      signed_out.call("sync_now"),
      R"(ok {"ok":false,"pulled":0,"pushed":0,"deleted_locally":0,"conflicts":0,"server_version":0,"last_sync":null,"message":"Not signed in","skipped":[]})");
  EXPECT_EQ(sync_.http().request_count(), 0u);

  Installation a;
  {
    gl::testing::WriteSizeLimit full(8);
    EXPECT_EQ(a.call("sync_now"), "error File too large (os error 27)");
  }

  gl::testing::ScopedEnv nowhere("GRAINLEDGER_SYNC_API_BASE",
                                 "http://127.0.0.1:1/api/account/sync");
  EXPECT_EQ(a.call("sync_now").rfind("error Network error: ", 0), 0u);
}

TEST_F(SyncRunTest, StatusAndReset) {
  Installation a;
  const std::string zero =
      R"(ok {"ok":true,"pulled":0,"pushed":0,"deleted_locally":0,"conflicts":0,"server_version":0,"last_sync":null,"message":null,"skipped":[]})";
  EXPECT_EQ(a.call("get_sync_status"), zero);
  sync_.put("films", "x|y|1|2", std::nullopt, true);
  a.call("sync_now");
  EXPECT_EQ(
      a.call("get_sync_status"),
      R"(ok {"ok":true,"pulled":0,"pushed":0,"deleted_locally":0,"conflicts":0,"server_version":1,"last_sync":"2024-05-01T10:00:00+00:00","message":null,"skipped":[]})");
  EXPECT_EQ(a.call("reset_sync_state"), "ok null");
  EXPECT_EQ(a.call("reset_sync_state"), "ok null");
  EXPECT_EQ(a.call("get_sync_status"), zero);
}

TEST_F(SyncRunTest, ASecondRunWaitsForTheFirst) {
  Installation a;
  ASSERT_OK(a.store().save_all<models::FilmPreset>({film("Portra")}));
  // The second run starts only once the first is inside its pull, holding the sync lock, and
  // the first stays there a while so that the second meets the lock.
  std::promise<void> pulling;
  sync_.after_next_pull([&](FakeSyncService&) {
    pulling.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  auto first = std::async(std::launch::async, [&] { return a.call("sync_now"); });
  pulling.get_future().wait();
  auto second = std::async(std::launch::async, [&] { return a.call("sync_now"); });
  EXPECT_EQ(first.get(), done(0, 1, 0, 0, 1));
  EXPECT_EQ(second.get(), done(0, 0, 0, 0, 1));
  EXPECT_EQ(sync_.pushes(), 1u);
}

}  // namespace
}  // namespace gl::sync

namespace gl::sync {
namespace {

TEST_F(SyncRunTest, APushThatNeverAnswersKeepsThePulledFilesButNotTheState) {
  Installation a;
  ASSERT_OK(a.store().save_all<models::FilmPreset>({film("Portra")}));
  sync_.put("usage", "usage", R"({"content":"from the service"})");
  sync_.http().reply("POST", "/api/account/sync/push", {.stall = true});
  account::Service quick = sync_service();
  quick.timeout = std::chrono::milliseconds(300);
  auto summary = run_sync(a.backend.app, quick);
  ASSERT_FALSE(summary.ok());
  EXPECT_EQ(summary.error().rfind("Network error: ", 0), 0u) << summary.error();
  EXPECT_EQ(fs::read_file(a.dir() / "usage.json").value(), "from the service");
  EXPECT_FALSE(stdfs::exists(a.dir() / "sync_state.json"));
}

TEST_F(SyncRunTest, EndlessAndTricklingPullsEndAsNetworkErrorsAndChangeNothing) {
  struct Case {
    const char* name;
    Reply reply;
    std::chrono::milliseconds timeout;
    const char* error_start;
  };
  const Case cases[] = {
      {"endless", {.endless = true}, sync_service().timeout, "Network error: Reply too large"},
      {"a byte a second",
       {.body = std::string(600, ' '), .chunk_size = 1, .chunk_delay = std::chrono::seconds(1)},
       std::chrono::milliseconds(1500),
       "Network error: Operation timed out"},
  };
  EXPECT_EQ(sync_service().reply_limit, 16u << 20);
  Installation a;
  ASSERT_OK(a.store().save_all<models::FilmPreset>({film("Portra")}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sync_.http().reply("POST", "/api/account/sync/pull", c.reply);
    account::Service quick = sync_service();
    quick.timeout = c.timeout;
    auto summary = run_sync(a.backend.app, quick);
    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(summary.error().rfind(c.error_start, 0), 0u) << summary.error();
    EXPECT_FALSE(stdfs::exists(a.dir() / "sync_state.json"));
    EXPECT_EQ(a.films().size(), 1u);
  }
  EXPECT_EQ(sync_.pushes(), 0u);
}

TEST_F(SyncRunTest, APoisonedStoreStopsEveryCommand) {
  Installation a;
  try {
    auto guard = a.backend.storage.lock();
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  for (const char* name : {"sync_now", "get_sync_status", "reset_sync_state"}) {
    EXPECT_EQ(a.call(name), "error poisoned lock: another task failed inside") << name;
  }
  EXPECT_EQ(sync_.http().request_count(), 0u);
}

}  // namespace
}  // namespace gl::sync

namespace gl::sync {
namespace {

// The deletions a push request carried, as document paths.
std::vector<std::string> deletions_pushed(FakeSyncService& service) {
  std::vector<std::string> paths;
  for (const auto& request : service.http().requests()) {
    if (request.path != "/api/account/sync/push") continue;
    const json::Value body = json::parse(request.body).value();
    for (const auto& entry : body["documents"]) {
      if (entry["deleted"].get<bool>()) {
        paths.push_back(entry["collection"].get<std::string>() + "/" +
                        entry["doc_key"].get<std::string>());
      }
    }
  }
  return paths;
}

std::vector<std::string> film_names(const Installation& a) {
  std::vector<std::string> names;
  for (const auto& preset : a.films()) names.push_back(preset.name);
  std::sort(names.begin(), names.end());
  return names;
}

std::string skipped_one(const std::string& path, const std::string& reason) {
  return R"([{"path":)" + json::write_compact(json::Value(path)) + R"(,"reason":)" +
         json::write_compact(json::Value(reason)) + "}]";
}

constexpr const char* kKeylessFilm =
    "The film has no maker and no film name: it stays on the sync service but is not stored here";

// A document whose content gives no key (another client keys it its own way) is never stored
// here, so it must never be recorded either: the push would take it for a preset deleted here
// and every other device would lose it. Blank forms count as empty.
TEST_F(SyncRunTest, ADocumentWhoseContentGivesNoKeyIsLeftAlone) {
  const auto blank_film = [](const std::string& blank) {
    auto preset = FilmPreset::create(blank, blank, std::nullopt, "400", "35mm");
    preset.name = "Mystery roll";
    return preset_payload(preset);
  };
  auto blank_camera = models::CameraPreset::create(" \t", "\u3000", "123", "35mm");
  blank_camera.name = "Grandpa's camera";
  auto blank_lens = LensPreset::create("\u00a0", std::nullopt, std::string(" "), "", std::nullopt,
                                       "2", std::nullopt, std::nullopt, std::nullopt);
  blank_lens.name = "Mystery lens";
  struct Case {
    const char* name;
    const char* collection;
    std::string payload;
    const char* reason;
  };
  const Case cases[] = {
      {"film, empty", "films", blank_film(""), kKeylessFilm},
      {"film, spaces", "films", blank_film("   "), kKeylessFilm},
      {"film, tabs", "films", blank_film("\t\t"), kKeylessFilm},
      {"film, no-break space", "films", blank_film("\u00a0"), kKeylessFilm},
      {"film, ideographic space", "films", blank_film("\u3000"), kKeylessFilm},
      {"film, all of them", "films", blank_film(" \t\u00a0\u3000 "), kKeylessFilm},
      {"camera", "cameras", preset_payload(blank_camera),
       "The camera has no maker and no model: it stays on the sync service but is not stored "
       "here"},
      {"lens", "lenses", preset_payload(blank_lens),
       "The lens has no lens name, maker, model or focal length: it stays on the sync service "
       "but is not stored here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSyncService service;
    gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", service.base());
    Installation a;
    const std::string path = std::string(c.collection) + "/their-key-1";
    const auto version = service.put(c.collection, "their-key-1", c.payload);
    EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, version, skipped_one(path, c.reason)));
    EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, version));
    EXPECT_EQ(gl::testing::names_in(a.dir() / "presets"), std::vector<std::string>{});
    EXPECT_EQ(read_state(a.dir()).docs.count(path), 0u);
    EXPECT_EQ(service.pushes(), 0u);
    EXPECT_EQ(deletions_pushed(service), std::vector<std::string>{});
    EXPECT_FALSE(service.doc(path)->deleted);
    EXPECT_EQ(service.doc(path)->version, version);
  }
}

// The service's copy in a conflict whose content gives no key does not replace the preset
// here: the preset stays, the copy is named, and the next run sends the preset over it.
TEST_F(SyncRunTest, AConflictsCopyWithoutAKeyLeavesThePresetHere) {
  Installation a;
  ASSERT_OK(a.store().save_all<FilmPreset>({film("Gold", "200")}));
  EXPECT_EQ(a.call("sync_now"), done(0, 1, 0, 0, 1));
  auto mine = a.films().at(0);
  mine.name = "My Gold";
  ASSERT_OK(a.store().save_all<FilmPreset>({mine}));
  auto blank = FilmPreset::create(" ", "\u3000", std::nullopt, "200", "35mm");
  blank.name = "Mystery roll";
  const std::string path = "films/" + film_key(mine);
  sync_.after_next_pull([&](FakeSyncService& service) {
    service.put("films", film_key(mine), preset_payload(blank));
  });
  EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 1, 2, skipped_one(path, kKeylessFilm)));
  EXPECT_EQ(film_names(a), std::vector<std::string>{"My Gold"});
  EXPECT_EQ(deletions_pushed(sync_), std::vector<std::string>{});
  EXPECT_EQ(a.call("sync_now"), done(0, 1, 0, 0, 3));
  EXPECT_EQ(sync_.doc(path)->payload, preset_payload(a.films().at(0)));
  EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, 3));
}

// A deletion from another device is applied and not handed back, whether this installation
// held the preset or never had its key, and whatever text came with it; a film made again here
// afterwards goes out over it.
TEST_F(SyncRunTest, APulledDeletionIsNeverPushedBack) {
  const std::string key = "kodak|gold|200|35mm";
  struct Case {
    const char* name;
    bool held;
    bool with_payload;
  };
  for (const Case& c : {Case{"held here", true, false}, Case{"never held", false, false},
                        Case{"held here, its last text beside it", true, true}}) {
    SCOPED_TRACE(c.name);
    FakeSyncService service;
    gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", service.base());
    Installation a;
    if (c.held) {
      ASSERT_OK(a.store().save_all<FilmPreset>({film("Gold", "200")}));
      EXPECT_EQ(a.call("sync_now"), done(0, 1, 0, 0, 1));
    }
    const auto version =
        service.put("films", key,
                    c.with_payload ? std::optional<std::string>(preset_payload(film("Gold", "200")))
                                   : std::nullopt,
                    true);
    const std::size_t pushes = service.pushes();
    EXPECT_EQ(a.call("sync_now"), done(0, 0, c.held ? 1 : 0, 0, version));
    EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, version));
    EXPECT_TRUE(a.films().empty());
    EXPECT_EQ(service.pushes(), pushes);
    EXPECT_EQ(service.doc("films/" + key)->version, version);

    ASSERT_OK(a.store().save_all<FilmPreset>({film("Gold", "200")}));
    EXPECT_EQ(a.call("sync_now"), done(0, 1, 0, 0, version + 1));
    EXPECT_EQ(a.films().size(), 1u);
    EXPECT_FALSE(service.doc("films/" + key)->deleted);
  }
}

// Two presets here that differ only in what the key leaves out (their names) share one
// document: one of them goes out, once, and the answer names the other with the reason, run
// after run, instead of both taking turns at the document version after version.
TEST_F(SyncRunTest, OfTwoPresetsWithOneKeyOneIsSentAndTheOtherNamed) {
  Installation a;
  auto box_speed = film("Portra 400");
  box_speed.name = "Kodak Portra 400";
  auto pushed = box_speed;
  pushed.name = "Kodak Portra 400 pushed to 800";
  ASSERT_OK(a.store().save_all<FilmPreset>({pushed, box_speed}));
  const std::string path = "films/" + film_key(box_speed);
  const std::string named = skipped_one(
      path,
      "The preset \"Kodak Portra 400 pushed to 800\" is not synced: \"Kodak Portra 400\" has the "
      "same maker, film name, ISO and format and is synced in its place");
  EXPECT_EQ(a.call("sync_now"), done(0, 1, 0, 0, 1, named));
  EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, 1, named));
  EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, 1, named));
  EXPECT_EQ(sync_.pushes(), 1u);
  ASSERT_EQ(sync_.docs().size(), 1u);
  EXPECT_EQ(sync_.doc(path)->payload, preset_payload(box_speed));
  EXPECT_EQ(film_names(a),
            (std::vector<std::string>{"Kodak Portra 400", "Kodak Portra 400 pushed to 800"}));

  Installation b;
  EXPECT_EQ(b.call("sync_now"), done(1, 0, 0, 0, 1));
  EXPECT_EQ(film_names(b), std::vector<std::string>{"Kodak Portra 400"});

  // The one sent, edited here, goes out in its new form; the other is still named.
  const auto films = a.films();
  auto edited = *std::find_if(films.begin(), films.end(),
                              [](const FilmPreset& f) { return f.name == "Kodak Portra 400"; });
  edited.name = "Kodak Portra 400 at box speed";
  edited.modified = time::parse_rfc3339("2024-05-01T10:00:01Z").value();
  ASSERT_OK(a.store().save_all<FilmPreset>({edited}));
  const std::string renamed = skipped_one(
      path,
      "The preset \"Kodak Portra 400 pushed to 800\" is not synced: \"Kodak Portra 400 at box "
      "speed\" has the same maker, film name, ISO and format and is synced in its place");
  EXPECT_EQ(a.call("sync_now"), done(0, 1, 0, 0, 2, renamed));
  EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, 2, renamed));
  EXPECT_EQ(b.call("sync_now"), done(1, 0, 0, 0, 2));
  EXPECT_EQ(film_names(b), std::vector<std::string>{"Kodak Portra 400 at box speed"});
}

}  // namespace
}  // namespace gl::sync

namespace gl::sync {
namespace {

// A first run cut short after it wrote the pulled presets (its push failed, so the state was
// not written), from a service whose document keys are not the ones this program derives: the
// next run takes the files already there for those documents instead of writing each one again
// as "_2". The pulled presets are those documents still, so only the one made here is sent,
// and nothing goes back as deleted.
TEST_F(SyncRunTest, ARunAfterAnInterruptedOneWritesNoPresetTwice) {
  Installation a;
  ASSERT_OK(a.store().save_all<models::FilmPreset>({film("Tri-X")}));
  const char* names[] = {"Portra", "Ektar", "Gold"};
  for (const char* name : names) {
    sync_.put("films", std::string("film-") + name,
              R"({"film_name":")" + std::string(name) +
                  R"(","format":"35mm","iso":"400","manufacturer":"Kodak","name":"Kodak )" + name +
                  R"(","film_stock_type":null,"icon":null})");
  }
  sync_.put(
      "lenses", "lens-1",
      R"({"name":"Summicron","lens_name":"Summicron","manufacturer":null,"model":null,"focal_min":"50","focal_max":null,"focal_length_35mm":null,"aperture_max":"2","aperture_min":null,"lens_serial":null,"icon":null})");
  sync_.fail_next_push({.status = 502, .body = "<html>"});
  EXPECT_EQ(a.call("sync_now"), "error Unexpected reply from sync server (HTTP 502)");
  ASSERT_EQ(a.films().size(), 4u);
  ASSERT_FALSE(stdfs::exists(a.dir() / "sync_state.json"));

  sync_.http().clear_requests();
  const std::string answer = a.call("sync_now");
  EXPECT_TRUE(answer.starts_with(R"(ok {"ok":true,"pulled":0,)")) << answer;
  EXPECT_EQ(a.films().size(), 4u);
  EXPECT_EQ(a.lenses().size(), 1u);
  for (const auto& name : gl::testing::names_in(a.dir() / "presets")) {
    EXPECT_EQ(name.find("_2."), std::string::npos) << name;
  }
  const auto push = sync_.http().requests().back();
  std::map<std::string, int> sent;
  const json::Value body = json::parse(push.body).value();
  for (const auto& entry : body["documents"]) {
    EXPECT_FALSE(entry["deleted"].get<bool>()) << push.body;
    ++sent[entry["collection"].get<std::string>() + "/" + entry["doc_key"].get<std::string>()];
  }
  EXPECT_EQ(sent, (std::map<std::string, int>{{"films/kodak|tri-x|400|35mm", 1}}));
}

// A usage or configuration file whose lock another process holds is left as it is: its
// document is skipped, with the file named, and tried again by a later run.
TEST_F(SyncRunTest, ADocumentWhoseFileIsLockedElsewhereIsSkipped) {
  Installation a;
  sync_.put("usage", "usage", R"({"content":"from the service"})");
  sync_.put("config", "custom_config", R"({"content":"{}"})");
  const stdfs::path lock_file = a.dir() / "usage.json.lock";
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const std::string answer = a.call("sync_now");
  ::close(fd);
  const std::string reason =
      (a.dir() / "usage.json").string() + " is in use by another GrainLedger; try again";
  EXPECT_NE(answer.find(R"("skipped":[{"path":"usage/usage","reason":")" + reason + R"("}])"),
            std::string::npos)
      << answer;
  EXPECT_FALSE(stdfs::exists(a.dir() / "usage.json"));
  EXPECT_EQ(fs::read_file(a.dir() / "custom_config.json").value(), "{}");
  EXPECT_EQ(read_state(a.dir()).docs.count("usage/usage"), 0u);
}

}  // namespace
}  // namespace gl::sync

namespace gl::sync {
namespace {

// Another device keeps this camera under a document key of its own, not the one this program
// derives, and renames it there: the pulled document replaces the camera it edits, found by
// the key its content derives, whether this installation met the document before (and took it
// by its then equal content) or not.
TEST_F(SyncRunTest, ADocumentEditedUnderAnotherKeyReplacesThePresetItEdits) {
  struct Case {
    const char* name;
    bool met_before;
  };
  for (const Case& c : {Case{"first meeting", false}, Case{"met by content before", true}}) {
    SCOPED_TRACE(c.name);
    FakeSyncService service;
    gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", service.base());
    Installation a;
    const auto camera = models::CameraPreset::create("Canon", "AE-1", "", "35mm");
    ASSERT_OK(a.store().save_all<models::CameraPreset>({camera}));
    const auto stored = a.store().load<models::CameraPreset>();
    ASSERT_EQ(stored.size(), 1u);
    if (c.met_before) {
      service.put("cameras", "camera-1", preset_payload(camera));
      const std::string first = a.call("sync_now");
      ASSERT_TRUE(first.starts_with(R"(ok {"ok":true,"pulled":0,)")) << first;
    }
    auto renamed = camera;
    renamed.name = "Dad's AE-1";
    service.put("cameras", "camera-1", preset_payload(renamed));
    const std::string answer = a.call("sync_now");
    EXPECT_TRUE(answer.starts_with(R"(ok {"ok":true,"pulled":1,)")) << answer;
    const auto cameras = a.store().load<models::CameraPreset>();
    EXPECT_EQ(cameras.size(), 1u);
    if (cameras.size() != 1) continue;
    EXPECT_EQ(cameras[0].name, "Dad's AE-1");
    EXPECT_EQ(cameras[0].created, stored[0].created);
  }
}

}  // namespace
}  // namespace gl::sync

namespace gl::sync {
namespace {

models::CameraPreset nikon_fm(std::string name) {
  auto camera = models::CameraPreset::create("Nikon", "FM", "", "35mm");
  camera.name = std::move(name);
  return camera;
}

std::vector<std::string> camera_names(const Installation& a) {
  std::vector<std::string> names;
  for (const auto& camera : a.store().load<models::CameraPreset>()) names.push_back(camera.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Another device keeps two cameras of one make and model without a serial under keys of its
// own; both derive one key here. Each document keeps a preset of its own, whether both come in
// one pull or a run apart, and neither is sent back as deleted while its preset is here.
TEST_F(SyncRunTest, TwoDocumentsThatDeriveOneKeyStayTwoPresets) {
  struct Case {
    const char* name;
    bool a_run_apart;
  };
  for (const Case& c : {Case{"one pull", false}, Case{"a run apart", true}}) {
    SCOPED_TRACE(c.name);
    FakeSyncService service;
    gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", service.base());
    Installation a;
    service.put("cameras", "camera-1", preset_payload(nikon_fm("FM black")));
    if (c.a_run_apart) {
      const std::string first = a.call("sync_now");
      EXPECT_TRUE(first.starts_with(R"(ok {"ok":true,"pulled":1,)")) << first;
    }
    service.put("cameras", "camera-2", preset_payload(nikon_fm("FM chrome")));
    const std::string answer = a.call("sync_now");
    EXPECT_TRUE(answer.starts_with(c.a_run_apart ? R"(ok {"ok":true,"pulled":1,)"
                                                 : R"(ok {"ok":true,"pulled":2,)"))
        << answer;
    EXPECT_EQ(camera_names(a), (std::vector<std::string>{"FM black", "FM chrome"}));
    // A later run finds both where they were and sends nothing.
    EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, service.version()));
    EXPECT_EQ(camera_names(a), (std::vector<std::string>{"FM black", "FM chrome"}));
    EXPECT_EQ(deletions_pushed(service), std::vector<std::string>{});
    EXPECT_FALSE(service.doc("cameras/camera-1")->deleted);
    EXPECT_FALSE(service.doc("cameras/camera-2")->deleted);

    // An edit of one of them elsewhere replaces that one only.
    service.put("cameras", "camera-2", preset_payload(nikon_fm("FM chrome, dented")));
    const std::string edited = a.call("sync_now");
    EXPECT_TRUE(edited.starts_with(R"(ok {"ok":true,"pulled":1,)")) << edited;
    EXPECT_EQ(camera_names(a), (std::vector<std::string>{"FM black", "FM chrome, dented"}));
    EXPECT_EQ(deletions_pushed(service), std::vector<std::string>{});

    // And a deletion elsewhere removes the one it came from.
    service.put("cameras", "camera-1", std::nullopt, true);
    const std::string deleted = a.call("sync_now");
    EXPECT_TRUE(deleted.starts_with(R"(ok {"ok":true,"pulled":0,"pushed":0,"deleted_locally":1,)"))
        << deleted;
    EXPECT_EQ(camera_names(a), std::vector<std::string>{"FM chrome, dented"});
  }
}

// A document whose preset is still here is never sent back as deleted, whether the service's
// text of it is this program's own form or another (members in another order, an optional one
// left out): the preset it came from is known by its content.
TEST_F(SyncRunTest, ADocumentWhosePresetIsStillHereGetsNoDelete) {
  const auto camera = models::CameraPreset::create("Киев", "88", "", "120");
  struct Case {
    const char* name;
    std::string payload;
    bool local_first;  // the camera was here before the document came
  };
  const Case cases[] = {
      {"pulled, this program's form", preset_payload(camera), false},
      {"pulled, members in another order",
       R"({"name":"Киев 88","serial":"","model":"88","manufacturer":"Киев","film_format":"120"})",
       false},
      {"already here, this program's form", preset_payload(camera), true},
      {"already here, members in another order",
       R"({"name":"Киев 88","serial":"","model":"88","manufacturer":"Киев","film_format":"120"})",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSyncService service;
    gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", service.base());
    Installation a;
    if (c.local_first) {
      ASSERT_OK(a.store().save_all<models::CameraPreset>({camera}));
    }
    service.put("cameras", "kiev-88", c.payload);
    for (int run = 0; run < 3; ++run) {
      const std::string answer = a.call("sync_now");
      EXPECT_TRUE(answer.starts_with(R"(ok {"ok":true,)")) << answer;
    }
    EXPECT_EQ(camera_names(a), std::vector<std::string>{"Киев 88"});
    EXPECT_EQ(deletions_pushed(service), std::vector<std::string>{});
    EXPECT_FALSE(service.doc("cameras/kiev-88")->deleted);
  }
}

}  // namespace
}  // namespace gl::sync

namespace gl::sync {
namespace {

// One document keyed by another client (or an older key form) whose content gives the key of
// another document of the service: the same film, ISO and format under this version's key.
// Each keeps a preset of its own, whether both come in one pull or a run apart, in either
// order; neither is sent back as deleted, then or in the next run.
TEST_F(SyncRunTest, ADocumentWhoseContentGivesAnotherDocumentsKeyStaysItsOwnPreset) {
  auto pushed = film("Portra 400");
  pushed.name = "Kodak Portra 400 pushed to 800";
  auto box_speed = film("Portra 400");
  box_speed.name = "Kodak Portra 400";
  ASSERT_EQ(film_key(box_speed), "kodak|portra 400|400|35mm");
  struct Doc {
    const char* key;
    const FilmPreset* preset;
  };
  const Doc older{"kodak|portra 400", &pushed};
  const Doc current{"kodak|portra 400|400|35mm", &box_speed};
  struct Case {
    const char* name;
    Doc first;
    Doc second;
    bool a_run_apart;
  };
  const Case cases[] = {
      {"one pull, the older key first", older, current, false},
      {"one pull, this version's key first", current, older, false},
      {"a run apart, the older key first", older, current, true},
      {"a run apart, this version's key first", current, older, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSyncService service;
    gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", service.base());
    Installation a;
    service.put("films", c.first.key, preset_payload(*c.first.preset));
    if (c.a_run_apart) {
      const std::string first = a.call("sync_now");
      EXPECT_TRUE(first.starts_with(R"(ok {"ok":true,"pulled":1,"pushed":0,"deleted_locally":0,)"))
          << first;
    }
    service.put("films", c.second.key, preset_payload(*c.second.preset));
    const std::string answer = a.call("sync_now");
    EXPECT_TRUE(answer.starts_with(
        c.a_run_apart ? R"(ok {"ok":true,"pulled":1,"pushed":0,"deleted_locally":0,)"
                      : R"(ok {"ok":true,"pulled":2,"pushed":0,"deleted_locally":0,)"))
        << answer;
    EXPECT_EQ(film_names(a),
              (std::vector<std::string>{"Kodak Portra 400", "Kodak Portra 400 pushed to 800"}));
    EXPECT_EQ(a.call("sync_now"), done(0, 0, 0, 0, service.version()));
    EXPECT_EQ(deletions_pushed(service), std::vector<std::string>{});
    for (const Doc& doc : {older, current}) {
      const auto held = service.doc(std::string("films/") + doc.key);
      ASSERT_TRUE(held);
      EXPECT_FALSE(held->deleted);
      EXPECT_EQ(held->payload, preset_payload(*doc.preset));
    }
  }
}

// A pulled preset whose file keeps it otherwise (a name ending in blanks is trimmed) is known
// by the content it reads back with: it is not pushed back as a change the user never made.
TEST_F(SyncRunTest, APulledPresetTheFileTrimsIsNotPushedBack) {
  Installation a;
  auto trailing = lens("Summicron");
  trailing.name = "Summicron 50  ";
  const std::string key = lens_key(trailing);
  const auto version = sync_.put("lenses", key, preset_payload(trailing));
  const std::string answer = a.call("sync_now");
  EXPECT_EQ(answer, done(1, 0, 0, 0, version));
  ASSERT_EQ(a.lenses().size(), 1u);
  EXPECT_EQ(a.lenses()[0].name, "Summicron 50");
  EXPECT_EQ(sync_.pushes(), 0u);
  EXPECT_EQ(sync_.doc("lenses/" + key)->version, version);
}

}  // namespace
}  // namespace gl::sync

namespace gl::sync {
namespace {

// Documents of one content under two keys, and which of them the preset here goes out under:
// the one the pull just wrote it for, so the other is neither given it nor kept by it.
TEST_F(SyncRunTest, APresetGoesOutUnderTheDocumentThePullWroteItFor) {
  auto box_speed = film("Portra 400");
  box_speed.name = "Kodak Portra 400";
  auto pushed = box_speed;
  pushed.name = "Kodak Portra 400 pushed to 800";
  const std::string key = film_key(box_speed);
  const std::string older_key = "kodak|portra 400";

  SCOPED_TRACE("edited here, while its old content comes in under an older key");
  {
    FakeSyncService service;
    gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", service.base());
    Installation a;
    service.put("films", key, preset_payload(box_speed));
    ASSERT_TRUE(a.call("sync_now").starts_with(R"(ok {"ok":true,"pulled":1,)"));
    auto edited = a.films().at(0);
    edited.name = pushed.name;
    ASSERT_OK(a.store().save_all<FilmPreset>({edited}));
    service.put("films", older_key, preset_payload(box_speed));
    const std::string answer = a.call("sync_now");
    EXPECT_TRUE(answer.starts_with(R"(ok {"ok":true,"pulled":1,"pushed":1,"deleted_locally":0,)"))
        << answer;
    EXPECT_EQ(film_names(a),
              (std::vector<std::string>{"Kodak Portra 400", "Kodak Portra 400 pushed to 800"}));
    EXPECT_EQ(deletions_pushed(service), std::vector<std::string>{});
    EXPECT_EQ(service.doc("films/" + key)->payload, preset_payload(pushed));
    EXPECT_EQ(service.doc("films/" + older_key)->payload, preset_payload(box_speed));
  }
  SCOPED_TRACE("edited elsewhere into the content of a document deleted here");
  {
    FakeSyncService service;
    gl::testing::ScopedEnv base("GRAINLEDGER_SYNC_API_BASE", service.base());
    Installation a;
    const auto at_800 = film("Portra 400", "800");
    const std::string key_800 = film_key(at_800);
    service.put("films", key, preset_payload(box_speed));
    service.put("films", key_800, preset_payload(at_800));
    ASSERT_TRUE(a.call("sync_now").starts_with(R"(ok {"ok":true,"pulled":2,)"));
    for (const auto& preset : a.films()) {
      if (preset.iso == "400") stdfs::remove(preset.id);
    }
    service.put("films", key_800, preset_payload(box_speed));
    const std::string answer = a.call("sync_now");
    EXPECT_TRUE(answer.starts_with(R"(ok {"ok":true,"pulled":1,"pushed":1,"deleted_locally":0,)"))
        << answer;
    EXPECT_EQ(film_names(a), std::vector<std::string>{"Kodak Portra 400"});
    EXPECT_EQ(deletions_pushed(service), std::vector<std::string>{"films/" + key});
    EXPECT_FALSE(service.doc("films/" + key_800)->deleted);
  }
}

}  // namespace
}  // namespace gl::sync
