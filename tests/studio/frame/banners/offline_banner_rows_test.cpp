/*
 * Checks the decisions behind the offline strip without any widget. One function turns connection,
 * queue snapshot and the "back online" flag into a row; two others compare the previous snapshot
 * with the new one to decide when to reload the project and when to ask about a conflict. The
 * tracker supplies the timed "back online" flag and runs here on a fake clock.
 */
#include "studio/frame/banners/offline_banner_rows.h"

#include "platform/async/fake_clock.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

using K = OfflineBannerRow::Kind;

// The cases fix the precedence: offline, syncing, failed, refused, back online, then nothing.
// Several set more than one condition at once so that a changed order fails.
TEST(OfflineBannerRows, FirstMatchingRowWinsWithCountsInSingularOrPlural) {
  struct Case {
    const char* name;
    bool online;
    // Filled by position: queued count, syncing, failed, pending conflict, refused count. {1,
    // true, false, false, 2} is one queued change being synced with two already refused.
    QueueSnapshot queue;
    bool backOnline;
    K kind;
    const char* text;
  };
  const Case cases[] = {
      {"offline, nothing queued", false, {}, false, K::offline,
       "No internet connection \u2014 your changes will be saved when you reconnect."},
      {"offline, one queued", false, {1}, false, K::offline, "No internet connection \u2014 1 change queued."},
      {"offline, three queued", false, {3}, false, K::offline, "No internet connection \u2014 3 changes queued."},
      {"offline wins over everything", false, {2, true, true, true}, true, K::offline,
       "No internet connection \u2014 2 changes queued."},
      {"syncing one", true, {1, true}, false, K::syncing, "Syncing 1 change..."},
      {"syncing two", true, {2, true, true}, true, K::syncing, "Syncing 2 changes..."},
      {"failed, even while back online shows", true, {2, false, true}, true, K::failed,
       "Sync failed \u2014 will retry when reconnected."},
      {"back online", true, {}, true, K::backOnline, "Back online."},
      {"online and idle", true, {}, false, K::none, ""},
      {"a pending conflict alone shows nothing", true, {1, false, false, true}, false, K::none, ""},
      {"one refused change, even while back online shows", true, {0, false, false, false, 1}, true, K::refused,
       "1 change made offline could not be saved."},
      {"two refused changes", true, {0, false, false, false, 2}, false, K::refused,
       "2 changes made offline could not be saved."},
      {"a failed sync wins over refused changes", true, {1, false, true, false, 2}, false, K::failed,
       "Sync failed \u2014 will retry when reconnected."},
      {"syncing wins over refused changes", true, {1, true, false, false, 2}, false, K::syncing, "Syncing 1 change..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto row = offlineBannerRow(c.online, c.queue, c.backOnline);
    EXPECT_EQ(row.kind, c.kind);
    EXPECT_EQ(row.text, QString::fromUtf8(c.text));
    // Retry belongs to the failed row alone and Show to the refused row alone.
    EXPECT_EQ(row.hasRetry, c.kind == K::failed);
    EXPECT_EQ(row.hasShow, c.kind == K::refused);
  }
  // Opaque ARGB values, one for each of offline, syncing, failed and back online, in that order.
  EXPECT_EQ(offlineBannerRow(false, {}, false).background, 0xFF7A4E1Eu);
  EXPECT_EQ(offlineBannerRow(true, {1, true}, false).background, 0xFF1A4A6Eu);
  EXPECT_EQ(offlineBannerRow(true, {0, false, true}, false).background, 0xFF7A1E1Eu);
  EXPECT_EQ(offlineBannerRow(true, {}, true).background, 0xFF1E4D2Bu);
}

// With the server on this computer the internet has nothing to do with it: the server cannot be reached.
TEST(OfflineBannerRows, AServerOnThisComputerCannotBeReachedRatherThanTheInternetBeingGone) {
  struct Case {
    const char* name;
    QueueSnapshot queue;
    bool online;
    const char* text;
  };
  const Case cases[] = {
      {"nothing queued", {}, false,
       "The server cannot be reached \u2014 your changes will be saved when it answers again."},
      {"one queued", {1}, false, "The server cannot be reached \u2014 1 change queued."},
      {"three queued", {3}, false, "The server cannot be reached \u2014 3 changes queued."},
      {"online rows read the same", {2, true}, true, "Syncing 2 changes..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument says that the server runs on this computer. It changes the offline wording
    // only; the syncing row and the offline background stay the same.
    EXPECT_EQ(offlineBannerRow(c.online, c.queue, false, true).text, QString::fromUtf8(c.text));
  }
  EXPECT_EQ(offlineBannerRow(false, {}, false, true).background, 0xFF7A4E1Eu);

  struct Address {
    const char* url;
    bool here;
  };
  const Address addresses[] = {{"http://127.0.0.1:8080/", true},      {"http://localhost:8080/", true},
                               {"http://LOCALHOST/", true},           {"http://[::1]:8080/", true},
                               {"http://127.0.0.2:9000/", true},      {"https://quorvanta.com/", false},
                               {"https://192.168.1.20:8443/", false}, {"https://localhost.example.test/", false}};
  for (const auto& a : addresses) {
    SCOPED_TRACE(a.url);
    EXPECT_EQ(isServerOnThisComputer(QUrl(QString::fromLatin1(a.url))), a.here);
  }
}

// Both functions react to a change between two snapshots, not to a state. A null previous snapshot
// means there was none before.
TEST(OfflineBannerRows, ReloadOnlyAfterAReplayThatEndedWellAndAskOncePerConflict) {
  const QueueSnapshot syncing{2, true};
  const QueueSnapshot done{};
  // Success needs a previous snapshot that was syncing and a new one with nothing queued, failed
  // or in conflict. The five refusals below each break one of these conditions.
  EXPECT_TRUE(replayJustSucceeded(&syncing, done));
  EXPECT_FALSE(replayJustSucceeded(nullptr, done));
  EXPECT_FALSE(replayJustSucceeded(&done, done));
  EXPECT_FALSE(replayJustSucceeded(&syncing, QueueSnapshot{0, false, true}));
  EXPECT_FALSE(replayJustSucceeded(&syncing, QueueSnapshot{1}));
  EXPECT_FALSE(replayJustSucceeded(&syncing, QueueSnapshot{0, false, false, true}));

  const QueueSnapshot conflict{1, false, false, true};
  EXPECT_TRUE(conflictJustAppeared(nullptr, conflict));
  EXPECT_TRUE(conflictJustAppeared(&syncing, conflict));
  // The same conflict reported again must not count as new, or the strip would ask twice.
  EXPECT_FALSE(conflictJustAppeared(&conflict, conflict));
  EXPECT_FALSE(conflictJustAppeared(nullptr, done));
}

// The arguments of connectionChanged are the earlier and the new state: (false, true) is a return,
// (true, false) a drop, and (true, true) shows nothing.
TEST(BackOnlineTracker, ShowsForFourSecondsAndRestartsOnEachReturn) {
  FakeClock clock;
  int changes = 0;
  BackOnlineTracker tracker(clock, [&] { ++changes; });
  tracker.connectionChanged(true, true);
  EXPECT_FALSE(tracker.showBackOnline());

  tracker.connectionChanged(false, true);
  EXPECT_TRUE(tracker.showBackOnline());
  // Pins the edge: still shown at 3999 ms, gone at 4000 ms.
  clock.advance(3999ms);
  EXPECT_TRUE(tracker.showBackOnline());
  clock.advance(1ms);
  EXPECT_FALSE(tracker.showBackOnline());

  // Dropping within the 4 s ends it at once; a later return starts a fresh 4 s.
  tracker.connectionChanged(false, true);
  clock.advance(2s);
  tracker.connectionChanged(true, false);
  EXPECT_FALSE(tracker.showBackOnline());
  clock.advance(1s);
  tracker.connectionChanged(false, true);
  // The first return was 2 + 1 + 3 = 6 s ago, so its timer, had it survived the drop, would have
  // ended the display by now. Only the second return's 4 s may count.
  clock.advance(3s);
  EXPECT_TRUE(tracker.showBackOnline());
  clock.advance(1s);
  EXPECT_FALSE(tracker.showBackOnline());
  // Neither the expired timers nor the one cut short by the drop may stay scheduled.
  EXPECT_EQ(clock.pendingTimers(), 0);
  // The flag flips six times in this run, on and off for each of three returns; the callback must
  // have run at least five times.
  EXPECT_GE(changes, 5);
}

}  // namespace
}  // namespace qv
