// How commands share the two objects and the runtime: overlapping asynchronous commands, a
// synchronous command waiting for the store, and poisoned objects after a fault.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "commands/command_table.h"
#include "commands/updates/updates.h"
#include "support/dispatch_harness.h"

namespace gl {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Backend;
using testing::call;
using namespace std::chrono_literals;

// Compared whole with what call() returns, so the "error " prefix belongs to the expected text.
constexpr const char* kPoisoned = "error poisoned lock: another task failed inside";

// Both ends come from the steady clock, so spans taken on different threads can be compared and no
// change of the system time disturbs them.
struct Span {
  Clock::time_point start, end;
};

// Most of the commands added here capture the fixture, so a test has to wait for its asynchronous
// answers before it ends; a task still running would write to fields that are gone.
class DispatchConcurrencyTest : public ::testing::Test {
 protected:
  DispatchConcurrencyTest() {
    updates::register_updates_commands(table_);
    table_.add("slow", Mode::kAsync, kNone, std::make_tuple(arg<std::uint32_t>("slot")),
               [this](App&, std::uint32_t slot) -> Result<void> {
                 auto start = Clock::now();
                 std::this_thread::sleep_for(300ms);
                 // Locked after the sleep, so the mutex covers just the write and the two commands
                 // do not queue for each other while they sleep.
                 std::lock_guard lock(spans_mutex_);
                 spans_[slot] = {start, Clock::now()};
                 return ok();
               });
    table_.add("hold_store", Mode::kAsync, kStorage, std::make_tuple(),
               [this](App& app) -> Result<void> {
                 auto store = app.storage().lock();
                 if (!store) return store.failure();
                 // Announced with the store already locked, so whoever sees the future ready knows
                 // the lock is taken. A promise accepts one value, so a second run of this command
                 // on the same fixture would throw.
                 holding_.set_value();
                 std::this_thread::sleep_for(200ms);
                 // Set while the guard is still alive. A command that gets the lock after this one
                 // therefore reads true, and false would mean that it did not wait.
                 store_work_done_ = true;
                 return ok();
               });
    table_.add("read_store", Mode::kSync, kStorage, std::make_tuple(),
               [this](App& app) -> Result<bool> {
                 auto store = app.storage().lock();
                 if (!store) return store.failure();
                 return store_work_done_.load();
               });
    table_.add("fault_in_store", Mode::kSync, kStorage, std::make_tuple(),
               [](App& app) -> Result<void> {
                 auto store = app.storage().lock();
                 if (!store) return store.failure();
                 // Thrown with the guard alive, so the lock is given up by unwinding and not by a
                 // normal return; that is what leaves the store poisoned.
                 throw std::runtime_error("disk on fire");
               });
    table_.add("async_fault_in_store", Mode::kAsync, kStorage, std::make_tuple(),
               [](App& app) -> Result<void> {
                 auto store = app.storage().lock();
                 if (!store) return store.failure();
                 throw std::runtime_error("disk on fire");
               });
    table_.add("fault_in_logger", Mode::kSync, kLogger, std::make_tuple(),
               [](App& app) -> Result<void> {
                 auto logger = app.logger().lock();
                 if (!logger) return logger.failure();
                 throw std::runtime_error("log on fire");
               });
    // Needs neither object, so its answer after a fault shows that asynchronous commands as such
    // still run.
    table_.add("plain", Mode::kAsync, kNone, std::make_tuple(),
               [](App&) -> Result<bool> { return true; });
  }

  Backend backend_;
  CommandTable table_;
  std::mutex spans_mutex_;
  // Indexed by the slot argument without a check, so "slow" may be dispatched with slot 0 or 1 and
  // nothing else.
  Span spans_[2];
  std::promise<void> holding_;
  std::atomic<bool> store_work_done_ = false;
};

TEST_F(DispatchConcurrencyTest, TwoSlowAsyncCommandsOverlap) {
  // The count may also be 0 when the system cannot tell, and the test is skipped then too.
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one worker only";
  std::promise<void> done[2];
  std::atomic<int> answered = 0;
  auto before = Clock::now();
  for (std::uint32_t slot = 0; slot < 2; ++slot) {
    json::Value args = {{"slot", slot}};
    // The slot is copied because the loop variable moves on before the answer arrives; the
    // promises and the counter are captured by reference and have to outlive both answers.
    ASSERT_TRUE(table_.dispatch(backend_.app, "slow", args, [&, slot](Answer a) {
      EXPECT_TRUE(a.ok());
      ++answered;
      done[slot].set_value();
    }));
  }
  // The limit lies below the 300 ms of a single command, so running even one of them inside
  // dispatch would exceed it.
  EXPECT_LT(Clock::now() - before, 250ms) << "dispatch waited for a command";
  for (auto& d : done) ASSERT_EQ(d.get_future().wait_for(10s), std::future_status::ready);
  std::lock_guard lock(spans_mutex_);
  // Two spans overlap when the later start precedes the earlier end: 0–300 and 10–310 give 10 <
  // 300, while one after the other, 0–300 and 300–600, gives 300 < 300 and fails.
  EXPECT_LT(std::max(spans_[0].start, spans_[1].start), std::min(spans_[0].end, spans_[1].end));
  EXPECT_EQ(answered, 2);
}

TEST_F(DispatchConcurrencyTest, SyncCommandWaitsForTheStoreHeldByATask) {
  std::promise<std::string> task_answer;
  ASSERT_TRUE(table_.dispatch(backend_.app, "hold_store", json::Value::object(),
                              [&](Answer a) { task_answer.set_value(testing::outcome(a)); }));
  ASSERT_EQ(holding_.get_future().wait_for(10s), std::future_status::ready);
  // The store is held now; this call must wait until the task has finished its work.
  EXPECT_EQ(call(table_, backend_.app, "read_store"), "ok true");
  // Taking the future this late is fine, since the promise keeps a value that was set earlier.
  auto future = task_answer.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get(), "ok null");
}

struct FaultCase {
  const char* fault;
  const char* fault_answer;
};

TEST_F(DispatchConcurrencyTest, PoisonedStoreAnswersItsTextWhileOthersWork) {
  const FaultCase cases[] = {
      {"fault_in_store", "error command fault_in_store failed: disk on fire"},
      {"async_fault_in_store", "error command async_fault_in_store failed: disk on fire"},
  };
  for (const auto& c : cases) {
    Backend backend;  // a fresh run for each fault
    EXPECT_EQ(call(table_, backend.app, c.fault), c.fault_answer);
    EXPECT_TRUE(backend.storage.poisoned());
    // Asked twice, because reporting the poison must not clear it.
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(call(table_, backend.app, "read_store"), kPoisoned) << c.fault;
      EXPECT_EQ(call(table_, backend.app, "get_app_version"), R"(ok "0.1.0")") << c.fault;
      EXPECT_EQ(call(table_, backend.app, "plain"), "ok true") << c.fault;
    }
  }
}

TEST_F(DispatchConcurrencyTest, VersionAnswersWithBothObjectsPoisoned) {
  // rfind with position 0 can match at the start alone, which makes it a prefix test.
  EXPECT_EQ(call(table_, backend_.app, "fault_in_store").rfind("error ", 0), 0u);
  EXPECT_EQ(call(table_, backend_.app, "fault_in_logger").rfind("error ", 0), 0u);
  EXPECT_TRUE(backend_.storage.poisoned());
  EXPECT_TRUE(backend_.logger.poisoned());
  EXPECT_EQ(call(table_, backend_.app, "get_app_version"), R"(ok "0.1.0")");
  EXPECT_EQ(call(table_, backend_.app, "get_app_version", R"({"unused":true})"), R"(ok "0.1.0")");
}

TEST_F(DispatchConcurrencyTest, LogLinesAreSkippedOnceTheLoggerIsPoisoned) {
  {
    // The inner block ends the guard before fault_in_logger has to lock the same logger.
    auto logger = backend_.logger.lock();
    ASSERT_TRUE(logger.ok());
    ASSERT_TRUE((*logger)->set_enabled(true).ok());
  }
  backend_.app.log(debug::LogLevel::kInfo, "before");
  auto log_path = backend_.home.app_data() / "logs" / "debug.log";
  // Measured after the first message, so any growth from here on would come from the second.
  // file_size throws if the log does not exist.
  auto size_before = std::filesystem::file_size(log_path);
  EXPECT_EQ(call(table_, backend_.app, "fault_in_logger").rfind("error ", 0), 0u);
  backend_.app.log(debug::LogLevel::kInfo, "after");  // skipped silently
  EXPECT_EQ(std::filesystem::file_size(log_path), size_before);
}

TEST_F(DispatchConcurrencyTest, EmitReachesTheSinkAndAFailingSinkIsIgnored) {
  backend_.app.emit("preview-ready", json::Ordered{{"b", 1}, {"a", 2}});
  {
    std::lock_guard lock(backend_.events_mutex);
    ASSERT_EQ(backend_.events.size(), 1u);
    EXPECT_EQ(backend_.events[0].name, "preview-ready");
    // "b" stays before "a": the payload keeps the order of insertion and is not sorted by key.
    EXPECT_EQ(json::write_compact(backend_.events[0].payload), R"({"b":1,"a":2})");
  }
  App throwing(backend_.storage, backend_.logger, backend_.runtime,
               [](std::string_view, const json::Ordered&) { throw std::runtime_error("gone"); });
  EXPECT_NO_THROW(throwing.emit("menu-action", json::Ordered::object()));
}

TEST_F(DispatchConcurrencyTest, FoldersFollowThePerUserFolders) {
  EXPECT_EQ(backend_.app.bundle_data_dir(), backend_.home.data() / "com.grainledger.desktop");
  EXPECT_EQ(backend_.app.app_cache_dir(), backend_.home.cache() / "com.grainledger.desktop");
  auto resources = backend_.app.resource_dir();
  EXPECT_TRUE(std::filesystem::is_directory(resources)) << resources;
}

}  // namespace
}  // namespace gl
