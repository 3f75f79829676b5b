/*
 * Checks how loads with the retry option are tried again after a server failure, and when they
 * give up. A test writes the outcomes into g_script, listens so that the load starts, and advances
 * the FakeClock that the container gets through clockProvider. g_tries both counts the tries and
 * picks the next outcome, so the script and the counter have to be set up together. Data is the
 * try's own number counted from 0, which shows the try that succeeded.
 */
#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "platform/state/notifier.h"
#include "platform/state/provider.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace qv::state {
namespace {

// What the loads below do on each try: throw a server failure, throw a programming error, or give
// the try's number.
enum class Outcome { ServerFailure, LogicFailure, Data };
// Entry i decides try i; tries past the end give data, so a script need only list the failures.
std::vector<Outcome> g_script;
int g_tries = 0;

// It never waits, so a try is over as soon as it starts and the timers on the clock come from the
// retry waits alone.
QCoro::Task<int> scriptedLoad() {
  const int attempt = g_tries++;
  const Outcome outcome = attempt < static_cast<int>(g_script.size()) ? g_script[attempt] : Outcome::Data;
  if (outcome == Outcome::ServerFailure) throw Error(QStringLiteral("The server is busy"));
  if (outcome == Outcome::LogicFailure) throw std::logic_error("bad state");
  co_return attempt;
}

const FutureProvider<int> retryingProvider([](Ref&) { return scriptedLoad(); }, {.name = QStringLiteral("retrying"), .retry = true});
// The same load without the retry option, for comparison.
const FutureProvider<int> plainProvider([](Ref&) { return scriptedLoad(); });

class ScriptedNotifier : public AsyncNotifier<int> {
 public:
  QCoro::Task<int> build(SharedRef) override { return scriptedLoad(); }
};
const AsyncNotifierProvider<ScriptedNotifier> retryingNotifierProvider([] { return std::make_unique<ScriptedNotifier>(); },
                                                                       {.name = QStringLiteral("retrying"), .retry = true});

class LoadRetry : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script.clear();
    g_tries = 0;
  }
  // Declared before the container that is given its address, so it is destroyed after it.
  FakeClock clock;
  Container container{{clockProvider.overrideWithValue(&clock)}};
};

TEST_F(LoadRetry, FailedLoadsAreTriedAgainWithDoublingWaitsWhileTheValueStaysLoading) {
  g_script = {Outcome::ServerFailure, Outcome::ServerFailure, Outcome::ServerFailure};
  std::vector<bool> loadingSeen;
  auto sub = container.listen(retryingProvider, [&](auto*, const AsyncValue<int>& v) { loadingSeen.push_back(v.isLoading()); });
  EXPECT_TRUE(container.read(retryingProvider).isLoading());
  EXPECT_EQ(g_tries, 1);
  // The waits are 200, 400 and 800 ms; each try starts exactly when its wait ends.
  for (auto [wait, triesAfter] : std::vector<std::pair<std::chrono::milliseconds, int>>{{200ms, 2}, {400ms, 3}}) {
    // Stopping 1 ms short shows that the try does not come early; the next millisecond must start
    // it.
    clock.advance(wait - 1ms);
    EXPECT_EQ(g_tries, triesAfter - 1);
    clock.advance(1ms);
    EXPECT_EQ(g_tries, triesAfter);
    EXPECT_TRUE(container.read(retryingProvider).isLoading());
  }
  clock.advance(799ms);
  EXPECT_TRUE(container.read(retryingProvider).isLoading());
  clock.advance(1ms);
  const auto& value = container.read(retryingProvider);
  ASSERT_TRUE(value.hasValue());
  // Tries 0, 1 and 2 failed, so the data is that of try 3.
  EXPECT_EQ(*value.value, 3);
  EXPECT_EQ(std::count(loadingSeen.begin(), loadingSeen.end(), false), 1) << "only the data settles the value";
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(LoadRetry, TheErrorShowsOnlyAfterTheTenthRetry) {
  // The first try and ten retries all fail. With one failure fewer the last retry would succeed
  // and no error would be seen.
  g_script.assign(11, Outcome::ServerFailure);
  auto sub = container.listen(retryingProvider, [](auto*, const auto&) {});
  // 200 + 400 + 800 + 1600 + 3200 + 6400 × 5
  clock.advance(38'199ms);
  // The ten waits add up to 6200 + 32000 = 38200 ms. One millisecond before that, the first try
  // and nine retries have run.
  EXPECT_EQ(g_tries, 10);
  EXPECT_TRUE(container.read(retryingProvider).isLoading());
  clock.advance(1ms);
  EXPECT_EQ(g_tries, 11);
  EXPECT_TRUE(container.read(retryingProvider).hasError());
  clock.advance(60s);
  EXPECT_EQ(g_tries, 11) << "no try after the last";
}

TEST_F(LoadRetry, ProgrammingErrorsAndProvidersWithoutTheOptionFailAtOnce) {
  // This provider does have the retry option; it is the kind of error that rules a retry out.
  g_script = {Outcome::LogicFailure};
  auto sub = container.listen(retryingProvider, [](auto*, const auto&) {});
  EXPECT_TRUE(container.read(retryingProvider).hasError());
  EXPECT_EQ(clock.pendingTimers(), 0);

  // The second half starts over by hand, because SetUp runs once per test and g_tries has already
  // moved on.
  g_script = {Outcome::ServerFailure, Outcome::ServerFailure};
  g_tries = 0;
  auto plain = container.listen(plainProvider, [](auto*, const auto&) {});
  EXPECT_TRUE(container.read(plainProvider).hasError());
  EXPECT_EQ(g_tries, 1);
}

TEST_F(LoadRetry, AnInvalidationDuringAWaitStartsTheCountAfresh) {
  // Tries 0 and 1 fail before the invalidation, try 2 at the rebuild and try 3 after its first
  // wait; try 4 then gives data.
  g_script = {Outcome::ServerFailure, Outcome::ServerFailure, Outcome::ServerFailure, Outcome::ServerFailure};
  auto sub = container.listen(retryingProvider, [](auto*, const auto&) {});
  clock.advance(200ms + 300ms);  // first retry at 200 ms, the second due at 600 ms
  EXPECT_EQ(g_tries, 2);
  container.invalidate(retryingProvider);
  container.read(retryingProvider);
  EXPECT_EQ(g_tries, 3) << "the rebuild loads at once";
  EXPECT_EQ(clock.pendingTimers(), 1) << "the old wait ended with its computation";
  clock.advance(199ms);
  EXPECT_EQ(g_tries, 3);
  clock.advance(1ms);
  EXPECT_EQ(g_tries, 4) << "the fresh count waits 200 ms again";
  // The second wait of the fresh count, doubled from 200 ms.
  clock.advance(400ms);
  ASSERT_TRUE(container.read(retryingProvider).hasValue());
  EXPECT_EQ(*container.read(retryingProvider).value, 4);
}

TEST_F(LoadRetry, AsyncNotifiersRetryTheirBuild) {
  g_script = {Outcome::ServerFailure};
  auto sub = container.listen(retryingNotifierProvider, [](auto*, const auto&) {});
  EXPECT_TRUE(container.read(retryingNotifierProvider).isLoading());
  clock.advance(200ms);
  ASSERT_TRUE(container.read(retryingNotifierProvider).hasValue());
  EXPECT_EQ(*container.read(retryingNotifierProvider).value, 1);
}

// Stands outside the fixture because the container has to be destroyed while the clock is still
// there to be checked, so it resets the globals itself.
TEST(LoadRetryLifetime, AContainerGoingAwayEndsAWaitingLoad) {
  g_script = {Outcome::ServerFailure};
  g_tries = 0;
  FakeClock clock;
  {
    Container container({clockProvider.overrideWithValue(&clock)});
    auto sub = container.listen(retryingProvider, [](auto*, const auto&) {});
    EXPECT_EQ(clock.pendingTimers(), 1);
  }
  EXPECT_EQ(clock.pendingTimers(), 0);
  // Well past the 200 ms wait: a timer left behind would have raised g_tries to 2.
  clock.advance(1s);
  EXPECT_EQ(g_tries, 1);
}

}  // namespace
}  // namespace qv::state
