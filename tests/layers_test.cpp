// The back end's layers: every quoted include under src/ points to its own folder or a layer
// below it, and a command group reaches another group only through that group's header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Which folders each top folder of src/ may include besides its own. `commands` is the
// command layer's own files (the handle and the table) together with every group.
struct Layer {
  std::string_view folder;
  std::vector<std::string_view> below;
};

const std::vector<Layer> kLayers = {
    {"core", {}},
    {"platform", {"core"}},
    {"models", {"core"}},
    {"storage", {"models", "platform", "core"}},
    {"commands", {"storage", "models", "platform", "core"}},
    {"main", {"commands", "storage", "models", "platform", "core"}},
    {"cli", {"main", "commands", "storage", "models", "platform", "core"}},
    {"tools", {"commands", "storage", "models", "platform", "core"}},
};

std::vector<std::string> parts_of(std::string_view path) {
  std::vector<std::string> parts;
  for (const auto& part : std::filesystem::path(path)) parts.push_back(part.string());
  return parts;
}

const Layer* layer_of(const std::string& folder) {
  auto found = std::find_if(kLayers.begin(), kLayers.end(),
                            [&](const Layer& layer) { return layer.folder == folder; });
  return found == kLayers.end() ? nullptr : &*found;
}

// The command group a path under src/commands belongs to; empty for the command layer's own
// files (commands/app.h, commands/command_table.h), which every group uses.
std::string group_of(const std::vector<std::string>& parts) {
  return parts.size() > 2 && parts[0] == "commands" ? parts[1] : std::string();
}

// Why `file` (relative to src/) may not include `included` (as written in its quotes);
// nothing when the include follows the layers.
std::optional<std::string> refusal(std::string_view file, std::string_view included) {
  const auto from = parts_of(file);
  const auto to = parts_of(included);
  const Layer* from_layer = from.empty() ? nullptr : layer_of(from[0]);
  if (!from_layer) return "a file outside the known layers";
  if (to.size() < 2) return "an include without its folder";
  const Layer* to_layer = layer_of(to[0]);
  if (!to_layer) return "an include outside the known layers";

  const std::string target_group = group_of(to);
  if (from[0] == "commands" && group_of(from).empty() && !target_group.empty()) {
    return "the command layer's own files use no command group";
  }
  // Another group's files, from a group or from above: only its own header.
  if (!target_group.empty() && group_of(from) != target_group &&
      !(to.size() == 3 && to[2] == target_group + ".h")) {
    return "another command group's inner file (use commands/" + target_group + "/" + target_group +
           ".h)";
  }
  if (to[0] == from[0]) return std::nullopt;
  const auto& below = from_layer->below;
  if (std::find(below.begin(), below.end(), to[0]) == below.end()) {
    return "an include upward, from " + from[0] + " to " + to[0];
  }
  return std::nullopt;
}

TEST(LayerRule, DecidesEachKindOfInclude) {
  struct Case {
    std::string_view file;
    std::string_view included;
    bool allowed;
  };
  const Case cases[] = {
      {"core/json/json.cpp", "core/json/json.h", true},
      {"core/files/fs.cpp", "platform/folders.h", false},
      {"core/files/fs.cpp", "models/lens.h", false},
      {"platform/http.cpp", "core/os_error.h", true},
      {"platform/window/shell.cpp", "platform/opener.h", true},
      {"platform/http.cpp", "storage/storage.h", false},
      {"platform/folders.cpp", "models/camera.h", false},
      {"models/lens.cpp", "core/json/json_record.h", true},
      {"models/lens.cpp", "platform/folders.h", false},
      {"storage/storage.cpp", "platform/folders.h", true},
      {"storage/storage.cpp", "models/camera.h", true},
      {"storage/storage.cpp", "commands/app.h", false},
      {"commands/app.cpp", "platform/debug_logger.h", true},
      {"commands/sync/sync.cpp", "commands/sync/sync_docs.h", true},
      {"commands/sync/sync.cpp", "commands/app.h", true},
      {"commands/sync/sync.cpp", "commands/backup/backup.h", true},
      {"commands/sync/sync.cpp", "commands/backup/preset_checks.h", false},
      {"commands/sync/sync.cpp", "storage/storage.h", true},
      {"commands/sync/sync.cpp", "main/backend_host.h", false},
      {"commands/app.h", "commands/sync/sync_docs.h", false},
      {"commands/command_table.cpp", "commands/sync/sync.h", false},
      {"main/startup_tasks.cpp", "commands/previews/previews.h", true},
      {"main/startup_tasks.cpp", "commands/previews/preview_cache.h", false},
      {"main/program.cpp", "cli/cli.h", false},
      {"cli/cli.h", "main/backend_host.h", true},
      {"tools/grainledger-image/main.cpp", "commands/previews/previews.h", true},
      {"tools/grainledger-image/main.cpp", "commands/previews/vips_jpeg.h", false},
      {"tools/grainledger-image/main.cpp", "main/program.h", false},
      {"core/json/json.cpp", "json.h", false},
      {"core/json/json.cpp", "elsewhere/json.h", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!refusal(c.file, c.included).has_value(), c.allowed)
        << c.file << " -> " << c.included;
  }
}

TEST(LayerRule, EveryIncludeUnderSrcFollowsTheLayers) {
  const std::filesystem::path src = std::filesystem::path(GL_TESTS_DIR).parent_path() / "src";
  const std::set<std::string> sources = {".h", ".cpp", ".inc", ".in"};
  const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  size_t checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file() || !sources.count(entry.path().extension().string())) continue;
    const std::string file = entry.path().lexically_relative(src).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include_line)) continue;
      ++checked;
      // A file beside its includer (an .inc table) is its own folder's.
      std::string included = match[1];
      if (included.find('/') == std::string::npos) {
        included = std::filesystem::path(file).parent_path().generic_string() + "/" + included;
      }
      if (auto why = refusal(file, included)) {
        ADD_FAILURE() << "src/" << file << ":" << number << " includes \"" << std::string(match[1])
                      << "\": " << *why;
      }
    }
  }
  EXPECT_GT(checked, 100u) << "the sources were not found under " << src;
}

}  // namespace
