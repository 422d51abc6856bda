// The worker pool and the blocking pool: where tasks run, faults, growth, retirement, and a
// task waiting without holding its worker.
#include "core/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace gl {
namespace {

using namespace std::chrono_literals;

// Opens once `expected` parties have arrived; waiting gives up after 10 s.
class Gate {
 public:
  explicit Gate(int expected) : expected_(expected) {}
  // True once everyone has arrived, false after the timeout. The count is checked under the lock
  // before sleeping, so the last party passes straight through and no wake-up is missed.
  bool arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (++arrived_ >= expected_) opened_.notify_all();
    return opened_.wait_for(lock, 10s, [&] { return arrived_ >= expected_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    arrived_ = expected_;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  int expected_;
  int arrived_ = 0;
};

// Polls every 5 ms for up to 10 s, then looks once more, so a condition that came true during the
// last sleep still counts.
template <class Predicate>
bool eventually(Predicate predicate) {
  for (auto until = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(5ms)) {
    if (predicate()) return true;
  }
  return predicate();
}

TEST(RuntimeTest, WorkersAreMadeOnFirstUseAndRunTasksOffTheCaller) {
  Runtime runtime;
  EXPECT_EQ(runtime.counts().workers, 0u);
  std::promise<std::thread::id> ran_on;
  runtime.spawn([&] { ran_on.set_value(std::this_thread::get_id()); });
  // Taking the future after the spawn loses nothing: the promise keeps a value that was set
  // earlier.
  auto future = ran_on.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
  // hardware_concurrency may answer 0 when the number is unknown, hence the floor of one. One task
  // is enough to bring up the full set.
  EXPECT_EQ(runtime.counts().workers, std::max(1u, std::thread::hardware_concurrency()));
}

TEST(RuntimeTest, FaultsInTasksNeverEndTheProcess) {
  Runtime runtime;
  std::promise<void> after;
  runtime.spawn([] { throw std::runtime_error("task fault"); });
  // An int is not a std::exception, so a handler for that type alone would miss it.
  runtime.spawn([] { throw 42; });
  runtime.spawn_blocking_raw([] { throw std::runtime_error("blocking fault"); });
  runtime.spawn([&] { after.set_value(); });
  EXPECT_EQ(after.get_future().wait_for(10s), std::future_status::ready);

  auto value = runtime.spawn_blocking([] { return 7; });
  // Unlike the raw form above, this one hands the exception to the caller through the future.
  auto fault = runtime.spawn_blocking([]() -> int { throw std::runtime_error("kept"); });
  EXPECT_EQ(value.get(), 7);
  EXPECT_THROW(fault.get(), std::runtime_error);
}

TEST(RuntimeTest, BlockingPoolGrowsBeyondTheWorkerCount) {
  Runtime runtime;
  // With 8 hardware threads this is 32 parties. None can leave the gate before all have arrived,
  // so a pool with fewer threads would make early waits time out and return false.
  const int parties = static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 24;
  Gate gate(parties);
  std::vector<std::future<bool>> all;
  for (int i = 0; i < parties; ++i)
    all.push_back(runtime.spawn_blocking([&] { return gate.arrive_and_wait(); }));
  for (auto& f : all) EXPECT_TRUE(f.get()) << "not all blocking tasks ran at once";
  EXPECT_GE(runtime.counts().blocking_threads, static_cast<unsigned>(parties));
}

TEST(RuntimeTest, IdleBlockingThreadsRetire) {
  Runtime runtime(50ms);
  // The gate holds four threads at once; without it one thread might serve all four tasks in turn
  // and little would be left to retire.
  Gate gate(4);
  std::vector<std::future<bool>> all;
  for (int i = 0; i < 4; ++i)
    all.push_back(runtime.spawn_blocking([&] { return gate.arrive_and_wait(); }));
  for (auto& f : all) ASSERT_TRUE(f.get());
  EXPECT_TRUE(eventually([&] { return runtime.counts().blocking_threads == 0; }));
  EXPECT_EQ(runtime.spawn_blocking([] { return 1; }).get(), 1);  // grows again on demand
}

TEST(RuntimeTest, BlockingInPlaceFreesTheWorker) {
  Runtime runtime;
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  // With 4 workers the gate needs 5 arrivals: four tasks occupy the workers, and the fifth runs in
  // time only if block_in_place lets another thread take over.
  Gate gate(static_cast<int>(workers) + 1);
  std::atomic<int> passed = 0;
  std::promise<void> all_done;
  std::atomic<unsigned> finished = 0;
  // Every worker waits in place; only a further task, which needs a free worker, opens the gate.
  for (unsigned i = 0; i < workers; ++i) {
    runtime.spawn([&] {
      if (runtime.block_in_place([&] { return gate.arrive_and_wait(); })) ++passed;
      // Each atomic increment yields a different number, so exactly one task reaches the total and
      // sets the promise; setting it twice would throw.
      if (++finished == workers + 1) all_done.set_value();
    });
  }
  runtime.spawn([&] {
    if (gate.arrive_and_wait()) ++passed;
    if (++finished == workers + 1) all_done.set_value();
  });
  // Longer than the gate's 10 s, so that if the waits held their workers, the tasks could still
  // time out and finish, and the count below would show the failure.
  ASSERT_EQ(all_done.get_future().wait_for(20s), std::future_status::ready);
  EXPECT_EQ(passed, static_cast<int>(workers) + 1);
  // The surplus threads leave once their tasks are done.
  EXPECT_TRUE(eventually([&] { return runtime.counts().workers == workers; }))
      << runtime.counts().workers;
  std::promise<void> still_works;
  runtime.spawn([&] { still_works.set_value(); });
  EXPECT_EQ(still_works.get_future().wait_for(10s), std::future_status::ready);
}

TEST(RuntimeTest, BlockingInPlaceOutsideAWorkerJustRuns) {
  Runtime runtime;
  // The test's own thread is no worker, so the function's result comes straight back and no pool
  // is started for it.
  EXPECT_EQ(runtime.block_in_place([] { return 3; }), 3);
  EXPECT_EQ(runtime.counts().workers, 0u);
}

TEST(RuntimeTest, DestructionRunsQueuedWork) {
  // Declared outside the block so that it outlives the runtime, whose destructor has to finish the
  // 100 worker tasks and 10 blocking ones before the total is read.
  std::atomic<int> ran = 0;
  {
    Runtime runtime;
    for (int i = 0; i < 100; ++i) runtime.spawn([&] { ++ran; });
    for (int i = 0; i < 10; ++i) runtime.spawn_blocking_raw([&] { ++ran; });
  }
  EXPECT_EQ(ran, 110);
}

}  // namespace
}  // namespace gl
