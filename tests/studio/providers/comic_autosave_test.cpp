// The comic studio's debounced saving on a fake clock: one save after editing pauses, one at a time,
// failures kept, and a conflict pause that only the author's choice ends.

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "studio/providers/comic_autosave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Each save takes 500 ms on the clock; a flagged one then fails.
struct SaveLog {
  FakeClock clock;
  std::vector<int> started;
  std::vector<int> finished;
  bool failNext = false;
};

QCoro::Task<void> slowSave(SaveLog* log, int snapshot) {
  log->started.push_back(snapshot);
  co_await log->clock.delay(500ms);
  if (log->failNext) {
    log->failNext = false;
    throw Error(QStringLiteral("The server could not be reached"));
  }
  log->finished.push_back(snapshot);
}

std::shared_ptr<ComicAutosave<int>> autosaveFor(SaveLog& log) {
  return ComicAutosave<int>::create(log.clock, [&log](int snapshot) { return slowSave(&log, snapshot); });
}

TEST(ComicAutosave, SavesOnce900MsAfterTheLastEdit) {
  SaveLog log;
  auto autosave = autosaveFor(log);
  autosave->schedule(1);
  log.clock.advance(300ms);
  autosave->schedule(2);
  log.clock.advance(300ms);
  autosave->schedule(3);
  log.clock.advance(899ms);
  EXPECT_TRUE(log.started.empty());
  log.clock.advance(1ms);
  EXPECT_EQ(log.started, std::vector<int>{3});
  EXPECT_TRUE(autosave->saving());
  log.clock.advance(500ms);
  EXPECT_EQ(log.finished, std::vector<int>{3});
  EXPECT_FALSE(autosave->pending());
  EXPECT_FALSE(autosave->saving());
}

TEST(ComicAutosave, AnEditDuringASaveStaysPendingAndIsSavedNext) {
  SaveLog log;
  auto autosave = autosaveFor(log);
  autosave->schedule(1);
  log.clock.advance(900ms);
  log.clock.advance(100ms);
  autosave->schedule(2);
  log.clock.advance(400ms);  // the first save ends
  EXPECT_EQ(log.finished, std::vector<int>{1});
  EXPECT_EQ(autosave->pending(), 2);
  log.clock.advance(500ms);  // 900 ms after the second edit
  EXPECT_EQ(log.started, (std::vector<int>{1, 2}));
  log.clock.advance(500ms);
  EXPECT_FALSE(autosave->pending());

  // A flush while a save runs saves nothing and stops the timer: the newer snapshot stays pending
  // for the owner, who schedules it again when the running save returns.
  autosave->schedule(3);
  log.clock.advance(900ms);
  autosave->schedule(4);
  auto flushed = autosave->flush();
  log.clock.advance(2000ms);
  EXPECT_EQ(log.started, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(autosave->pending(), 4);
  EXPECT_FALSE(autosave->waiting());
}

TEST(ComicAutosave, AFailedSaveKeepsItsSnapshotUntilTheNextEdit) {
  SaveLog log;
  auto autosave = autosaveFor(log);
  log.failNext = true;
  autosave->schedule(1);
  log.clock.advance(1400ms);
  EXPECT_EQ(autosave->pending(), 1);
  ASSERT_TRUE(autosave->lastError());
  EXPECT_FALSE(autosave->waiting());  // no retry by itself
  log.clock.advance(5000ms);
  EXPECT_EQ(log.started, std::vector<int>{1});

  autosave->schedule(2);
  EXPECT_FALSE(autosave->lastError());
  log.clock.advance(1400ms);
  EXPECT_EQ(log.finished, std::vector<int>{2});
  EXPECT_FALSE(autosave->pending());
}

TEST(ComicAutosave, AConflictPausesSavingUntilResolvedOrDiscarded) {
  SaveLog log;
  auto autosave = autosaveFor(log);
  autosave->pauseForConflict(5);
  autosave->schedule(6);
  EXPECT_FALSE(autosave->waiting());
  auto flushed = autosave->flush();
  log.clock.advance(5000ms);
  EXPECT_TRUE(log.started.empty());
  EXPECT_EQ(autosave->pending(), 6);

  auto resolved = autosave->resolveConflict(7);
  EXPECT_EQ(log.started, std::vector<int>{7});  // at once, without waiting for the delay
  log.clock.advance(500ms);
  EXPECT_FALSE(autosave->pending());
  EXPECT_FALSE(autosave->paused());

  autosave->pauseForConflict(8);
  autosave->discardConflict();
  EXPECT_FALSE(autosave->pending());
  EXPECT_FALSE(autosave->paused());
  auto nothing = autosave->flush();
  log.clock.advance(5000ms);
  EXPECT_EQ(log.started, std::vector<int>{7});
}

TEST(ComicAutosave, ClosingDuringASaveStillSendsTheLaterEdits) {
  SaveLog log;
  auto autosave = autosaveFor(log);
  autosave->schedule(1);
  log.clock.advance(900ms);
  autosave->schedule(2);  // made while 1 is being saved
  autosave->close();
  std::weak_ptr<ComicAutosave<int>> alive = autosave;
  autosave.reset();  // the studio is gone
  ASSERT_FALSE(alive.expired());
  log.clock.advance(500ms);
  EXPECT_EQ(log.started, (std::vector<int>{1, 2}));
  log.clock.advance(500ms);
  EXPECT_EQ(log.finished, (std::vector<int>{1, 2}));
  EXPECT_TRUE(alive.expired());
}

}  // namespace
}  // namespace qv::test
