/*
 * Exercises timers, delays and coroutine waiting on a clock moved by hand and on one driven by the
 * Qt event loop. With FakeClock a test schedules work, calls advance() and looks at what ran; with
 * QtClock it has to pump the event loop through the test helpers until the work is done. Timer
 * handles are kept in variables throughout, because dropping a handle cancels its timer.
 */
#include "platform/async/clock.h"
#include "platform/async/fake_clock.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace std::chrono_literals;

namespace qv {
namespace {

TEST(FakeClock, FiresDueTimersInOrderWithNowAtTheirDueTime) {
  FakeClock clock;
  const auto start = clock.now();
  QStringList fired;
  std::vector<std::int64_t> at;
  // The latest timer is registered first, so the expected order can come from due times alone. The
  // two timers at 100 ms then show that equal due times fire in the order of registration.
  auto late = clock.singleShot(300ms, [&] { fired << "late"; at.push_back(clock.now().micros()); });
  auto early = clock.singleShot(100ms, [&] { fired << "early"; at.push_back(clock.now().micros()); });
  auto tie = clock.singleShot(100ms, [&] { fired << "tie"; at.push_back(clock.now().micros()); });

  clock.advance(99ms);
  EXPECT_TRUE(fired.isEmpty());
  // The total is now exactly 100 ms, which shows that a timer fires on reaching its due time, not
  // after passing it.
  clock.advance(1ms);
  EXPECT_EQ(fired, QStringList({"early", "tie"}));
  clock.advance(1s);
  EXPECT_EQ(fired, QStringList({"early", "tie", "late"}));
  EXPECT_EQ(at, (std::vector<std::int64_t>{start.micros() + 100'000, start.micros() + 100'000,
                                           start.micros() + 300'000}));
  EXPECT_EQ(clock.now().micros(), start.micros() + 1'100'000);
  EXPECT_FALSE(late->isActive());
}

TEST(FakeClock, RepeatingTimerFiresEachIntervalUntilCancelled) {
  FakeClock clock;
  int ticks = 0;
  auto timer = clock.repeating(30s, [&] { ++ticks; });
  // Ticks fall at 30, 60 and 90 s. Without the reset below, the next 60 s would bring two more, at
  // 120 and 150 s.
  clock.advance(95s);
  EXPECT_EQ(ticks, 3);
  timer.reset();
  clock.advance(60s);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(FakeClock, TimerScheduledFromACallbackFiresWithinTheSameAdvance) {
  FakeClock clock;
  std::unique_ptr<TimerHandle> second;
  int fired = 0;
  auto first = clock.singleShot(100ms, [&] {
    ++fired;
    // The clock reads 100 ms here, so this timer is due at 200, inside the advance to 250. Had the
    // clock jumped to the end first, it would be due at 350 and not fire. The handle is stored
    // outside the callback to outlive it.
    second = clock.singleShot(100ms, [&] { ++fired; });
  });
  clock.advance(250ms);
  EXPECT_EQ(fired, 2);
}

TEST(FakeClock, CancelledAndDestroyedTimersNeverFire) {
  FakeClock clock;
  int fired = 0;
  auto cancelled = clock.singleShot(10ms, [&] { ++fired; });
  cancelled->cancel();
  clock.singleShot(10ms, [&] { ++fired; });  // handle dropped at once
  clock.advance(1s);
  EXPECT_EQ(fired, 0);
}

QCoro::Task<int> sleepThenAnswer(Clock& clock) {
  co_await clock.delay(300ms);
  co_await clock.delay(600ms);
  co_return 42;
}

TEST(FakeClock, DelayResumesACoroutineOnlyWhenTimeAdvances) {
  FakeClock clock;
  auto task = sleepThenAnswer(clock);
  // The two delays add up to 900 ms, the second one starting at 300 in the middle of this advance,
  // so 899 must leave the task waiting.
  clock.advance(899ms);
  EXPECT_FALSE(task.isReady());
  clock.advance(1ms);
  EXPECT_TRUE(task.isReady());
  EXPECT_EQ(test::await(std::move(task)), 42);
}

QCoro::Task<void> sleep20(Clock& clock) { co_await clock.delay(20ms); }

TEST(QtClock, DelayWaitsOnTheEventLoop) {
  QtClock clock;
  const auto before = clock.now();
  test::await(sleep20(clock));
  // Allows 1 ms less than the 20 asked for, so a timer that wakes slightly early still passes.
  EXPECT_GE(clock.now().micros() - before.micros(), 19'000);
}

// A client may drop (or replace) a timer's handle from inside that timer's own callback.
TEST(QtClock, AHandleMayBeDroppedOrReplacedInsideItsOwnCallback) {
  QtClock clock;
  int once = 0;
  std::unique_ptr<TimerHandle> single;
  single = clock.singleShot(1ms, [&] {
    ++once;
    single.reset();
  });
  int ticks = 0;
  std::unique_ptr<TimerHandle> repeating;
  repeating = clock.repeating(1ms, [&] {
    if (++ticks == 2) repeating.reset();
  });
  int replaced = 0;
  std::unique_ptr<TimerHandle> chain;
  chain = clock.singleShot(1ms, [&] {
    ++replaced;
    // The assignment destroys the handle whose callback is still running, and the new timer must
    // survive that and fire.
    chain = clock.singleShot(1ms, [&] { ++replaced; });
  });
  ASSERT_TRUE(test::pumpUntil([&] { return once == 1 && ticks == 2 && replaced == 2; }));
  // Timers fire in the order they fall due: once a later one has fired, any extra tick above would show.
  bool later = false;
  auto sentinel = clock.singleShot(5ms, [&] { later = true; });
  ASSERT_TRUE(test::pumpUntil([&] { return later; }));
  EXPECT_EQ(once, 1);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(replaced, 2);
  EXPECT_FALSE(single);
  EXPECT_FALSE(repeating);
  EXPECT_FALSE(chain->isActive());
}

TEST(FakeClock, MonotonicMillisMovesWithAdvance) {
  FakeClock clock;
  const auto start = clock.monotonicMillis();
  std::int64_t atTimer = 0;
  auto timer = clock.singleShot(400ms, [&] { atTimer = clock.monotonicMillis(); });
  clock.advance(1500ms);
  EXPECT_EQ(atTimer - start, 400);
  EXPECT_EQ(clock.monotonicMillis() - start, 1500);
}

QCoro::Task<int> throwsAfterADelay(Clock& clock) {
  co_await clock.delay(1ms);
  throw std::runtime_error("boom");
}

TEST(AwaitTask, RethrowsTheTasksExceptionAndTimesOut) {
  QtClock clock;
  EXPECT_THROW(test::await(throwsAfterADelay(clock)), std::runtime_error);
  FakeClock still;
  try {
    // Nobody advances this clock, so the task cannot finish and the 20 ms limit, which runs in
    // real time, has to end the wait. The timeout is a runtime_error like the failure above, so
    // its text is compared too.
    test::await(sleepThenAnswer(still), 20ms);
    FAIL() << "expected a timeout";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task did not finish within 20 ms");
  }
}

}  // namespace
}  // namespace qv
