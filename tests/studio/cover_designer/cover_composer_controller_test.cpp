// The Cover Designer's edit model: the change rule (equal changes do nothing, gestures become one
// undo step, a checkpoint closes a pending gesture first), selection, element and composition updates
// with renumbering, and the history's limit.

#include "studio/cover_designer/cover_composer_controller.h"

#include "client/protocol/definitions/illustration_asset.h"
#include "platform/core/errors.h"
#include "studio/components/canvas/layout_history.h"
#include "tests/export/cover/cover_composition_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The number is written in decimal and padded with zeros to twelve digits, so idOf(42) ends in
// 000000000042 and stays a well-formed id. The helpers orders() and stack() read back just the
// last two digits, so numbers used with them must stay below 100.
QString idOf(int n) { return QStringLiteral("d0d1d2d3-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

// Front: elements 1, 2, 3 (orders 0, 1, 2); back: 4, 5 (orders 0, 1).
CoverComposition layered() {
  CoverComposition c;
  // Element 4 stands between 2 and 3 on purpose: the list order 1, 2, 4, 3, 5 differs from the
  // grouping by surface. Tests can then tell a layer's place in the list from its sort order, and
  // one of them removes element 3 by its index 3.
  c.elements = {textElement(idOf(1), CoverSurface::front, 0), textElement(idOf(2), CoverSurface::front, 1),
                textElement(idOf(4), CoverSurface::back, 0), textElement(idOf(3), CoverSurface::front, 2),
                textElement(idOf(5), CoverSurface::back, 1)};
  return c;
}

struct Fixture {
  // The second argument starts the controller as an untouched starter. The id source answers 99
  // each time, so a test can add one layer per fixture; a second would get the same id, and tests
  // that add more bring a counter instead.
  CoverComposerController controller{layered(), true, [] { return idOf(99); }};
  // Declared after the controller because members are built in this order and the spy connects to
  // a living object. It counts from here on, so a fresh fixture starts at 0.
  QSignalSpy changes{&controller, &CoverComposerController::changed};

  // Returns a copy, so editing it changes nothing until it is handed to updateElement(). The
  // element must exist, since the optional is dereferenced unchecked, and it must be a text, since
  // std::get throws for an image.
  CoverTextElement text(int n) const { return std::get<CoverTextElement>(*controller.element(idOf(n))); }
  CoverTextElement moved(int n, double x) const {
    CoverTextElement e = text(n);
    e.x = x;
    return e;
  }
};

// Pairs each layer's number with its sort order in the order of the stored list, not sorted by
// order. An expected value therefore fixes both the list position and the numbering; stack() below
// gives the order from bottom to top instead.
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
  EXPECT_EQ(f.changes.count(), 1);
  // Clearing a selection signals once and clearing it again does not, which brings the count from
  // 1 to 2.
  f.controller.selectElement(std::nullopt);
  f.controller.selectElement(std::nullopt);
  EXPECT_FALSE(f.controller.selectedElementId());
  EXPECT_FALSE(f.controller.selectedElement());
  EXPECT_EQ(f.changes.count(), 2);
  EXPECT_FALSE(f.controller.element(std::nullopt));
  EXPECT_TRUE(f.controller.isUntouchedStarter()) << "selecting does not change the design";
}

TEST(CoverComposerControllerTest, UnchangedOrUnknownElementsChangeNothing) {
  Fixture f;
  // The stranger also differs in x, so it cannot be turned away for being equal to a stored
  // element; its unknown id is the reason nothing happens.
  CoverTextElement stranger = f.text(1);
  stranger.id = idOf(42);
  stranger.x = 0.5;
  f.controller.updateElement(f.text(1));
  // Passing false marks a step of a gesture. Even that must not open a gesture when the element is
  // equal, or canUndo() would report a step that changes nothing.
  f.controller.updateElement(f.text(1), false);
  f.controller.updateElement(stranger);
  f.controller.updateComposition(layered());
  EXPECT_EQ(f.changes.count(), 0);
  EXPECT_FALSE(f.controller.canUndo());
  EXPECT_FALSE(f.controller.gesturePending());
  EXPECT_TRUE(f.controller.isUntouchedStarter());
}

TEST(CoverComposerControllerTest, AGestureOfManyStepsIsOneUndoStep) {
  Fixture f;
  const CoverComposition before = f.controller.composition();
  // Thirty steps move x from 0.11 to 0.1 + 30 * 0.01 = 0.4. Passing false each time keeps them in
  // one open gesture rather than recording thirty steps.
  for (int step = 1; step <= 30; ++step) f.controller.updateElement(f.moved(2, 0.1 + step * 0.01), false);
  EXPECT_TRUE(f.controller.gesturePending());
  EXPECT_TRUE(f.controller.canUndo()) << "a pending gesture counts as something to undo";
  EXPECT_FALSE(f.controller.isUntouchedStarter());
  EXPECT_NEAR(f.text(2).x, 0.4, 1e-12);
  f.controller.commitGesture();
  EXPECT_FALSE(f.controller.gesturePending());
  // Thirty updates signal once each and the commit signals once more, although the commit leaves
  // the composition as it is.
  EXPECT_EQ(f.changes.count(), 31);
  f.controller.commitGesture();  // nothing pending: nothing happens
  EXPECT_EQ(f.changes.count(), 31);

  // A single undo goes back past all thirty positions, and nothing is left to undo after it.
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), before);
  EXPECT_FALSE(f.controller.canUndo());
  EXPECT_TRUE(f.controller.canRedo());
  f.controller.redo();
  EXPECT_NEAR(f.text(2).x, 0.4, 1e-12);
}

TEST(CoverComposerControllerTest, ACheckpointDuringAGestureClosesItFirst) {
  Fixture f;
  const CoverComposition start = f.controller.composition();
  // Two steps of a drag, still open when the nudge arrives. The position 0.3 must not turn up in
  // the history later; only the end of the drag at 0.35 may.
  f.controller.updateElement(f.moved(2, 0.3), false);
  f.controller.updateElement(f.moved(2, 0.35), false);
  const CoverComposition dragged = f.controller.composition();
  CoverTextElement nudged = f.text(2);
  nudged.y += 1.0 / 648;  // a key press: one step of its own
  // Without a second argument the update is a checkpoint. It first records the open drag as a step
  // from start to dragged, then the nudge as a step of its own, which gives the two undos below.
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
  // This move to 0.2 is a finished step, so the history already holds something before the gesture
  // begins.
  f.controller.updateElement(f.moved(1, 0.2), true);
  const CoverComposition afterFirst = f.controller.composition();
  f.controller.updateElement(f.moved(1, 0.25), false);
  f.controller.updateElement(f.moved(1, 0.3), false);
  // The open gesture is recorded first and then taken back, so x returns from 0.3 to 0.2 and not
  // to 0.25. Without that commit the undo would go straight to the start and lose the first move
  // too.
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), afterFirst);
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), start);
}

TEST(CoverComposerControllerTest, MovingAnElementToAnotherSurfaceRenumbersBoth) {
  struct Case {
    const char* name;
    int element;
    // The order the element carries when it arrives on the back, before both surfaces are numbered
    // again from 0.
    std::int64_t newOrder;
    std::vector<std::pair<int, std::int64_t>> front, back;
  };
  // In the first case the back holds orders 0, 2 and 1 in list order, which are already free of
  // gaps. In the second, element 1 arrives with order 0 beside element 4's 0; being earlier in the
  // list it keeps 0, while 4 goes to 1 and 5 to 2. On the front, 2 and 3 close the gap and become
  // 0 and 1.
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
    // The change of surface goes through the ordinary updateElement(), so the controller has to
    // notice it by itself and number the surface left behind as well as the new one.
    e.surface = CoverSurface::back;
    e.sortOrder = c.newOrder;
    f.controller.updateElement(e);
    EXPECT_EQ(orders(f.controller.composition(), CoverSurface::front), c.front);
    EXPECT_EQ(orders(f.controller.composition(), CoverSurface::back), c.back);
    EXPECT_NO_THROW(f.controller.composition().validated());
    // The move and both renumberings arrive as one signal, so listeners are not told of a
    // half-numbered state.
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
  // Element 3 had order 2 and drops to 1 to close the gap; the back is numbered as before. One
  // undo below restores both the element and the old numbers.
  EXPECT_EQ(orders(f.controller.composition(), CoverSurface::front), (std::vector<std::pair<int, std::int64_t>>{{1, 0}, {3, 1}}));
  EXPECT_EQ(orders(f.controller.composition(), CoverSurface::back), (std::vector<std::pair<int, std::int64_t>>{{4, 0}, {5, 1}}));
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), layered().validated());
}

TEST(CoverComposerControllerTest, InvalidCompositionsChangeNothingAndVanishedSelectionsClear) {
  Fixture f;
  f.controller.selectElement(idOf(3));
  f.controller.updateElement(f.moved(3, 0.2));
  const CoverComposition current = f.controller.composition();
  // Taken after the selection and the move, both of which signal. The rejected composition must
  // leave the count exactly here.
  const int notified = f.changes.count();

  CoverComposition invalid = current;
  invalid.paperPreset = PrintCoverPaperPreset::custom;  // custom paper needs a caliper
  // The exception has to come before anything is stored: composition, selection, signal count and
  // history are each checked for a trace of it.
  EXPECT_THROW(f.controller.updateComposition(invalid), ArgumentError);
  EXPECT_EQ(f.controller.composition(), current);
  EXPECT_EQ(f.controller.selectedElementId(), idOf(3));
  EXPECT_EQ(f.changes.count(), notified);
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), layered().validated()) << "the history holds only the earlier step";
  // Brings the move back, so the composition equals current again and differs from the one built
  // next only by the missing layer.
  f.controller.redo();

  // Removing the selected element (and renumbering its surface) through a whole new composition.
  CoverComposition without = current;
  // Index 3 is element 3 in the list 1, 2, 4, 3, 5. It was the top of the front, so orders 0 and 1
  // remain without a gap.
  without.elements.erase(without.elements.begin() + 3);
  // Starts with an id rather than empty, so the check below fails if the signal does not come at
  // all.
  std::optional<QString> seenSelection = idOf(0);
  // The listener reads the selection while the signal is being sent, which catches a controller
  // that stores the composition first and clears the selection later. It stays connected, so the
  // undo further down writes to seenSelection too.
  QObject::connect(&f.controller, &CoverComposerController::changed,
                   [&] { seenSelection = f.controller.selectedElementId(); });
  f.controller.updateComposition(without);
  EXPECT_FALSE(f.controller.selectedElementId());
  EXPECT_FALSE(seenSelection) << "listeners never see the removed element selected";
  f.controller.undo();
  EXPECT_TRUE(f.controller.element(idOf(3)));
  EXPECT_FALSE(f.controller.selectedElementId()) << "undo brings the element back, not the selection";
}

// Lists a surface's layers from bottom to top as elementsFor() gives them, whatever their places
// in the stored list.
std::vector<int> stack(const CoverComposerController& c, CoverSurface surface) {
  std::vector<int> out;
  for (const CoverElement& e : c.elementsFor(surface)) out.push_back(coverElementBase(e).id.right(2).toInt());
  return out;
}

TEST(CoverComposerControllerTest, AddedLayersGoOnTopSelectedWithTheirSurfaceDefaults) {
  Fixture f;
  f.controller.addText(CoverSurface::front);
  const CoverTextElement front = f.text(99);
  EXPECT_EQ(front.sortOrder, 3) << "three layers were there";
  EXPECT_EQ(f.controller.selectedElementId(), idOf(99));
  EXPECT_EQ(front.text, "Text");
  EXPECT_EQ(front.fontSizePt, 24);
  EXPECT_EQ(front.fontKey, "liberationSerif");
  EXPECT_EQ(front.color, "#000000");
  // The extra parentheses keep the macro from splitting the braces at their commas. The type of
  // the array is deduced, so each value has to be a double; a plain 0 for the rotation would not
  // compile.
  EXPECT_EQ((std::array{front.x, front.y, front.width, front.height, front.rotationDegrees}),
            (std::array{0.1, 0.1, 0.8, 0.2, 0.0}));
  EXPECT_EQ(coverElementBase(f.controller.composition().elements.back()).id, idOf(99)) << "appended";
  EXPECT_FALSE(f.controller.isUntouchedStarter());

  // The lambda holds this counter by reference, so it has to be declared before the controller and
  // outlive it. Ids run 60 for the text and 61 for the image.
  int next = 60;
  CoverComposerController spine{blankComposition(), false, [&] { return idOf(next++); }};
  spine.addText(CoverSurface::spine);
  const auto onSpine = std::get<CoverTextElement>(*spine.element(idOf(60)));
  EXPECT_EQ((std::array{onSpine.x, onSpine.y, onSpine.width, onSpine.height, onSpine.rotationDegrees}),
            (std::array{0.05, 0.1, 0.9, 0.8, 90.0}));
  // The first layer on an empty surface gets order 0, just as the fourth on the front got 3: the
  // new order is the number of layers already there.
  EXPECT_EQ(onSpine.sortOrder, 0);

  IllustrationAsset asset;
  asset.altText = QStringLiteral("A lighthouse at dusk");
  spine.addImage(CoverSurface::back, asset);
  const auto art = std::get<CoverImageElement>(*spine.element(idOf(61)));
  EXPECT_EQ(art.assetId, asset.id.toString());
  // The asset's alternative text is copied into the element's override when the image is placed.
  EXPECT_EQ(art.altTextOverride, asset.altText);
  EXPECT_EQ(art.crop, (PrintCoverCrop{0, 0, 1, 1}));
  EXPECT_EQ(art.fit, CoverImageFit::cover);
  EXPECT_EQ((std::array{art.x, art.y, art.width, art.height}), (std::array{0.1, 0.1, 0.8, 0.8}));
  EXPECT_EQ(spine.selectedElementId(), idOf(61));

  const CoverComposition before = spine.composition();
  // A try block rather than EXPECT_THROW, because the field and the message of the error are
  // checked as well. ADD_FAILURE covers the case where nothing is thrown.
  try {
    spine.addImage(CoverSurface::spine, asset);
    ADD_FAILURE() << "artwork went on the spine";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.field(), "surface");
    EXPECT_EQ(error.detail(), "Spine image elements are not supported.");
  }
  EXPECT_EQ(spine.composition(), before);
  EXPECT_EQ(spine.selectedElementId(), idOf(61));
}

TEST(CoverComposerControllerTest, ACopyStandsDirectlyAboveItsSourceShiftedWithinTheSurface) {
  struct Case {
    const char* name;
    double x, y, width, height;
    bool copied;
    double copyX, copyY;
  };
  // The copy moves by 0.02 both ways but no further than 1 minus its size. At the right edge 0.95
  // + 0.02 = 0.97 is held at 1 - 0.1 = 0.9, and at the bottom 0.92 is held at 0.8. A width of 1.2
  // leaves no such position, so no copy is made.
  const Case cases[] = {
      {"room to move", 0.1, 0.3, 0.2, 0.2, true, 0.12, 0.32},
      {"held at the right edge", 0.95, 0.5, 0.1, 0.2, true, 0.9, 0.52},
      {"held at the bottom", 0.1, 0.9, 0.2, 0.2, true, 0.12, 0.8},
      {"wider than the surface", 0.0, 0.1, 1.2, 0.2, false, 0, 0},
      {"taller than the surface", 0.1, 0.0, 0.2, 1.5, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    CoverTextElement source = f.text(2);
    source.x = c.x;
    source.y = c.y;
    source.width = c.width;
    source.height = c.height;
    source.locked = true;
    // Storing the source is a step of its own, so after a refused copy exactly one undo must be
    // left.
    f.controller.updateElement(source);
    f.controller.selectElement(idOf(2));
    const CoverComposition before = f.controller.composition();
    f.controller.duplicateSelected();
    if (!c.copied) {
      EXPECT_EQ(f.controller.composition(), before);
      EXPECT_EQ(f.controller.selectedElementId(), idOf(2));
      f.controller.undo();
      EXPECT_FALSE(f.controller.canUndo()) << "no step was added";
      continue;
    }
    // The copy takes order 2, directly above its source at 1, and element 3 moves from 2 to 3.
    EXPECT_EQ(stack(f.controller, CoverSurface::front), (std::vector{1, 2, 99, 3})) << "the one above moved up";
    const CoverTextElement copy = f.text(99);
    EXPECT_NEAR(copy.x, c.copyX, 1e-12);
    EXPECT_NEAR(copy.y, c.copyY, 1e-12);
    EXPECT_TRUE(copy.locked) << "the copy keeps the lock";
    EXPECT_EQ(copy.text, source.text);
    EXPECT_EQ(f.text(3).sortOrder, 3);
    EXPECT_EQ(f.controller.selectedElementId(), idOf(99));
    EXPECT_EQ(orders(f.controller.composition(), CoverSurface::front),
              (std::vector<std::pair<int, std::int64_t>>{{1, 0}, {2, 1}, {99, 2}, {3, 3}}))
        << "the surface's layers stand at the end of the list";
    f.controller.undo();
    EXPECT_EQ(f.controller.composition(), before);
  }
  Fixture none;
  none.controller.duplicateSelected();
  EXPECT_EQ(none.changes.count(), 0);
}

TEST(CoverComposerControllerTest, MovingALayerReordersItsSurfaceOrChangesNothingAtTheEnds) {
  struct Case {
    const char* name;
    int element, delta;
    std::vector<int> front;  // bottom first; empty when nothing may change
  };
  // A positive delta goes towards the top. A target beyond the end is held there, so +5 takes the
  // bottom layer to the top; when the held target is the present place, nothing is recorded.
  const Case cases[] = {
      {"the bottom forward", 1, +1, {2, 1, 3}},
      {"the middle backward", 2, -1, {2, 1, 3}},
      {"far past the top", 1, +5, {2, 3, 1}},
      {"the top forward", 3, +1, {}},
      {"the bottom backward", 1, -1, {}},
      {"no distance", 2, 0, {}},
      {"no such layer", 42, +1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.controller.moveElement(idOf(c.element), c.delta);
    if (c.front.empty()) {
      EXPECT_EQ(f.changes.count(), 0);
      EXPECT_FALSE(f.controller.canUndo());
      EXPECT_FALSE(f.controller.selectedElementId());
      continue;
    }
    EXPECT_EQ(stack(f.controller, CoverSurface::front), c.front);
    // Moving also selects the layer, and both changes together send one signal.
    EXPECT_EQ(f.controller.selectedElementId(), idOf(c.element));
    EXPECT_EQ(f.changes.count(), 1);
    const std::vector<CoverElement>& stored = f.controller.composition().elements;
    // The surface's three layers are written back at the end of the list from bottom to top, each
    // with its index as order. The offset size - 3 holds because layered() has three front layers.
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(coverElementBase(stored[stored.size() - 3 + i]).id, idOf(c.front[i])) << "front layers last";
      EXPECT_EQ(coverElementBase(stored[stored.size() - 3 + i]).sortOrder, std::int64_t(i));
    }
    EXPECT_EQ(stack(f.controller, CoverSurface::back), (std::vector{4, 5}));
    EXPECT_NO_THROW(f.controller.composition().validated());
  }
}

TEST(CoverComposerControllerTest, LockingTwiceRestoresTheLayerInTwoSteps) {
  Fixture f;
  f.controller.toggleLock(idOf(42));
  EXPECT_EQ(f.changes.count(), 0);
  // Like moving, locking selects the layer, so the selection below needs no call of its own.
  f.controller.toggleLock(idOf(4));
  EXPECT_TRUE(f.text(4).locked);
  EXPECT_EQ(f.controller.selectedElementId(), idOf(4));
  f.controller.toggleLock(idOf(4));
  // The composition equals the start again, yet the history holds two steps: the first undo gives
  // the locked layer back and the second the unlocked one.
  EXPECT_EQ(f.controller.composition(), layered().validated());
  f.controller.undo();
  EXPECT_TRUE(f.text(4).locked);
  f.controller.undo();
  EXPECT_FALSE(f.text(4).locked);
  EXPECT_FALSE(f.controller.canUndo());
}

TEST(CoverComposerControllerTest, ATemplateIsAlwaysOneStepAndAnInvalidOneChangesNothing) {
  Fixture f;
  f.controller.selectElement(idOf(1));
  f.controller.updateElement(f.moved(1, 0.3), false);  // a drag still pending
  const CoverComposition dragged = f.controller.composition();
  // The template equals what is already there, which updateComposition() would ignore. Here the
  // open drag is first recorded as a step and the template is recorded as another, so two undos
  // lead back to the start.
  f.controller.applyTemplate(dragged);
  EXPECT_FALSE(f.controller.selectedElementId()) << "even an equal template clears the selection";
  EXPECT_FALSE(f.controller.gesturePending());
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), dragged) << "the equal template was a step of its own";
  f.controller.undo();
  EXPECT_EQ(f.controller.composition(), layered().validated()) << "and the drag another";

  CoverComposerController starter{layered(), true, [] { return idOf(99); }};
  starter.selectElement(idOf(2));
  CoverComposition invalid = blankComposition();
  invalid.bleedPt = -1;
  // The template is validated before the selection, the history or the starter flag is touched,
  // which the next four checks confirm.
  EXPECT_THROW(starter.applyTemplate(invalid), ArgumentError);
  EXPECT_EQ(starter.composition(), layered().validated());
  EXPECT_EQ(starter.selectedElementId(), idOf(2));
  EXPECT_FALSE(starter.canUndo());
  EXPECT_TRUE(starter.isUntouchedStarter());
  starter.applyTemplate(blankComposition());
  EXPECT_FALSE(starter.isUntouchedStarter());
  EXPECT_EQ(starter.composition(), blankComposition().validated());
}

TEST(CoverComposerControllerTest, RedoDoesNotCommitAPendingGestureAndBothClearTheStarterFlag) {
  CoverComposerController c{layered(), true, [] { return idOf(99); }};
  c.applyTemplate(blankComposition());
  c.undo();
  EXPECT_EQ(c.composition(), layered().validated());
  // The flag depends on whether anything was changed, not on whether the composition equals the
  // starter again.
  EXPECT_FALSE(c.isUntouchedStarter()) << "the starter came back through undo, not untouched";
  CoverComposerController again{layered(), true, [] { return idOf(99); }};
  again.selectElement(idOf(1));
  again.removeSelected();
  again.undo();
  EXPECT_FALSE(again.isUntouchedStarter());
  again.redo();
  EXPECT_FALSE(again.element(idOf(1)));
  // Puts element 1 back and leaves its removal ready to be redone, which the last redo needs.
  again.undo();
  again.updateElement(std::get<CoverTextElement>(*again.element(idOf(2))).copyWith({.x = 0.4}), false);
  // The open gesture on element 2 was not a checkpoint, so the redo step survived it. Redo brings
  // back the state without element 1 and leaves the gesture pending, where undo would have
  // committed it.
  again.redo();
  EXPECT_TRUE(again.gesturePending()) << "redo leaves the gesture open";
  EXPECT_FALSE(again.element(idOf(1)));
}

TEST(CoverComposerControllerTest, ConstructionValidatesAndTheHistoryKeepsFiftySteps) {
  CoverComposition bad;
  bad.bleedPt = -1;
  // The id source is not needed here: the constructor checks the composition and throws before a
  // controller exists.
  EXPECT_THROW(CoverComposerController(bad, false, [] { return QString(); }), ArgumentError);

  Fixture f;
  // Sixty recorded steps set x to 0.001 up to 0.060. Fifty undos lead back to the state after step
  // 10, where x is 10 * 0.001 = 0.010.
  for (int step = 1; step <= 60; ++step) f.controller.updateElement(f.moved(1, step * 0.001));
  int undone = 0;
  while (f.controller.canUndo()) {
    f.controller.undo();
    ++undone;
  }
  EXPECT_EQ(undone, 50);
  EXPECT_NEAR(f.text(1).x, 0.010, 1e-12) << "the oldest ten steps were dropped";

  LayoutHistory<int> history;
  // A checkpoint stores the state before a change. The present state is not kept in the history,
  // which is why undo() and redo() take it as argument: undo(3) returns 2 and keeps 3 for redo.
  history.checkpoint(1);
  history.checkpoint(2);
  EXPECT_EQ(history.undo(3), 2);
  EXPECT_EQ(history.redo(2), 3);
  history.undo(3);
  history.checkpoint(5);
  EXPECT_FALSE(history.canRedo()) << "a new step forgets what could be redone";
  // With nothing stored, undo returns an empty optional instead of a value.
  EXPECT_FALSE(LayoutHistory<int>().undo(1));
}

}  // namespace
}  // namespace qv::test
