// The fixed-layout editors' undo history: its fifty-step limit, which applies to checkpoints only,
// and the copies it makes of everything it keeps and hands back.

#include "studio/components/canvas/layout_history.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qv::test::layout_history_test {
namespace {

TEST(LayoutHistory, CheckpointsKeepTheNewestFiftySteps) {
  struct Case {
    const char* name;
    int checkpoints;  // the values 1..n, the editor then holding n + 1
    int undos;
    int redos;
    std::size_t undoDepth;
    std::size_t redoDepth;
    int oldestReachable;  // what undoing everything left ends at
  };
  const Case cases[] = {
      {"fifty fit", 50, 0, 0, 50, 0, 1},
      {"the fifty-first drops the first", 51, 0, 0, 50, 0, 2},
      {"each further one drops one more", 53, 0, 0, 50, 0, 4},
      {"undo and redo move steps between the stacks", 51, 3, 1, 48, 2, 2},
      {"redo back to the top of a full stack", 51, 5, 5, 50, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutHistory<int> history;
    for (int v = 1; v <= c.checkpoints; ++v) history.checkpoint(v);
    int current = c.checkpoints + 1;
    for (int i = 0; i < c.undos; ++i) current = *history.undo(current);
    for (int i = 0; i < c.redos; ++i) current = *history.redo(current);
    EXPECT_EQ(history.undoDepth(), c.undoDepth);
    EXPECT_EQ(history.redoDepth(), c.redoDepth);
    while (history.canUndo()) current = *history.undo(current);
    EXPECT_EQ(current, c.oldestReachable);
  }
}

TEST(LayoutHistory, UndoThenRedoGivesBackTheValueHeldBefore) {
  LayoutHistory<int> history;
  history.checkpoint(1);
  history.checkpoint(2);
  EXPECT_EQ(history.undo(3), 2);
  EXPECT_EQ(history.undo(2), 1);
  EXPECT_EQ(history.redo(1), 2);
  EXPECT_EQ(history.redo(2), 3);
  EXPECT_FALSE(history.canRedo());
}

TEST(LayoutHistory, UndoOnAnEmptyHistoryChangesNothing) {
  LayoutHistory<int> history;
  EXPECT_FALSE(history.undo(1));
  EXPECT_FALSE(history.redo(1));
  EXPECT_FALSE(history.canUndo());
  EXPECT_FALSE(history.canRedo());

  // With something to redo, a failed undo leaves it there.
  history.checkpoint(1);
  ASSERT_EQ(history.undo(2), 1);
  ASSERT_TRUE(history.canRedo());
  EXPECT_FALSE(history.undo(1));
  EXPECT_TRUE(history.canRedo());
  EXPECT_EQ(history.redo(1), 2);

  // checkpoint, undo, checkpoint: nothing left to redo.
  history.checkpoint(5);
  EXPECT_FALSE(history.canRedo());
  history.clear();
  EXPECT_FALSE(history.canUndo());
}

TEST(LayoutHistory, EveryValueInOrOutIsAnIndependentCopy) {
  using Pages = std::shared_ptr<std::vector<int>>;
  int copies = 0;
  LayoutHistory<Pages> history([&copies](const Pages& pages) {
    ++copies;
    return std::make_shared<std::vector<int>>(*pages);
  });
  Pages held = std::make_shared<std::vector<int>>(std::vector<int>{1, 2});
  history.checkpoint(held);
  EXPECT_EQ(copies, 1);
  held->push_back(3);  // the editor changes its value in place after the checkpoint

  const std::optional<Pages> undone = history.undo(held);
  ASSERT_TRUE(undone);
  EXPECT_EQ(copies, 3) << "the value kept for redo and the value handed back are both copies";
  EXPECT_EQ(**undone, (std::vector<int>{1, 2}));
  EXPECT_NE(undone->get(), held.get());

  (*undone)->push_back(9);  // changing what undo gave leaves the redo step alone
  const std::optional<Pages> redone = history.redo(*undone);
  ASSERT_TRUE(redone);
  EXPECT_EQ(**redone, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(redone->get(), held.get()) << "not the entry that was stored";
  (*redone)->push_back(4);
  const std::optional<Pages> again = history.undo(*redone);
  EXPECT_EQ(**again, (std::vector<int>{1, 2, 9})) << "the stored step is untouched by the owner's edits";

  // Nothing to undo or redo: nothing is copied.
  LayoutHistory<Pages> empty([&copies](const Pages& pages) {
    ++copies;
    return pages;
  });
  const int before = copies;
  EXPECT_FALSE(empty.undo(held));
  EXPECT_FALSE(empty.redo(held));
  EXPECT_EQ(copies, before);
}

}  // namespace
}  // namespace qv::test::layout_history_test
