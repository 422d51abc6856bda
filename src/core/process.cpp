// Child processes through posix_spawn: argument lists only, both output streams drained by poll.
#include "core/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "core/os_error.h"
#include "core/unique_fd.h"

extern char** environ;

namespace gl::process {
namespace {

// Used when PATH is not set at all, as the C library's own exec lookup does.
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

bool is_executable_file(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> search_path(const std::string& name, const char* path_value) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(name, error);
    if (error || !is_executable_file(absolute)) return std::nullopt;
    return absolute;
  }
  const std::string_view entries = path_value ? path_value : kDefaultPath;
  size_t start = 0;
  while (start <= entries.size()) {
    size_t end = entries.find(':', start);
    if (end == std::string_view::npos) end = entries.size();
    const std::string_view entry = entries.substr(start, end - start);
    start = end + 1;
    // Relative entries (and the empty one, meaning ".") would make the program depend on
    // the current directory, so they are skipped.
    if (entry.empty() || entry[0] != '/') continue;
    std::filesystem::path candidate = std::filesystem::path(entry) / name;
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// The program to execute: absolute, found along the child's PATH (extra_env wins), or the
// start failure's text.
Result<std::filesystem::path> resolve_program(const Command& command) {
  const std::string name = command.program.string();
  if (command.program.is_absolute()) return command.program;
  const char* path_value = std::getenv("PATH");
  if (auto it = command.extra_env.find("PATH"); it != command.extra_env.end()) {
    path_value = it->second.c_str();
  }
  if (name.find('/') == std::string::npos) {
    if (auto found = search_path(name, path_value)) return *found;
    return fail(os_error_text(ENOENT));
  }
  std::error_code error;
  auto absolute = std::filesystem::absolute(command.program, error);
  if (error) return fail(os_error_text(error.value()));
  return absolute;
}

// argv and envp as the C arrays posix_spawn takes; the strings live in this object.
class ChildArguments {
 public:
  ChildArguments(const std::filesystem::path& program, const Command& command) {
    args_.push_back(program.string());
    for (const auto& arg : command.args) args_.push_back(arg);
    for (auto& arg : args_) argv_.push_back(arg.data());
    argv_.push_back(nullptr);

    for (char** entry = environ; entry && *entry; ++entry) {
      const std::string_view text(*entry);
      const std::string key(text.substr(0, text.find('=')));
      if (command.extra_env.count(key) == 0) env_.emplace_back(text);
    }
    for (const auto& [key, value] : command.extra_env) env_.push_back(key + "=" + value);
    for (auto& entry : env_) envp_.push_back(entry.data());
    envp_.push_back(nullptr);
  }
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

struct Pipe {
  fs::UniqueFd read;
  fs::UniqueFd write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(last_os_error_text());
  return Pipe{fs::UniqueFd(fds[0]), fs::UniqueFd(fds[1])};
}

// The standard streams the child gets: a descriptor for each of 0, 1 and 2, or -1 to inherit.
struct ChildStreams {
  std::array<int, 3> fds{-1, -1, -1};
  bool null_stdin = false;
};

Result<pid_t> spawn(const Command& command, const ChildStreams& streams) {
  auto program = resolve_program(command);
  if (!program) return program.failure();
  ChildArguments arguments(*program, command);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (streams.null_stdin) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  for (int target = 0; target < 3; ++target) {
    if (streams.fds[target] >= 0)
      posix_spawn_file_actions_adddup2(&actions, streams.fds[target], target);
  }
  // Descriptors that other threads opened without close-on-exec must not leak into the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (command.working_directory) {
    posix_spawn_file_actions_addchdir_np(&actions, command.working_directory->c_str());
  }
  // The child starts with default signal handling and an empty mask, whatever this process
  // ignores or blocks (SIGPIPE in particular).
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, program->c_str(), &actions, &attributes, arguments.argv(),
                                  arguments.envp());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return fail(os_error_text(error));
  return pid;
}

// Writes as much of `data` as the pipe takes now; false once the child closed its end.
bool write_some(int fd, std::string_view& data) {
  // A write to a pipe whose reader is gone raises SIGPIPE; it is blocked on this thread for
  // the call and a pending one is consumed, so only EPIPE remains.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  ssize_t written;
  do {
    written = ::write(fd, data.data(), data.size());
  } while (written < 0 && errno == EINTR);
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    const timespec zero{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (written >= 0) {
    data.remove_prefix(static_cast<size_t>(written));
    return true;
  }
  return error == EAGAIN;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

std::optional<std::filesystem::path> find_executable(const std::string& name) {
  return search_path(name, std::getenv("PATH"));
}

Result<Output> run(const Command& command) {
  auto out = make_pipe();
  if (!out) return out.failure();
  auto err = make_pipe();
  if (!err) return err.failure();
  Pipe in;
  ChildStreams streams;
  streams.fds[1] = out->write.get();
  streams.fds[2] = err->write.get();
  if (command.stdin_data) {
    auto made = make_pipe();
    if (!made) return made.failure();
    in = std::move(*made);
    streams.fds[0] = in.read.get();
  } else {
    streams.null_stdin = true;
  }

  auto pid = spawn(command, streams);
  if (!pid) return pid.failure();
  out->write.reset();
  err->write.reset();
  in.read.reset();

  std::string_view pending;
  if (command.stdin_data) {
    pending = *command.stdin_data;
    ::fcntl(in.write.get(), F_SETFL, ::fcntl(in.write.get(), F_GETFL) | O_NONBLOCK);
    if (pending.empty()) in.write.reset();
  }

  Output output;
  char buffer[65536];
  for (;;) {
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    std::array<std::string*, 3> sinks{};
    if (out->read.get() >= 0) {
      fds[count] = {out->read.get(), POLLIN, 0};
      sinks[count++] = &output.stdout_text;
    }
    if (err->read.get() >= 0) {
      fds[count] = {err->read.get(), POLLIN, 0};
      sinks[count++] = &output.stderr_text;
    }
    if (in.write.get() >= 0) fds[count++] = {in.write.get(), POLLOUT, 0};
    if (count == 0) break;
    if (::poll(fds.data(), count, -1) < 0) {
      if (errno == EINTR) continue;
      break;  // cannot happen with valid descriptors; the child is still waited for below
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in.write.get()) {
        if (!write_some(fds[i].fd, pending) || pending.empty()) in.write.reset();
        continue;
      }
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        (fds[i].fd == out->read.get() ? out->read : err->read).reset();
      }
    }
  }
  in.write.reset();

  const int status = wait_for(*pid);
  if (WIFEXITED(status)) output.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) output.signal = WTERMSIG(status);
  return output;
}

Result<void> spawn_detached(const Command& command) {
  ChildStreams streams;
  streams.null_stdin = true;
  auto pid = spawn(command, streams);
  if (!pid) return pid.failure();
  // The child is not waited for by the caller; this thread collects its exit status so that
  // it does not linger as a zombie.
  try {
    std::thread([child = *pid] { wait_for(child); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child still runs; only its exit status stays uncollected.
  }
  return ok();
}

}  // namespace gl::process
