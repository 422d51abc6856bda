// The checks the two backup targets make of one archive, as the program meets it: the bytes in
// a file of a temporary home, read by parse_backup, then the commands preview_backup,
// import_backup (into an empty store) and import_backup_with_decisions (over what the first
// import stored), and an export of the result read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/backup/backup.h"
#include "commands/backup/backup_archive.h"
#include "commands/command_table.h"
#include "commands/presets/presets.h"
#include "commands/usage/usage.h"
#include "core/json/json.h"
#include "fuzz/fuzz_support.h"
#include "support/dispatch_harness.h"

namespace gl::fuzz {

// Runs one archive through two parsers and then through the backup commands, each step checked
// against the counts the parse gave. An archive that does not parse must be refused by preview and
// import with the parser's own error, and its check ends there. One that parses is previewed,
// imported, imported again with decisions, and exported; the steps build on one another, since the
// second import needs the presets the first one stored. The command table and the temporary home
// are shared by all inputs, so every check starts by emptying the data folder.
class BackupChecks {
 public:
  // The commands are registered once here, while check may run many times on the same object.
  BackupChecks() {
    presets::register_presets_commands(table_);
    usage::register_usage_commands(table_);
    backup::register_backup_commands(table_);
    std::filesystem::create_directories(presets_dir());
  }

  void check(std::string_view bytes) {
    // Without this, presets stored for an earlier input would show up as conflicts in the first
    // preview. The presets folder is then made again for the imports.
    empty_folder(backend_.home.app_data());
    std::filesystem::create_directories(presets_dir());
    // The archive lies in the home's root, outside the data folder that the commands store into.
    const std::filesystem::path archive = backend_.home.root() / "in.glbackup";
    write_bytes(archive, bytes);

    auto parsed = backup::parse_backup(archive.string());
    auto in_memory = backup::parse_backup_bytes(bytes);
    // The file and the in-memory reader must agree on accepting the bytes; the message is the
    // error of whichever one refused them.
    GL_FUZZ_CHECK(parsed.ok() == in_memory.ok(), parsed ? in_memory.error() : parsed.error());
    if (!parsed) {
      GL_FUZZ_CHECK(parsed.error() == in_memory.error(), parsed.error());
    } else {
      GL_FUZZ_CHECK(parsed->config == in_memory->config, "config differs");
      GL_FUZZ_CHECK(counts(*parsed) == counts(*in_memory), "counts differ");
    }

    // The closing brace is left off so that each call can end the object itself or add "decisions"
    // first.
    const std::string path_args =
        R"({"path":)" + json::write_compact(json::Value(archive.string()));
    const std::string preview = run("preview_backup", path_args + "}");
    if (!parsed) {
      GL_FUZZ_CHECK(preview == "error " + parsed.error(), preview);
      GL_FUZZ_CHECK(run("import_backup", path_args + "}") == preview, "import and preview differ");
      return;
    }
    const json::Value previewed = answer_of(preview);
    // Cameras, films, lenses: the preview totals below and the kinds in check_import follow this
    // same order.
    const std::vector<std::uint64_t> in_archive = counts(*parsed);
    GL_FUZZ_CHECK((std::vector<std::uint64_t>{
                      previewed["totals"]["cameras"].get<std::uint64_t>(),
                      previewed["totals"]["films"].get<std::uint64_t>(),
                      previewed["totals"]["lenses"].get<std::uint64_t>()}) == in_archive,
                  preview);
    // An empty store: nothing conflicts.
    GL_FUZZ_CHECK(previewed["conflicts"].empty(), preview);

    const std::string first = run("import_backup", path_args + "}");
    // A failed import is a permitted outcome, so the check stops here without reporting anything.
    if (!check_import(first, in_archive)) return;

    // Over the presets just stored every valid one conflicts; the decisions alternate.
    const json::Value again = answer_of(run("preview_backup", path_args + "}"));
    // The size is read before each push, so four conflicts get replace, add, skip, replace.
    json::Value decisions = json::Value::array();
    for (const auto& conflict : again["conflicts"]) {
      decisions.push_back({{"kind", conflict["kind"]},
                           {"incoming_index", conflict["incoming_index"]},
                           {"action", decisions.size() % 3 == 0   ? "replace"
                                      : decisions.size() % 3 == 1 ? "add"
                                                                  : "skip"}});
    }
    const std::string second =
        run("import_backup_with_decisions",
            path_args + R"(,"decisions":)" + json::write_compact(decisions) + "}");
    // The totals must still match the archive, because skipped presets are counted too.
    if (!check_import(second, in_archive)) return;

    // What the store holds now goes out through the program's own writer and reads back.
    const std::filesystem::path exported = backend_.home.root() / "out.glbackup";
    const std::string summary =
        run("export_backup",
            R"({"path":)" + json::write_compact(json::Value(exported.string())) +
                R"(,"options":{"kind":"global","include_cameras":true,)"
                R"("include_films":true,"include_lenses":true,"include_config":true}})");
    // Unlike an import, an export that answers with an error fails the check.
    const json::Value written = answer_of(summary);
    auto reread = backup::parse_backup(exported.string());
    GL_FUZZ_CHECK(reread.ok(), summary + " -> " + (reread ? "" : reread.error()));
    GL_FUZZ_CHECK(
        (counts(*reread) == std::vector<std::uint64_t>{written["cameras"].get<std::uint64_t>(),
                                                       written["films"].get<std::uint64_t>(),
                                                       written["lenses"].get<std::uint64_t>()}),
        summary);
  }

 private:
  static std::vector<std::uint64_t> counts(const backup::ParsedBackup& parsed) {
    return {parsed.cameras.size(), parsed.films.size(), parsed.lenses.size()};
  }

  std::filesystem::path presets_dir() const { return backend_.home.app_data() / "presets"; }

  std::string run(const std::string& name, const std::string& args) {
    const std::string answer = testing::call(table_, backend_.app, name, args);
    GL_FUZZ_CHECK(answer.starts_with("ok ") || answer.starts_with("error "), name + ": " + answer);
    return answer;
  }

  static json::Value answer_of(const std::string& answer) {
    GL_FUZZ_CHECK(answer.starts_with("ok "), answer);
    // Drops the three characters of "ok ", leaving the JSON.
    auto value = json::parse(std::string_view(answer).substr(3));
    GL_FUZZ_CHECK(value.ok(), answer);
    return std::move(value).value();
  }

  // Per kind: added + replaced + skipped + invalid = the presets of that kind in the archive.
  // False when the import failed (the store may then be part written).
  static bool check_import(const std::string& answer,
                           const std::vector<std::uint64_t>& in_archive) {
    if (!answer.starts_with("ok ")) return false;
    const json::Value summary = answer_of(answer);
    const char* kinds[] = {"camera", "film", "lens"};
    const char* plurals[] = {"cameras", "films", "lenses"};
    for (int k = 0; k < 3; ++k) {
      std::uint64_t invalid = 0;
      // One list holds the invalid items of all kinds; each comparison adds 1 for a match, else 0.
      for (const auto& item : summary["invalid"]) invalid += item["kind"] == kinds[k];
      const std::string plural = plurals[k];
      const std::uint64_t total = summary[plural + "_added"].get<std::uint64_t>() +
                                  summary[plural + "_replaced"].get<std::uint64_t>() +
                                  summary[plural + "_skipped"].get<std::uint64_t>() + invalid;
      // For five cameras in the archive, two added, one replaced, one skipped and one invalid
      // pass; a preset lost or counted twice does not.
      GL_FUZZ_CHECK(total == in_archive[k], plural + ": " + answer);
    }
    return true;
  }

  testing::Backend backend_;
  CommandTable table_;
};

}  // namespace gl::fuzz
