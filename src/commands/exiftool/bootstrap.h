// Installing ExifTool from its release archive into the install folder (the locator's last
// resort), serialised between threads and processes.
#pragma once

#include <filesystem>
#include <functional>

#include "commands/exiftool/exiftool.h"

namespace gl::exiftool {

/// Answers the installed script at once when this process saw it answer "-ver" and its file
/// has not changed since. Otherwise, under the install lock: answers the installed script
/// when one is there and answers "-ver";
/// otherwise looks the release up, downloads and verifies the archive against the release's
/// published SHA-256, unpacks it, installs script and library and checks "-ver".
///
/// On disk, as earlier versions left it too: the install folder (bundle_data_dir / "bin")
/// holds the installed script "exiftool", its library "lib" beside it, the unpacked release
/// folders ("Image-ExifTool-{version}") and nothing else of the bootstrap's once it ends. A
/// new release is put together in a folder beside it (".bin.grainledger-install-XXXXXX":
/// script, a copy of the library, then what the install folder held beside those two), run
/// with "-ver" there, and swapped with the install folder in one renameat2(RENAME_EXCHANGE);
/// the earlier installation, now under the other name, is removed, or by the next bootstrap
/// when a kill came first. So a kill at any moment leaves the earlier installation whole or
/// the new one whole, and a failed install leaves the earlier one as it was. Where the file
/// system cannot exchange two names, the earlier installation waits beside the folder
/// (".bin.grainledger-earlier-XXXXXX", the tree's six) while the tree takes the folder's name;
/// a bootstrap that finds it puts it back when the folder is missing or empty, and removes it
/// otherwise, so that a kill at any of those steps too leaves a whole installation for the next
/// start.
Result<std::filesystem::path> bootstrap(const Places& places);

/// The moments of an installation a test can stop it at (with a kill, say): the archive
/// unpacked; the new release's tree built; that tree checked; what the install folder held
/// beside the release moved into the tree; the tree in place.
enum class InstallStep { kUnpacked, kTreeBuilt, kChecked, kCarriedOver, kSwapped };

/// Calls `hook` at each InstallStep; an empty function removes it.
void set_install_step_for_testing(std::function<void(InstallStep step)> hook);

}  // namespace gl::exiftool
