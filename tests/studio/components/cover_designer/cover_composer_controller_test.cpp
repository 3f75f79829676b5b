// The Cover Designer's edit model: the change rule (equal changes do nothing, gestures become one
// undo step, a checkpoint closes a pending gesture first), selection, element and composition updates
// with renumbering, and the history's limit.

#include "studio/components/cover_designer/cover_composer_controller.h"

#include "studio/components/canvas/layout_history.h"
#include "platform/core/errors.h"
#include "tests/export/cover/cover_composition_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The number is padded with zeros to twelve digits, so 3 ends in 000000000003. The orders helper
// reads the last two digits back, which holds for numbers below 100.
QString idOf(int n) { return QStringLiteral("d0d1d2d3-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

// Front: elements 1, 2, 3 (orders 0, 1, 2); back: 4, 5 (orders 0, 1).
CoverComposition layered() {
  CoverComposition c;
  // Element 4 stands before 3 in the list, so list order and stacking order differ and renumbering
  // can't pass by simply counting along the list.
  c.elements = {textElement(idOf(1), CoverSurface::front, 0), textElement(idOf(2), CoverSurface::front, 1),
                textElement(idOf(4), CoverSurface::back, 0), textElement(idOf(3), CoverSurface::front, 2),
                textElement(idOf(5), CoverSurface::back, 1)};
  return c;
}

// The spy connects to the controller, so the controller must be declared, and therefore built,
// first. Counts start at 0 for each fixture.
struct Fixture {
  CoverComposerController controller{layered(), true, [] { return idOf(99); }};
  QSignalSpy changes{&controller, &CoverComposerController::changed};

  // Returns a copy of the element, which must exist and be a text element: a missing one would be
  // dereferenced, and another kind makes std::get throw.
  CoverTextElement text(int n) const { return std::get<CoverTextElement>(*controller.element(idOf(n))); }
  // Changes only the copy; the controller sees the new x once a test hands it to updateElement.
  CoverTextElement moved(int n, double x) const {
    CoverTextElement e = text(n);
    e.x = x;
    return e;
  }
};

// Lists number and order pairs in list order, not sorted by order, so the expected values also
// show that no element moved within the list.
std::vector<std::pair<int, std::int64_t>> orders(const CoverComposition& c, CoverSurface surface) {
  std::vector<std::pair<int, std::int64_t>> out;
  for (const CoverElement& e : c.elements) {
    const CoverElementBase& base = coverElementBase(e);
    if (base.surface == surface) out.emplace_back(base.id.right(2).toInt(), base.sortOrder);
  }
  return out;
}

TEST(CoverComposerControllerTest, SelectionIgnoresUnknownIdsAndNotifiesOnlyOnChange) {
  Fixture f;
  f.controller.selectElement(idOf(2));
  EXPECT_EQ(f.controller.selectedElementId(), idOf(2));
  EXPECT_EQ(coverElementBase(*f.controller.selectedElement()).id, idOf(2));
  f.controller.selectElement(idOf(2));
  f.controller.selectElement(idOf(42));  // no such element
  EXPECT_EQ(f.controller.selectedElementId(), idOf(2));
  // Only the first selection notified; selecting the same element again and the unknown id stayed
  // silent.
  EXPECT_EQ(f.changes.count(), 1);
  f.controller.selectElement(std::nullopt);
  f.controller.selectElement(std::nullopt);
  EXPECT_FALSE(f.controller.selectedElementId());
  EXPECT_FALSE(f.controller.selectedElement());
  EXPECT_EQ(f.changes.count(), 2);
  EXPECT_FALSE(f.controller.element(std::nullopt));
  EXPECT_TRUE(f.controller.untouchedTemplate()) << "selecting does not change the design";
}

TEST(CoverComposerControllerTest, UnchangedOrUnknownElementsChangeNothing) {
  Fixture f;
  // The stranger also gets a different x, so that only its unknown id can be the reason why
  // nothing changes.
  CoverTextElement stranger = f.text(1);
  stranger.id = idOf(42);
  stranger.x = 0.5;
  f.controller.updateElement(f.text(1));
  // An equal update sent as part of a gesture must not open one, or the next undo would have an
  // empty step to take back.
  f.controller.updateElement(f.text(1), false);
  f.controller.updateElement(stranger);
  f.controller.updateComposition(layered());
  EXPECT_EQ(f.changes.count(), 0);
  EXPECT_FALSE(f.controller.canUndo());
  EXPECT_FALSE(f.controller.gesturePending());
  EXPECT_TRUE(f.controller.untouchedTemplate());
}

TEST(CoverComposerControllerTest, AGestureOfManyStepsIsOneUndoStep) {
  Fixture f;
  const CoverComposition before = f.controller.composition();
  // Passing false makes each update part of one gesture, which stays open until it is committed.
  // The last step sets x to 0.1 + 30 * 0.01 = 0.4.
  for (int step = 1; step <= 30; ++step) f.controller.updateElement(f.moved(2, 0.1 + step * 0.01), false);
  EXPECT_TRUE(f.controller.gesturePending());
  EXPECT_TRUE(f.controller.canUndo()) << "a pending gesture counts as something to undo";
  EXPECT_FALSE(f.controller.untouchedTemplate());
  EXPECT_NEAR(f.text(2).x, 0.4, 1e-12);
  f.controller.commitGesture();
  EXPECT_FALSE(f.controller.gesturePending());
  // Thirty updates and one commit make 31 notifications.
  EXPECT_EQ(f.changes.count(), 31);
  f.controller.commitGesture();  // nothing pending: nothing happens
  EXPECT_EQ(f.changes.count(), 31);

  f.controller.undo();
  // One undo goes back to the state before the first of the thirty updates, not to the one before
  // the last.
  EXPECT_EQ(f.controller.composition(), before);
  EXPECT_FALSE(f.controller.canUndo());
  EXPECT_TRUE(f.controller.canRedo());
  f.controller.redo();
  EXPECT_NEAR(f.text(2).x, 0.4, 1e-12);
}

TEST(CoverComposerControllerTest, ACheckpointDuringAGestureClosesItFirst) {
  Fixture f;
  const CoverComposition start = f.controller.composition();
  f.controller.updateElement(f.moved(2, 0.3), false);
  f.controller.updateElement(f.moved(2, 0.35), false);
  // The state at the end of the drag, which the nudge has to store as a step of its own. Without
  // that, the first undo would take back the nudge and the drag together.
  const CoverComposition dragged = f.controller.composition();
  CoverTextElement nudged = f.text(2);
  nudged.y += 1.0 / 648;  // a key press: one step of its own
  f.controller.updateElement(nudged);
  EXPECT_FALSE(f.controller.gesturePending());

  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), dragged) << "the first undo takes back the nudge";
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), start) << "the second the whole drag";
  EXPECT_FALSE(f.controller.canUndo());
}

TEST(CoverComposerControllerTest, UndoCommitsAPendingGestureBeforeTakingItBack) {
  Fixture f;
  const CoverComposition start = f.controller.composition();
  f.controller.updateElement(f.moved(1, 0.2), true);
  const CoverComposition afterFirst = f.controller.composition();
  f.controller.updateElement(f.moved(1, 0.25), false);
  f.controller.updateElement(f.moved(1, 0.3), false);
  // The open drag from 0.2 to 0.3 is closed as one step and then undone, so x returns to 0.2 and
  // not to 0.25 in between.
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), afterFirst);
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), start);
}

TEST(CoverComposerControllerTest, MovingAnElementToAnotherSurfaceRenumbersBoth) {
  struct Case {
    const char* name;
    int element;
    std::int64_t newOrder;
    std::vector<std::pair<int, std::int64_t>> front, back;
  };
  // In the second case the back holds orders 0, 0 and 1 for elements 1, 4 and 5 once the element
  // has moved. The tie is settled by list order, so they become 0, 1 and 2, while the front closes
  // its gap from 1, 2 to 0, 1.
  const Case cases[] = {
      {"the top of the front to the top of the back", 3, 2, {{1, 0}, {2, 1}}, {{4, 0}, {3, 2}, {5, 1}}},
      {"the bottom of the front, keeping its order 0, goes under the back's own 0", 1, 0,
       {{2, 0}, {3, 1}},
       {{1, 0}, {4, 1}, {5, 2}}},
  };
  // Every element keeps its place in the list (orders are listed in list order); a moved element whose
  // order equals one already there stays below it when it comes earlier in the list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    CoverTextElement e = f.text(c.element);
    e.surface = CoverSurface::back;
    e.sortOrder = c.newOrder;
    f.controller.updateElement(e);
    EXPECT_EQ(orders(f.controller.composition(), CoverSurface::front), c.front);
    EXPECT_EQ(orders(f.controller.composition(), CoverSurface::back), c.back);
    EXPECT_NO_THROW(f.controller.composition().validated());
    // The move and the renumbering of both surfaces reach listeners as a single change.
    EXPECT_EQ(f.changes.count(), 1);
  }
}

TEST(CoverComposerControllerTest, RemovingTheSelectedElementRenumbersItsSurfaceAsOneStep) {
  Fixture f;
  f.controller.removeSelected();  // nothing selected
  EXPECT_FALSE(f.controller.canUndo());
  f.controller.selectElement(idOf(2));
  f.controller.removeSelected();
  EXPECT_FALSE(f.controller.element(idOf(2)));
  EXPECT_EQ(f.controller.selectedElementId(), std::nullopt);
  // Element 3 moves down from order 2 to 1 to fill the gap; the back keeps its numbers.
  EXPECT_EQ(orders(f.controller.composition(), CoverSurface::front), (std::vector<std::pair<int, std::int64_t>>{{1, 0}, {3, 1}}));
  EXPECT_EQ(orders(f.controller.composition(), CoverSurface::back), (std::vector<std::pair<int, std::int64_t>>{{4, 0}, {5, 1}}));
  f.controller.undo();
  // One undo brings back both the element and the old numbering.
  EXPECT_EQ(f.controller.composition(), layered().validated());
}

TEST(CoverComposerControllerTest, InvalidCompositionsChangeNothingAndVanishedSelectionsClear) {
  Fixture f;
  f.controller.selectElement(idOf(3));
  // Puts one known step into the history, so the undo after the failed update can show whether
  // that update left a step behind.
  f.controller.updateElement(f.moved(3, 0.2));
  const CoverComposition current = f.controller.composition();
  const int notified = f.changes.count();

  CoverComposition invalid = current;
  invalid.paperPreset = PrintCoverPaperPreset::custom;  // custom paper needs a caliper
  // The composition is checked before anything is stored, so the exception leaves design,
  // selection, history and listeners as they were.
  EXPECT_THROW(f.controller.updateComposition(invalid), ArgumentError);
  EXPECT_EQ(f.controller.composition(), current);
  EXPECT_EQ(f.controller.selectedElementId(), idOf(3));
  EXPECT_EQ(f.changes.count(), notified);
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), layered().validated()) << "the history holds only the earlier step";
  f.controller.redo();

  // Removing the selected element (and renumbering its surface) through a whole new composition.
  CoverComposition without = current;
  // Index 3 in the list is element 3, the selected one. It was on top of the front, so the orders
  // 0 and 1 that remain have no gap.
  without.elements.erase(without.elements.begin() + 3);
  // Starts with a value that is neither empty nor the selected id, so the check below fails if the
  // listener never runs.
  std::optional<QString> seenSelection = idOf(0);
  QObject::connect(&f.controller, &CoverComposerController::changed,
                   [&] { seenSelection = f.controller.selectedElementId(); });
  f.controller.updateComposition(without);
  EXPECT_FALSE(f.controller.selectedElementId());
  EXPECT_FALSE(seenSelection) << "listeners never see the removed element selected";
  f.controller.undo();
  EXPECT_TRUE(f.controller.element(idOf(3)));
  EXPECT_FALSE(f.controller.selectedElementId()) << "undo brings the element back, not the selection";
}

TEST(CoverComposerControllerTest, ConstructionValidatesAndTheHistoryKeepsFiftySteps) {
  CoverComposition bad;
  bad.bleedPt = -1;
  EXPECT_THROW(CoverComposerController(bad, false, [] { return QString(); }), ArgumentError);

  Fixture f;
  // Before the sixty updates x was the starting value, then 0.001 up to 0.059. The newest fifty of
  // those states begin at 0.010, which is where undoing everything ends.
  for (int step = 1; step <= 60; ++step) f.controller.updateElement(f.moved(1, step * 0.001));
  int undone = 0;
  while (f.controller.canUndo()) {
    f.controller.undo();
    ++undone;
  }
  EXPECT_EQ(undone, 50);
  EXPECT_NEAR(f.text(1).x, 0.010, 1e-12) << "the oldest ten steps were dropped";

  LayoutHistory<int> history;
  history.checkpoint(1);
  history.checkpoint(2);
  EXPECT_EQ(history.undo(3), 2);
  EXPECT_EQ(history.redo(2), 3);
  // This undo leaves a step to redo, so the checkpoint after it has something to drop.
  history.undo(3);
  history.checkpoint(5);
  EXPECT_FALSE(history.canRedo()) << "a new step forgets what could be redone";
  EXPECT_FALSE(LayoutHistory<int>().undo(1));
}

}  // namespace
}  // namespace qv::test
