// The poisonable shared object: poisoned only by an exception escaping while it is held.
#include "core/shared.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/expect.h"

namespace gl {
namespace {

struct Counter {
  int value = 0;
};

// Something done while holding the lock; returns its own result, may throw.
Result<int> bump_then_fail(Shared<Counter>& shared) {
  auto guard = shared.lock();
  if (!guard) return guard.failure();
  ++(*guard)->value;
  return fail("Could not save the preset");
}

void bump_then_throw(Shared<Counter>& shared) {
  auto guard = shared.lock();
  if (!guard) return;
  ++(*guard)->value;
  throw std::runtime_error("fault inside");
}

void bump_and_catch_inside(Shared<Counter>& shared) {
  auto guard = shared.lock();
  if (!guard) return;
  try {
    throw std::runtime_error("handled right here");
  } catch (const std::exception&) {
  }
  ++(*guard)->value;
}

// A guard taken and released inside a destructor that runs while another exception unwinds:
// that exception did not escape while this lock was held.
struct LocksWhileUnwinding {
  Shared<Counter>& shared;
  ~LocksWhileUnwinding() {
    auto guard = shared.lock();
    if (guard) ++(*guard)->value;
  }
};

void lock_during_unrelated_unwinding(Shared<Counter>& shared) {
  try {
    LocksWhileUnwinding locker{shared};
    throw std::runtime_error("unrelated");
  } catch (const std::exception&) {
  }
}

struct PoisonCase {
  const char* name;
  std::function<void(Shared<Counter>&)> action;
  bool poisoned;
};

TEST(Shared, OnlyAnEscapingExceptionPoisons) {
  const PoisonCase cases[] = {
      {"plain error return", [](Shared<Counter>& s) { (void)bump_then_fail(s); }, false},
      {"exception caught inside", bump_and_catch_inside, false},
      {"lock taken while another exception unwinds", lock_during_unrelated_unwinding, false},
      {"exception escapes",
       [](Shared<Counter>& s) {
         try {
           bump_then_throw(s);
         } catch (const std::exception&) {
         }
       },
       true},
  };
  for (const auto& c : cases) {
    Shared<Counter> shared;
    c.action(shared);
    EXPECT_EQ(shared.poisoned(), c.poisoned) << c.name;
    auto again = shared.lock();
    if (c.poisoned) {
      EXPECT_ERROR_TEXT(again, "poisoned lock: another task failed inside");
      EXPECT_FALSE(shared.try_lock_quietly().has_value()) << c.name;
    } else {
      ASSERT_TRUE(again.ok()) << c.name;
      EXPECT_EQ((*again)->value, 1) << c.name;
    }
  }
}

TEST(Shared, PlainErrorPassesItsTextUnchanged) {
  Shared<Counter> shared;
  EXPECT_ERROR_TEXT(bump_then_fail(shared), "Could not save the preset");
  EXPECT_ERROR_TEXT(bump_then_fail(shared), "Could not save the preset");
  EXPECT_FALSE(shared.poisoned());
}

TEST(Shared, PoisonedStaysPoisonedAndReleasesTheMutex) {
  Shared<Counter> shared;
  try {
    bump_then_throw(shared);
  } catch (const std::exception&) {
  }
  // Each refusal must let go of the mutex, or the second attempt (and the other thread)
  // would hang here.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(shared.lock().ok());
  std::thread other([&] { EXPECT_FALSE(shared.try_lock_quietly().has_value()); });
  other.join();
}

TEST(Shared, GuardsSerialiseWriters) {
  Shared<Counter> shared;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        auto guard = shared.try_lock_quietly();
        ASSERT_TRUE(guard.has_value());
        ++(*guard)->value;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ((*shared.lock())->value, 80000);
}

TEST(Shared, MovedGuardKeepsTheLockUntilItsLastOwnerEnds) {
  Shared<Counter> shared(Counter{41});
  {
    auto guard = shared.lock();
    ASSERT_TRUE(guard.ok());
    auto moved = std::move(guard.value());
    ++moved->value;
  }
  EXPECT_EQ((*shared.lock())->value, 42);
}

}  // namespace
}  // namespace gl
