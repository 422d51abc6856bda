// The asynchronous runtime: a worker pool (one per core, made on first use) for asynchronous
// commands and a separate pool for blocking work (at most 512 threads).
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace gl {

class Runtime {
 public:
  /// Blocking-pool threads that found no work for `idle_retire` end; the pool grows again on
  /// demand.
  explicit Runtime(std::chrono::milliseconds idle_retire = std::chrono::seconds(10));
  /// Stops taking part in new work: queued tasks still run, then every thread ends; waits
  /// for that.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// Runs `task` on a worker. Never blocks the caller. An exception escaping the task is
  /// swallowed (the guards it unwound through have poisoned their objects).
  void spawn(std::function<void()> task);

  /// Runs `work` on the blocking pool; the future holds its result (or its exception).
  template <class F>
  auto spawn_blocking(F work) -> std::future<decltype(work())> {
    using R = decltype(work());
    auto packaged = std::make_shared<std::packaged_task<R()>>(std::move(work));
    auto future = packaged->get_future();
    spawn_blocking_raw([packaged] { (*packaged)(); });
    return future;
  }

  /// Runs `work` on a blocking-pool thread (starting one when none is idle, up to 512; beyond
  /// that it waits in line). An escaping exception is swallowed.
  void spawn_blocking_raw(std::function<void()> work);

  /// Runs `work` on the calling thread and returns its result. Called from a worker, the
  /// worker first hands its place to a fresh worker thread, so a task that waits here (for a
  /// child process, say) holds no worker; when `work` ends the task goes on on this thread,
  /// which leaves the pool once the task is done. From any other thread it just runs `work`.
  template <class F>
  auto block_in_place(F work) -> decltype(work()) {
    BlockingSection section(*this);
    return work();
  }

  struct Counts {
    unsigned workers = 0;           // worker threads alive (including those blocking in place)
    unsigned blocking_threads = 0;  // blocking-pool threads alive
  };
  /// How many threads each pool has right now.
  Counts counts() const;

 private:
  class BlockingSection {
   public:
    explicit BlockingSection(Runtime& runtime);
    ~BlockingSection();
    BlockingSection(const BlockingSection&) = delete;
    BlockingSection& operator=(const BlockingSection&) = delete;

   private:
    Runtime& runtime_;
    bool handed_over_;
  };

  struct Pools;
  std::unique_ptr<Pools> pools_;
};

}  // namespace gl
