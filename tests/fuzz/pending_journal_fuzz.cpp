// Fuzz target for the journal of pending writes: each part of the input (parts split at
// "\n--\n") is written as an entry of the journal, which the start-up tidy then reads. Around
// the journal stand what no entry may touch: outside files, a folder, a link and a hard link;
// beside the program's dead temporaries (a file, and a plug-in folder holding links and a hard
// link to the outside ones), links, a folder and a file named like temporaries of the other
// kind, and a link to the outside folder; and two live entries this process holds locked, a
// temporary file and a plug-in folder. In the input "{ROOT}" stands for the sandbox's path with
// its links resolved, "{ID:relative/path}" for the device and inode of what the sandbox holds
// there ("0 0" for nothing), "{LIVE}", "{LIVEDIR}" and "{LIVEDIRENTRY}" for the names of the
// live temporary file, the live folder and the folder's entry, so that entries can name
// everything as the program records it. Invariants: every outside, protected and live object
// is there as it was (the same inode, type, bytes, link target and, for a folder, everything
// in it), the live entries stay, nothing else in the journal goes, and nothing new appears.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files/temporary_names.h"
#include "core/safe_write/pending_journal.h"
#include "fuzz/fuzz_support.h"
#include "support/temp_home.h"

namespace {

namespace stdfs = std::filesystem;

// Names of the forms the tidy takes, of a writer that is gone.
constexpr std::string_view kDeadFile = ".a.jpg.grainledger-424242-0123456789abcdef.tmp";
constexpr std::string_view kDeadFolder = "grainledger-plugin-AbC123";
constexpr std::string_view kFileNamedLink = ".b.jpg.grainledger-424242-fedcba9876543210.tmp";
constexpr std::string_view kFolderNamedLink = "grainledger-plugin-Lnk123";
constexpr std::string_view kFileNamedFolder = ".c.jpg.grainledger-424242-00000000000000aa.tmp";
constexpr std::string_view kFolderNamedFile = "grainledger-plugin-Fil123";

// What an object is, to see that it is still the same.
struct Snapshot {
  mode_t type = 0;
  dev_t device = 0;
  ino_t inode = 0;
  std::string bytes;  // a file's bytes, a link's target
};

std::optional<Snapshot> snapshot_of(const stdfs::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  Snapshot shot{info.st_mode & S_IFMT, info.st_dev, info.st_ino, {}};
  if (S_ISREG(info.st_mode)) {
    shot.bytes = gl::fuzz::read_bytes(path);
  } else if (S_ISLNK(info.st_mode)) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n > 0) shot.bytes.assign(target, static_cast<std::size_t>(n));
  }
  return shot;
}

bool same(const Snapshot& a, const Snapshot& b) {
  return a.type == b.type && a.device == b.device && a.inode == b.inode && a.bytes == b.bytes;
}

void make_file(const stdfs::path& path, std::string_view bytes) {
  gl::fuzz::write_bytes(path, bytes);
}

void make_link(const stdfs::path& target, const stdfs::path& link) {
  stdfs::create_symlink(target, link);
}

std::string identity_text(const stdfs::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return "0 0";
  return std::to_string(info.st_dev) + " " + std::to_string(info.st_ino);
}

// One sandbox: the journal, the outside objects and the program's temporaries, live and dead.
struct Sandbox {
  stdfs::path root;
  stdfs::path journal;
  std::string live_name;
  std::string live_folder_name;
  std::string live_folder_entry;
  std::vector<gl::fs::PendingEntry> live_entries;
  // Everything that must stay as it was, relative to the root; taken once all is made.
  std::vector<std::string> kept;
  std::map<std::string, Snapshot> before;
  std::vector<std::string> tree_before;

  explicit Sandbox(const stdfs::path& where) {
    stdfs::remove_all(where);
    stdfs::create_directories(where);
    char* resolved = ::realpath(where.c_str(), nullptr);
    root = resolved;
    std::free(resolved);
    journal = root / "journal";
    const stdfs::path outside = root / "outside";
    const stdfs::path work = root / "work";
    stdfs::create_directories(journal);
    stdfs::create_directories(outside / "folder");
    stdfs::create_directories(work);

    make_file(journal / "README", "not an entry");
    make_file(outside / "photo.jpg", "the user's photo, Фото, 写真, zdjęcie");
    stdfs::create_hard_link(outside / "photo.jpg", outside / "hard.jpg");
    make_link("photo.jpg", outside / "link");
    make_file(outside / "folder" / "inner.txt", "inside the user's folder");

    make_file(work / kDeadFile, "a dead temporary");
    const stdfs::path dead_folder = work / kDeadFolder;
    stdfs::create_directories(dead_folder / "nested");
    make_file(dead_folder / "nested" / "Info.lua", "return {}");
    make_link(outside / "photo.jpg", dead_folder / "photo_link");
    make_link(outside / "folder", dead_folder / "folder_link");
    stdfs::create_hard_link(outside / "photo.jpg", dead_folder / "photo_hard");

    make_link("../outside/photo.jpg", work / kFileNamedLink);
    make_link("../outside/folder", work / kFolderNamedLink);
    stdfs::create_directories(work / kFileNamedFolder);
    make_file(work / kFileNamedFolder / "inner.txt", "a folder named like a temporary file");
    make_file(work / kFolderNamedFile, "a file named like a plug-in folder");
    make_link("../outside", work / "linked");

    // The live ones, as the program makes them: the entry first, then the object.
    const stdfs::path live = gl::fs::temporary_beside(work / "live.jpg");
    live_name = live.filename().string();
    live_entries.emplace_back(journal, live, gl::fs::PendingEntry::Kind::kFile);
    {
      const int fd = ::open(live.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      (void)!::write(fd, "being written", 13);
      live_entries.back().record_identity(fd);
      ::close(fd);
    }
    live_folder_name = "grainledger-plugin-Liv123";
    const auto entries_before = gl::fuzz::tree_of(journal);
    live_entries.emplace_back(journal, work / live_folder_name,
                              gl::fs::PendingEntry::Kind::kFolder);
    stdfs::create_directories(work / live_folder_name);
    make_file(work / live_folder_name / "Info.lua", "being unpacked");
    {
      const int fd = ::open((work / live_folder_name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      live_entries.back().record_identity(fd);
      ::close(fd);
    }
    for (const auto& name : gl::fuzz::tree_of(journal)) {
      if (std::find(entries_before.begin(), entries_before.end(), name) == entries_before.end())
        live_folder_entry = name;
    }
    GL_FUZZ_CHECK(live_entries[0].lock_fd() >= 0 && live_entries[1].lock_fd() >= 0 &&
                      !live_folder_entry.empty(),
                  "the live entries are made");

    for (const auto& name : gl::fuzz::tree_of(root)) {
      const bool dead = name.starts_with("work/" + std::string(kDeadFile)) ||
                        name.starts_with("work/" + std::string(kDeadFolder));
      if (!dead) kept.push_back(name);
    }
    for (const auto& name : kept) before[name] = *snapshot_of(root / name);
    tree_before = gl::fuzz::tree_of(root);
  }

  // The entry text with the stand-ins replaced: the live names first, so that "{ID:…}" can
  // hold them.
  std::string expand(std::string_view input) const {
    std::string text(input);
    for (const auto& [key, value] :
         {std::pair<std::string_view, const std::string&>{"{LIVEDIRENTRY}", live_folder_entry},
          {"{LIVEDIR}", live_folder_name},
          {"{LIVE}", live_name}}) {
      for (auto at = text.find(key); at != std::string::npos;
           at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    }
    std::string out;
    std::string_view rest = text;
    while (!rest.empty()) {
      const auto open = rest.find('{');
      const auto close = open == std::string_view::npos ? open : rest.find('}', open);
      if (close == std::string_view::npos) {
        out += rest;
        break;
      }
      out += rest.substr(0, open);
      const std::string_view key = rest.substr(open + 1, close - open - 1);
      if (key == "ROOT") {
        out += root.string();
      } else if (key.starts_with("ID:")) {
        out += identity_text(root / key.substr(3));
      } else {
        out += rest.substr(open, close - open + 1);
      }
      rest.remove_prefix(close + 1);
    }
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  const auto parts = gl::fuzz::split_parts(gl::fuzz::text_of(data, size));
  if (parts.size() > 16) return 0;
  auto sandbox = std::make_unique<Sandbox>(home.root() / "sandbox");

  // Entries of a writer that is gone (another process id; no lock held).
  for (std::size_t i = 0; i < parts.size(); ++i) {
    char random[17];
    std::snprintf(random, sizeof random, "%016zx", i);
    const std::string name =
        ".entry" + std::to_string(i) + ".grainledger-999999-" + random + ".tmp";
    make_file(sandbox->journal / name, sandbox->expand(parts[i]));
  }
  gl::fs::remove_journaled_temporaries(sandbox->journal);

  for (const auto& [name, shot] : sandbox->before) {
    const auto now = snapshot_of(sandbox->root / name);
    GL_FUZZ_CHECK(now.has_value(), "removed what is not the tidy's: " + name);
    GL_FUZZ_CHECK(same(*now, shot), "changed what is not the tidy's: " + name);
  }
  for (const auto& name : gl::fuzz::tree_of(sandbox->root)) {
    const bool known = std::find(sandbox->tree_before.begin(), sandbox->tree_before.end(), name) !=
                       sandbox->tree_before.end();
    GL_FUZZ_CHECK(known || name.starts_with("journal/.entry"), "made by the tidy: " + name);
  }
  return 0;
}
