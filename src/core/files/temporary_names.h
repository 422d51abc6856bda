// The names of the program's temporary files: how one is made beside its target, and how a
// name of that form (or of an earlier version's) is told from anyone else's.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace gl::fs {

/// A name no other write uses, beside `target`, for a temporary file of this process:
/// ".{name}.grainledger-{pid}-{16 random hex digits}.tmp", where {name} is the target's name
/// shortened at a character boundary so that the whole stays within 255 bytes: any target
/// name that fits gets a temporary name that fits too. No one else names files this way, so
/// a user's own hidden files are never taken for ours.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

/// The process id a name of temporary_beside's form carries; none for any other name.
std::optional<long> temporary_owner(std::string_view name);

/// temporary_owner, and also the forms of earlier versions (".{name}.{pid}.tmp",
/// ".{name}.{pid}-{serial}.tmp", ".{name}.{pid}-{stamp}-{serial}.tmp"): only for the
/// program's own folders, where no one else puts files.
std::optional<long> app_folder_temporary_owner(std::string_view name);

/// Whether `name` is `prefix` followed by the six letters or digits mkdtemp(3) puts in place
/// of "XXXXXX".
bool is_mkdtemp_name(std::string_view name, std::string_view prefix);

}  // namespace gl::fs
