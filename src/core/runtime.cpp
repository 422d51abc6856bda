// The two thread pools behind asynchronous commands and blocking work.
#include "core/runtime.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace gl {

namespace {

constexpr unsigned kMaxBlockingThreads = 512;

// One pool's shared state. Threads are detached and keep the state alive themselves; the
// runtime waits for `live` to reach zero when it goes.
struct PoolState {
  std::mutex mutex;
  std::condition_variable wake;      // a task arrived, or the pool stops
  std::condition_variable all_gone;  // `live` reached zero
  std::deque<std::function<void()>> tasks;
  bool stopping = false;
  unsigned live = 0;
  // Workers: how many should exist and how many are not blocking in place.
  unsigned target = 0;
  unsigned active = 0;
  bool started = false;
  // Blocking pool: threads waiting for work, threads blocking in place for the worker pool.
  unsigned idle = 0;
  unsigned blocked_in_place = 0;
};

// The worker pool this thread belongs to while it serves as a worker (none elsewhere).
thread_local PoolState* tls_worker_pool = nullptr;

void run_quietly(std::function<void()>& task) {
  try {
    task();
  } catch (...) {
    // A task's fault must not end the process; its answer, if any, was its own affair.
  }
}

// Starts one detached thread; false when the system refuses.
template <class F>
bool start_thread(F body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void worker_loop(std::shared_ptr<PoolState> pool) {
  tls_worker_pool = pool.get();
  std::unique_lock lock(pool->mutex);
  for (;;) {
    if (pool->active > pool->target) break;  // a replacement took this place meanwhile
    if (!pool->tasks.empty()) {
      auto task = std::move(pool->tasks.front());
      pool->tasks.pop_front();
      lock.unlock();
      run_quietly(task);
      task = nullptr;  // its captures die outside the lock
      lock.lock();
      continue;
    }
    if (pool->stopping) break;
    pool->wake.wait(lock);
  }
  --pool->active;
  --pool->live;
  tls_worker_pool = nullptr;
  if (!pool->tasks.empty()) pool->wake.notify_one();  // leave waiting work to an idle worker
  pool->all_gone.notify_all();
}

void blocking_loop(std::shared_ptr<PoolState> pool, std::chrono::milliseconds idle_retire) {
  std::unique_lock lock(pool->mutex);
  for (;;) {
    if (!pool->tasks.empty()) {
      auto task = std::move(pool->tasks.front());
      pool->tasks.pop_front();
      lock.unlock();
      run_quietly(task);
      task = nullptr;
      lock.lock();
      continue;
    }
    if (pool->stopping) break;
    ++pool->idle;
    bool woken = pool->wake.wait_for(lock, idle_retire,
                                     [&] { return !pool->tasks.empty() || pool->stopping; });
    --pool->idle;
    if (!woken) break;
  }
  --pool->live;
  pool->all_gone.notify_all();
}

void stop_and_wait(PoolState& pool) {
  std::unique_lock lock(pool.mutex);
  pool.stopping = true;
  pool.wake.notify_all();
  pool.all_gone.wait(lock, [&] { return pool.live == 0; });
}

}  // namespace

struct Runtime::Pools {
  std::shared_ptr<PoolState> workers = std::make_shared<PoolState>();
  std::shared_ptr<PoolState> blocking = std::make_shared<PoolState>();
  std::chrono::milliseconds idle_retire;
};

Runtime::Runtime(std::chrono::milliseconds idle_retire) : pools_(std::make_unique<Pools>()) {
  pools_->idle_retire = idle_retire;
  pools_->workers->target = std::max(1u, std::thread::hardware_concurrency());
}

Runtime::~Runtime() {
  stop_and_wait(*pools_->workers);
  stop_and_wait(*pools_->blocking);
}

void Runtime::spawn(std::function<void()> task) {
  auto pool = pools_->workers;
  std::unique_lock lock(pool->mutex);
  pool->tasks.push_back(std::move(task));
  if (!pool->started) {
    pool->started = true;
    for (unsigned i = 0; i < pool->target; ++i) {
      ++pool->live;
      ++pool->active;
      if (!start_thread([pool] { worker_loop(pool); })) {
        --pool->live;
        --pool->active;
        break;
      }
    }
  }
  if (pool->live == 0) {
    // No worker could be started: better a blocked caller than a call never answered.
    pool->started = false;
    auto own = std::move(pool->tasks.back());
    pool->tasks.pop_back();
    lock.unlock();
    run_quietly(own);
    return;
  }
  pool->wake.notify_one();
}

void Runtime::spawn_blocking_raw(std::function<void()> work) {
  auto pool = pools_->blocking;
  std::unique_lock lock(pool->mutex);
  pool->tasks.push_back(std::move(work));
  if (pool->tasks.size() > pool->idle &&
      pool->live + pool->blocked_in_place < kMaxBlockingThreads) {
    ++pool->live;
    auto idle_retire = pools_->idle_retire;
    if (!start_thread([pool, idle_retire] { blocking_loop(pool, idle_retire); })) --pool->live;
  }
  if (pool->live == 0) {
    auto own = std::move(pool->tasks.back());
    pool->tasks.pop_back();
    lock.unlock();
    run_quietly(own);
    return;
  }
  pool->wake.notify_one();
}

Runtime::Counts Runtime::counts() const {
  Counts counts;
  {
    std::lock_guard lock(pools_->workers->mutex);
    counts.workers = pools_->workers->live;
  }
  {
    std::lock_guard lock(pools_->blocking->mutex);
    counts.blocking_threads = pools_->blocking->live;
  }
  return counts;
}

Runtime::BlockingSection::BlockingSection(Runtime& runtime)
    : runtime_(runtime), handed_over_(false) {
  auto pool = runtime_.pools_->workers;
  if (tls_worker_pool != pool.get()) return;
  {
    std::lock_guard blocking_lock(runtime_.pools_->blocking->mutex);
    if (runtime_.pools_->blocking->live + runtime_.pools_->blocking->blocked_in_place >=
        kMaxBlockingThreads)
      return;  // at the cap this worker simply waits where it is
    ++runtime_.pools_->blocking->blocked_in_place;
  }
  handed_over_ = true;
  tls_worker_pool = nullptr;
  std::lock_guard lock(pool->mutex);
  --pool->active;
  if (!pool->stopping) {
    ++pool->live;
    ++pool->active;
    if (!start_thread([pool] { worker_loop(pool); })) {
      --pool->live;
      --pool->active;
    } else if (!pool->tasks.empty()) {
      pool->wake.notify_one();
    }
  }
}

Runtime::BlockingSection::~BlockingSection() {
  if (!handed_over_) return;
  auto pool = runtime_.pools_->workers;
  {
    std::lock_guard lock(pool->mutex);
    ++pool->active;  // the surplus worker leaves at its next look at the queue
  }
  tls_worker_pool = pool.get();
  std::lock_guard blocking_lock(runtime_.pools_->blocking->mutex);
  --runtime_.pools_->blocking->blocked_in_place;
}

}  // namespace gl
