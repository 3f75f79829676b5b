/*
 * Drives a notifier that keeps one update stream open and runs a check for each notice arriving on
 * it. build() opens the stream; while it is open a ping goes out every 30 seconds, and a loss
 * replaces the ping timer with a single reconnect timer. The waits grow with each attempt until a
 * notice or a new sign-in resets them. The fake stream records each opening with its handlers, so
 * a test plays the server by calling them, and time passes only through the fake clock.
 */
#include "studio/services/release_update_stream_notifier.h"

#include "platform/async/fake_clock.h"
#include "tests/studio/services/update_fakes.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

using testing::FakeReleaseUpdateStream;

// The wait doubles from one second: attempt 4 gives 16, and attempt 5 would give 32 but is capped
// at 30.
TEST(ReleaseUpdateStreamNotifier, BacksOffUpToThirtySeconds) {
  const std::chrono::seconds expected[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s};
  for (int attempt = 0; attempt < 8; ++attempt) {
    EXPECT_EQ(ReleaseUpdateStreamNotifier::reconnectDelay(attempt), expected[attempt]) << attempt;
  }
}

TEST(ReleaseUpdateStreamNotifier, ChecksOnEveryNoticeAndPingsWhileOpen) {
  FakeReleaseUpdateStream stream;
  FakeClock clock;
  int checks = 0;
  ReleaseUpdateStreamNotifier notifier(stream, clock, [&] { ++checks; });
  notifier.build();
  ASSERT_EQ(stream.opens.size(), 1);

  stream.opens[0]->handlers.onMessage();
  stream.opens[0]->handlers.onMessage();
  EXPECT_EQ(checks, 2);

  clock.advance(30s);
  clock.advance(30s);
  EXPECT_EQ(stream.opens[0]->sent, (QStringList{"ping", "ping"}));
}

TEST(ReleaseUpdateStreamNotifier, ReconnectsWithGrowingWaitsThatANoticeResets) {
  FakeReleaseUpdateStream stream;
  FakeClock clock;
  int checks = 0;
  ReleaseUpdateStreamNotifier notifier(stream, clock, [&] { ++checks; });
  notifier.build();

  const std::chrono::seconds waits[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    auto open = stream.opens.last();
    // Odd rounds end with an error and even ones with a plain close; both must lead to the same
    // wait.
    if (i % 2) {
      open->handlers.onError("lost");
    } else {
      open->handlers.onDone();
    }
    // Waiting: only the reconnect timer runs, and a late report of the old connection changes
    // nothing.
    open->handlers.onDone();
    // One timer proves two things: the pings have stopped, and the second report of the same loss
    // started no further reconnect.
    ASSERT_EQ(clock.pendingTimers(), 1);
    clock.advance(waits[i] - 1ms);
    ASSERT_EQ(stream.opens.size(), i + 1);
    clock.advance(1ms);
    EXPECT_TRUE(open->closed);
    EXPECT_EQ(stream.opens.size(), i + 2);
  }

  // Seven losses have led to eight openings. The notice sets the attempt back to 0, so the ninth
  // follows after 1 second and not 30.
  stream.opens.last()->handlers.onMessage();
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(notifier.attempt(), 0);
  stream.opens.last()->handlers.onError("lost");
  clock.advance(1s);
  EXPECT_EQ(stream.opens.size(), 9);
}

TEST(ReleaseUpdateStreamNotifier, AConnectionRefusedAtOnceStillRetries) {
  FakeReleaseUpdateStream stream;
  stream.failImmediately = true;
  FakeClock clock;
  ReleaseUpdateStreamNotifier notifier(stream, clock, [] {});
  notifier.build();
  // The failure comes while the stream is being opened, so the connection is already closed when
  // build() returns. With no notice in between, the waits still grow from 1 to 2 seconds.
  EXPECT_TRUE(stream.opens[0]->closed);
  clock.advance(1s);
  EXPECT_EQ(stream.opens.size(), 2);
  clock.advance(2s);
  EXPECT_EQ(stream.opens.size(), 3);
}

TEST(ReleaseUpdateStreamNotifier, TriesNothingWhileSignedOutAndOpensAgainAtTheNextSignIn) {
  FakeReleaseUpdateStream stream;
  FakeClock clock;
  bool signedIn = true;
  ReleaseUpdateStreamNotifier notifier(stream, clock, [] {}, [&] { return signedIn; });
  notifier.build();
  ASSERT_EQ(stream.opens.size(), 1);

  // The stream is lost as the author signs out: the wait under way ends with the sign-out.
  stream.opens[0]->handlers.onError("closed");
  signedIn = false;
  // The notifier reads the flag through the function it was given but does not watch it, so each
  // change has to be announced after the flag is set.
  notifier.signInChanged();
  EXPECT_TRUE(stream.opens[0]->closed);
  EXPECT_EQ(clock.pendingTimers(), 0);
  clock.advance(5min);
  EXPECT_EQ(stream.opens.size(), 1);

  // A sign-in opens it, and a renewed token leaves the open stream be.
  signedIn = true;
  notifier.signInChanged();
  ASSERT_EQ(stream.opens.size(), 2);
  notifier.signInChanged();
  EXPECT_EQ(stream.opens.size(), 2);
  EXPECT_FALSE(stream.opens[1]->closed);
  clock.advance(30s);
  EXPECT_EQ(stream.opens[1]->sent, QStringList{"ping"});

  // Lost after the author has gone, no reconnect is waited for; the next sign-in starts the
  // back-off afresh.
  signedIn = false;
  // This sign-out was not announced: the loss itself must ask whether anyone is signed in before
  // it starts a wait.
  stream.opens[1]->handlers.onDone();
  EXPECT_EQ(clock.pendingTimers(), 0);
  clock.advance(5min);
  EXPECT_EQ(stream.opens.size(), 2);
  signedIn = true;
  notifier.signInChanged();
  ASSERT_EQ(stream.opens.size(), 3);
  EXPECT_EQ(notifier.attempt(), 0);
  stream.opens[2]->handlers.onError("lost");
  clock.advance(1s);
  EXPECT_EQ(stream.opens.size(), 4);
}

TEST(ReleaseUpdateStreamNotifier, OpensNothingWhenBuiltWithNobodySignedIn) {
  FakeReleaseUpdateStream stream;
  FakeClock clock;
  bool signedIn = false;
  ReleaseUpdateStreamNotifier notifier(stream, clock, [] {}, [&] { return signedIn; });
  notifier.build();
  clock.advance(5min);
  EXPECT_TRUE(stream.opens.isEmpty());
  signedIn = true;
  notifier.signInChanged();
  EXPECT_EQ(stream.opens.size(), 1);
}

TEST(ReleaseUpdateStreamNotifier, DisposalStopsEverything) {
  FakeReleaseUpdateStream stream;
  FakeClock clock;
  int checks = 0;
  std::shared_ptr<FakeReleaseUpdateStream::Open> open;
  {
    ReleaseUpdateStreamNotifier notifier(stream, clock, [&] { ++checks; });
    notifier.build();
    open = stream.opens[0];
    // Leaves a reconnect waiting when the scope ends. The destructor has to cancel it, or the
    // timer would later call into a destroyed notifier.
    open->handlers.onError("lost");
  }
  EXPECT_TRUE(open->closed);
  EXPECT_EQ(clock.pendingTimers(), 0);
}

}  // namespace
}  // namespace qv
