// Child processes started as the C library's posix_spawn starts them, with the steps it cannot
// take: argument lists only, both output streams drained by poll, every waited-for child ended
// with the program.
#include "core/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "core/os_error.h"
#include "core/process/open_files_limit.h"
#include "core/text/text.h"
#include "core/unique_fd.h"

extern char** environ;

// How a child is started. Normally by clone(CLONE_VM | CLONE_VFORK): the child runs in this
// process's memory, on a small stack of its own, until its exec, while the calling thread
// waits, as in the C library's posix_spawn. Nothing is copied, so a start costs the same
// whatever this process holds; a fork copies the page tables of every mapping, which took
// tens of milliseconds per ExifTool run once a few hundred megabytes were touched.
// Builds with the address, thread or memory sanitizer fork instead: their run-time keeps
// per-thread state (stack bounds, shadow stacks, clocks) that a child sharing the memory and
// the thread state but running on another stack would corrupt or misread, and their
// interceptors are not written for such a child.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_HWADDRESS__)
#define GL_CHILD_BY_FORK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(hwaddress_sanitizer)
#define GL_CHILD_BY_FORK 1
#endif
#endif
#ifndef GL_CHILD_BY_FORK
#define GL_CHILD_BY_FORK 0
#endif

namespace gl::process {
namespace {

constexpr bool kChildByFork = GL_CHILD_BY_FORK != 0;

// The descriptors the children of this thread keep open (KeptOpenByChildren).
thread_local std::vector<int> t_kept_open;

const std::vector<int>& kept_open() { return t_kept_open; }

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

// argv and envp as the C arrays execve takes; the strings live in this object.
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

// Everything the child does before its exec, prepared beforehand: in a program with threads
// only async-signal-safe calls may follow the start (another thread may hold any lock of the
// C library at that moment), so nothing in the child allocates. A child sharing this
// process's memory writes only `moved` and its own stack.
struct ChildPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* working_directory = nullptr;  // null: the parent's
  std::array<int, 3> streams{-1, -1, -1};   // the child's 0, 1 and 2; -1 inherits the parent's
  const int* kept = nullptr;                // become the child's 3, 4, …
  std::size_t kept_count = 0;
  int* moved = nullptr;  // room for 3 + kept_count descriptors
  pid_t parent = 0;      // the parent whose end ends the child; 0 for a child that outlives it
  int report = -1;       // the pipe that carries a start failure (StartFailure) to the parent
  int max_fd = 0;        // where closing the rest ends, should close_range be missing
  int umask = -1;        // the child's file-creation mask; -1 keeps the parent's
  bool lowers_files_limit = false;  // files_limit is set in the child before its exec
  struct rlimit files_limit {};
};

// Why a child could not start, as it tells the parent.
struct StartFailure {
  int error = 0;
  bool at_exec = false;  // the exec itself failed; every step before it went well
};

// The file-creation mask the plan asks for, set in the child (umask is async-signal-safe, and
// a child without CLONE_FS changes only its own).
void apply_umask(const ChildPlan& plan) {
  if (plan.umask >= 0) ::umask(static_cast<mode_t>(plan.umask));
}

// Closes [from, to] (both included), by close_range when the kernel has it.
void close_all(int from, int to) {
  if (from > to) return;
  if (::close_range(static_cast<unsigned>(from), static_cast<unsigned>(to), 0) == 0) return;
  for (int fd = from; fd <= to; ++fd) ::close(fd);
}

// Closes every descriptor from `from` up: by close_range without an end when the kernel has
// it (a raised limit may have allowed numbers past any cap), else one by one up to `last`.
void close_from(int from, int last) {
  if (::close_range(static_cast<unsigned>(from), ~0U, 0) == 0) return;
  for (int fd = from; fd <= last; ++fd) ::close(fd);
}

// Tells the parent why the child could not start, and ends it.
[[noreturn]] void give_up(int report, int error, bool at_exec = false) {
  const StartFailure failure{error, at_exec};
  [[maybe_unused]] const ssize_t sent = ::write(report, &failure, sizeof failure);
  ::_exit(127);
}

// The program raised its own soft limit of open files; the child gets the one it was
// started with back, which what it runs may rely on (a select() loop, closing every
// descriptor up to the limit). Should that fail, the child keeps the raised one.
void plan_files_limit(ChildPlan& plan, const struct rlimit& now) {
  const auto at_start = open_files::soft_limit_at_start();
  if (!at_start || *at_start >= now.rlim_cur) return;
  plan.lowers_files_limit = true;
  plan.files_limit.rlim_cur = static_cast<rlim_t>(*at_start);
  plan.files_limit.rlim_max = now.rlim_max;
}

void lower_files_limit(const ChildPlan& plan) {
  if (plan.lowers_files_limit) (void)::setrlimit(RLIMIT_NOFILE, &plan.files_limit);
}

[[noreturn]] void start_child(const ChildPlan& plan) {
  int report = plan.report;
  if (plan.parent != 0) {
    // The signal comes when the thread that started the child ends. run()'s thread waits for
    // the child, so it ends first only when the whole program dies. Killed rather than
    // asked: a writer that went on would write files that nothing takes into place or away.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) give_up(report, errno);
    // Ended before the line above took effect: no signal would come any more.
    if (::getppid() != plan.parent) ::_exit(127);
  }
  // Every descriptor that becomes one of the child's first ones is moved above them first,
  // so that none is overwritten before it is placed.
  const int first_free = 3 + static_cast<int>(plan.kept_count);
  report = ::fcntl(report, F_DUPFD_CLOEXEC, first_free);
  if (report < 0) ::_exit(127);
  int* const moved = plan.moved;
  const std::size_t count = 3 + plan.kept_count;
  for (std::size_t target = 0; target < count; ++target) {
    const int source = target < 3 ? plan.streams[target] : plan.kept[target - 3];
    moved[target] = source < 0 ? -1 : ::fcntl(source, F_DUPFD_CLOEXEC, first_free);
    if (source >= 0 && moved[target] < 0) give_up(report, errno);
  }
  for (std::size_t target = 0; target < count; ++target) {
    if (moved[target] >= 0 && ::dup2(moved[target], static_cast<int>(target)) < 0)
      give_up(report, errno);
  }
  // Descriptors that other threads opened without close-on-exec must not leak into the child;
  // the report pipe closes itself at the exec.
  close_all(first_free, report - 1);
  close_from(report + 1, plan.max_fd);
  if (plan.working_directory != nullptr && ::chdir(plan.working_directory) != 0)
    give_up(report, errno);
  apply_umask(plan);
  // Default handling and an empty mask, whatever this process ignores or blocks (SIGPIPE in
  // particular); the signals the C library keeps for itself refuse the change, harmlessly.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &standard, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  lower_files_limit(plan);
  ::execve(plan.program, plan.argv, plan.envp);
  give_up(report, errno, true);
}

// The stack of a child sharing this process's memory, with an inaccessible page below it: an
// overflow faults instead of writing into whatever lies there. start_child and the C
// library's system call wrappers use a few KiB of it.
constexpr std::size_t kChildStackSize = 64 * 1024;

int child_entry(void* plan) { start_child(*static_cast<const ChildPlan*>(plan)); }

// Every signal blocked on this thread, the two the C library keeps for itself included
// (pthread_sigmask and sigfillset leave those out): a handler run by a child that shares
// this process's memory and this thread's state would change them under the waiting thread.
void block_every_signal(sigset_t& previous) {
  sigset_t all;
  std::memset(&all, 0xff, sizeof all);
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &previous, _NSIG / 8);
}

void restore_signal_mask(const sigset_t& previous) {
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &previous, nullptr, _NSIG / 8);
}

// Starts the child in this process's memory; the calling thread resumes once the child has
// called exec or ended, so its stack is free again at return. errno is kept for a failure.
pid_t start_sharing_memory(const ChildPlan& plan) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t guard = page > 0 ? static_cast<std::size_t>(page) : 4096;
  const std::size_t size = guard + kChildStackSize;
  void* region =
      ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (region == MAP_FAILED) return -1;
  ::mprotect(region, guard, PROT_NONE);
  sigset_t previous;
  block_every_signal(previous);
  // The stack grows down on every processor this program is built for.
  const pid_t pid = ::clone(child_entry, static_cast<char*>(region) + size,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, const_cast<ChildPlan*>(&plan));
  const int error = errno;
  restore_signal_mask(previous);
  ::munmap(region, size);
  errno = error;
  return pid;
}

// Starts the child as a copy of this process (the sanitizer builds). errno is kept for a
// failure.
pid_t start_by_fork(const ChildPlan& plan) {
  // No handler of this process may run in the child before its signals are reset.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) start_child(plan);
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return pid;
}

// The first line of `program` when it begins "#!" (at most the part the kernel reads), control
// bytes shown escaped: a CR before the line break ends the interpreter's name too.
std::optional<std::string> interpreter_line(const std::filesystem::path& program) {
  constexpr std::size_t kKernelReads = 256;
  fs::UniqueFd file(::open(program.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  char bytes[kKernelReads];
  ssize_t got;
  do {
    got = ::read(file.get(), bytes, sizeof bytes);
  } while (got < 0 && errno == EINTR);
  const std::string_view head(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
  if (!head.starts_with("#!")) return std::nullopt;
  std::string line;
  for (char c : head.substr(0, head.find('\n'))) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r') {
      line += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      line += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      line += c;
    }
  }
  return text::to_utf8_lossy(line);
}

// The text of a start failure: the OS text, and for an exec that found no file although the
// program is there, the "#!" line whose interpreter it could not run.
std::string start_failure_text(const std::filesystem::path& program, const StartFailure& failure) {
  std::string text = os_error_text(failure.error);
  if (!failure.at_exec || failure.error != ENOENT) return text;
  const auto line = interpreter_line(program);
  if (!line) return text;
  return text + ": cannot run the interpreter of \"" + *line + "\", the first line of " +
         text::to_utf8_lossy(program.native());
}

// Starts the child as `command` and `streams` say, keeping `kept` open in it; `ends_with_us`
// has it killed when the program dies. Error: the OS text of the first step that failed,
// the exec included.
Result<pid_t> spawn(const Command& command, const ChildStreams& streams,
                    const std::vector<int>& kept, bool ends_with_us) {
  auto program = resolve_program(command);
  if (!program) return program.failure();
  ChildArguments arguments(*program, command);
  std::vector<int> moved(3 + kept.size(), -1);

  fs::UniqueFd null_input;
  ChildPlan plan;
  plan.program = program->c_str();
  plan.argv = arguments.argv();
  plan.envp = arguments.envp();
  if (command.working_directory) plan.working_directory = command.working_directory->c_str();
  plan.streams = streams.fds;
  if (streams.null_stdin) {
    null_input = fs::UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (null_input.get() < 0) return fail(last_os_error_text());
    plan.streams[0] = null_input.get();
  }
  plan.kept = kept.data();
  plan.kept_count = kept.size();
  plan.moved = moved.data();
  plan.parent = ends_with_us ? ::getpid() : 0;
  if (command.umask) plan.umask = static_cast<int>(*command.umask & 0777);
  struct rlimit files {};
  const bool limit_known = ::getrlimit(RLIMIT_NOFILE, &files) == 0;
  plan.max_fd = limit_known && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < (1u << 20)
                    ? static_cast<int>(files.rlim_cur) - 1
                    : (1 << 20) - 1;
  if (limit_known) plan_files_limit(plan, files);
  auto report = make_pipe();
  if (!report) return report.failure();
  plan.report = report->write.get();

  const pid_t pid = kChildByFork ? start_by_fork(plan) : start_sharing_memory(plan);
  if (pid < 0) return fail(os_error_text(errno));

  report->write.reset();
  StartFailure failure;
  ssize_t got;
  do {
    got = ::read(report->read.get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return fail(start_failure_text(*program, failure));
  }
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

// The caller's own descriptors in place of the child's stdin and stdout, where it gives them.
void bind_given_descriptors(const ChildDescriptors& given, ChildStreams& streams) {
  if (given.input >= 0) streams.fds[0] = given.input;
  if (given.output >= 0) streams.fds[1] = given.output;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

KeptOpenByChildren::KeptOpenByChildren(int fd) : fd_(fd) { t_kept_open.push_back(fd); }

KeptOpenByChildren::~KeptOpenByChildren() {
  const auto at = std::find(t_kept_open.rbegin(), t_kept_open.rend(), fd_);
  if (at != t_kept_open.rend()) t_kept_open.erase(std::next(at).base());
}

std::optional<std::filesystem::path> find_executable(const std::string& name) {
  return search_path(name, std::getenv("PATH"));
}

Result<Output> run(const Command& command) {
  Pipe out;
  if (command.descriptors.output < 0) {
    auto made = make_pipe();
    if (!made) return made.failure();
    out = std::move(*made);
  }
  auto err = make_pipe();
  if (!err) return err.failure();
  Pipe in;
  ChildStreams streams;
  streams.fds[1] = out.write.get();
  streams.fds[2] = err->write.get();
  bind_given_descriptors(command.descriptors, streams);
  if (streams.fds[0] >= 0) {
    // The caller's descriptor is the child's input.
  } else if (command.stdin_data) {
    auto made = make_pipe();
    if (!made) return made.failure();
    in = std::move(*made);
    streams.fds[0] = in.read.get();
  } else {
    streams.null_stdin = true;
  }

  auto pid = spawn(command, streams, kept_open(), true);
  if (!pid) return pid.failure();
  out.write.reset();
  err->write.reset();
  in.read.reset();

  std::string_view pending;
  if (in.write.get() >= 0) {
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
    if (out.read.get() >= 0) {
      fds[count] = {out.read.get(), POLLIN, 0};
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
        (fds[i].fd == out.read.get() ? out.read : err->read).reset();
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
  // Not ended with the program: what it opens for the user (a viewer, a file manager) is the
  // user's to close. Nor does it keep anything of ours open.
  auto pid = spawn(command, streams, {}, false);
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
