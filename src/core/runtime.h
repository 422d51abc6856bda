// The asynchronous runtime: a worker pool (one per core, made on first use) for asynchronous
// commands and a separate pool for blocking work (at most 512 threads).
#pragma once

#include <functional>
#include <future>
#include <memory>

namespace gl {

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// Runs `task` on a worker. Never blocks the caller.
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

  void spawn_blocking_raw(std::function<void()> work);

 private:
  struct Pools;
  std::unique_ptr<Pools> pools_;
};

}  // namespace gl
