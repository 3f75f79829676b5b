#include "studio/components/canvas/undo_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// A tiny editor over a string: each change records the text before it.
struct Editor {
  std::string text;
  UndoStack<std::string> history{3};
  void change(std::string next, std::uint64_t gesture = 0) {
    history.record(text, gesture);
    text = std::move(next);
  }
  bool undo() {
    auto back = history.undo(text);
    if (back) text = *back;
    return back.has_value();
  }
  bool redo() {
    auto forward = history.redo(text);
    if (forward) text = *forward;
    return forward.has_value();
  }
};

TEST(UndoStack, UndoesAndRedoesStepsWithinItsLimit) {
  Editor e;
  EXPECT_FALSE(e.undo());
  for (const char* t : {"a", "ab", "abc", "abcd"}) e.change(t);
  EXPECT_EQ(e.history.undoDepth(), 3u);  // the oldest step fell off
  EXPECT_TRUE(e.undo());
  EXPECT_TRUE(e.undo());
  EXPECT_EQ(e.text, "ab");
  EXPECT_TRUE(e.redo());
  EXPECT_EQ(e.text, "abc");
  e.change("abcX");  // a new change drops what could be redone
  EXPECT_FALSE(e.history.canRedo());
  EXPECT_TRUE(e.undo());
  EXPECT_TRUE(e.undo());
  EXPECT_TRUE(e.undo());
  EXPECT_EQ(e.text, "a");
  EXPECT_FALSE(e.undo());
}

TEST(UndoStack, AGestureIsOneStep) {
  Editor e;
  e.change("x");
  for (const char* t : {"x1", "x12", "x123"}) e.change(t, 42);  // one drag
  e.change("x1234", 43);                                        // the next drag
  EXPECT_EQ(e.history.undoDepth(), 3u);
  e.undo();
  EXPECT_EQ(e.text, "x123");
  e.undo();
  EXPECT_EQ(e.text, "x");
  // The same id after an undo, or after the gesture was ended, starts a new step.
  e.change("y", 42);
  e.change("yy", 42);
  e.history.endGesture();
  e.change("yyy", 42);
  e.undo();
  EXPECT_EQ(e.text, "yy");
  e.undo();
  EXPECT_EQ(e.text, "x");
}

TEST(UndoStack, TracksTheSavedState) {
  struct Case {
    const char* name;
    std::function<void(Editor&)> after;  // what happens after saving at "b"
    bool clean;
  };
  const Case cases[] = {
      {"nothing", [](Editor&) {}, true},
      {"a change", [](Editor& e) { e.change("c"); }, false},
      {"a change undone", [](Editor& e) { e.change("c"); e.undo(); }, true},
      {"undone past the save", [](Editor& e) { e.undo(); }, false},
      {"undone and redone", [](Editor& e) { e.undo(); e.redo(); }, true},
      {"undone then changed elsewhere", [](Editor& e) { e.undo(); e.change("z"); }, false},
      {"undone, changed, back", [](Editor& e) { e.undo(); e.change("z"); e.undo(); e.redo(); }, false},
      {"the gesture saved halfway goes on", [](Editor& e) { e.change("c", 5); }, false},
      {"the saved step fell off the limit", [](Editor& e) { for (auto t : {"1", "2", "3", "4"}) e.change(t); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    e.change("a");
    e.change("b", 5);
    e.history.markClean();
    c.after(e);
    EXPECT_EQ(e.history.isClean(), c.clean);
  }
  Editor fresh;
  EXPECT_TRUE(fresh.history.isClean());
  fresh.change("a");
  EXPECT_FALSE(fresh.history.isClean());
  fresh.history.clear();
  EXPECT_FALSE(fresh.history.isClean());
}

}  // namespace
}  // namespace qv
