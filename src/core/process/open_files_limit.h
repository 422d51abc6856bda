// The number of descriptors the program may hold open (RLIMIT_NOFILE).
#pragma once

#include <cstddef>
#include <optional>

namespace gl::open_files {

/// Raises this process's soft limit of open descriptors to its hard limit, once at start,
/// before any thread. The usual soft limit of 1,024 exists for programs that still use
/// select(); this one polls, and a loopback flood or a roll of photos with their pipes and
/// temporary files needs more. A failure leaves the limit as it was.
void raise_soft_limit();

/// The soft limit in force now; 1,024 should it not be known.
std::size_t soft_limit();

/// The soft limit this process was started with, when raise_soft_limit() raised it (none
/// otherwise). Children get it back: what they start in turn (a browser, a file manager) may
/// still use select() or close every descriptor up to the limit.
std::optional<std::size_t> soft_limit_at_start();

}  // namespace gl::open_files
