// The canvas's own data without painting: default layout, placing of new nodes, drags, the debounced
// save on the fake clock, restoring stored positions, fit, zoom buttons and the scene panel's place.

#include "studio/planning/plotting/plot_canvas_state.h"

#include "platform/async/fake_clock.h"
#include "tests/studio/planning/plotting/plot_canvas_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

namespace qv::plotting {
namespace {

using test::CountingPreferences;
using test::idOf;
using test::makeChapter;
using test::makeScene;

// The members' order matters: state holds the preferences and the clock and can still write while
// it is destroyed, so it is declared after both and goes first.
struct CanvasStateTest : ::testing::Test {
  FakeClock clock;
  CountingPreferences prefs;
  const QString plotId = Uuid::mint().toString();
  QString key() const { return QStringLiteral("canvas_pos_") + plotId; }
  std::unique_ptr<CanvasViewState> state = std::make_unique<CanvasViewState>(&prefs, clock);

  // Reports a missing position as a failure naming the id, then returns (-1, -1) so that the
  // calling comparison can go on instead of reading an empty optional.
  QPointF at(const QString& id) const {
    const auto p = state->position(id);
    EXPECT_TRUE(p.has_value()) << id.toStdString();
    return p.value_or(QPointF(-1, -1));
  }
};

// Chapters stand 440 apart starting at x 80. A scene stands 12 right of its chapter's x, the first
// at y 304 and each next one 172 lower, so a2 lands at 304 + 172 = 476 although it is stored
// before a1.
TEST_F(CanvasStateTest, DefaultLayoutPutsChaptersInColumnsAndScenesUnderThemBySortOrder) {
  // Scenes are stored out of order: the layout takes them by sortOrder.
  const PlotScene a1 = makeScene(1, 1), a2 = makeScene(2, 2), b1 = makeScene(3, 1);
  const PlotChapter a = makeChapter(1, {a2, a1});
  const PlotChapter b = makeChapter(2, {b1});
  const PlotChapter empty = makeChapter(3, {});
  state->start(plotId, {a, b, empty});

  EXPECT_EQ(at(idOf(a)), QPointF(80, 80));
  EXPECT_EQ(at(idOf(b)), QPointF(520, 80));
  EXPECT_EQ(at(idOf(empty)), QPointF(960, 80));
  EXPECT_EQ(at(idOf(a1)), QPointF(92, 304));
  EXPECT_EQ(at(idOf(a2)), QPointF(92, 476));
  EXPECT_EQ(at(idOf(b1)), QPointF(532, 304));
  EXPECT_EQ(state->placedIds().size(), 6);
  EXPECT_EQ(state->transform(), CanvasTransform{}) << "the canvas opens at zoom 1 and never fits by itself";
  EXPECT_EQ(prefs.writes, 0) << "laying out writes nothing";
}

// The node index follows drags and reloads: a scene dropped on another chapter's card is found above
// it, the place it left is empty, and a scene gone in a reload is no longer found.
TEST_F(CanvasStateTest, NodeIndexFindsTheTopmostNodeAfterAMoveAndAReload) {
  const PlotScene a1 = makeScene(1);
  const PlotChapter a = makeChapter(1, {a1});
  const PlotChapter b = makeChapter(2, {});
  state->start(plotId, {a, b});
  // The index answers with a key into nodeRefs(), or a negative number when nothing lies at the
  // point. A ref with a scene stands for a scene node; otherwise its chapter is the node.
  const auto topmost = [&](QPointF p) -> QString {
    const int key = state->nodeIndex().topmostAt(p);
    if (key < 0) return {};
    const CanvasNodeRef& node = state->nodeRefs()[std::size_t(key)];
    return node.scene ? idOf(*node.scene) : idOf(*node.chapter);
  };
  EXPECT_EQ(topmost({100, 320}), idOf(a1));
  EXPECT_EQ(topmost({600, 150}), idOf(b));
  // The offset is target minus default corner, so the scene's corner goes from (92, 304) to (540,
  // 100). The point (600, 150) is then inside both the scene and chapter b, whose corner is (520,
  // 80).
  state->_moveNode(idOf(a1), QPointF(540 - 92, 100 - 304));
  EXPECT_EQ(topmost({600, 150}), idOf(a1)) << "scenes lie above chapters";
  EXPECT_EQ(topmost({100, 320}), QString()) << "the place the scene left";
  // The copy keeps the id of a, so the update sees the same chapter with its scene gone, not a new
  // chapter.
  PlotChapter withoutScenes = a;
  withoutScenes.scenes = std::vector<PlotScene>{};
  state->update({withoutScenes, b});
  EXPECT_EQ(topmost({600, 150}), idOf(b));
}

// Covers the placing rules for nodes that appear after the start: a new chapter goes 440 right of
// the largest x of any entry, a new scene 172 below its chapter's lowest scene.
TEST_F(CanvasStateTest, NewNodesGoRightOfEverythingAndUnderTheLowestSibling) {
  const PlotScene s1 = makeScene(1), s2 = makeScene(2);
  PlotChapter first = makeChapter(1, {s1, s2});
  state->start(plotId, {first});
  // The first scene dragged far down, the chapter's own node far right.
  state->_moveNode(idOf(s1), QPointF(0, 900 - 304));
  // Moving a chapter does not carry its scenes along: s1 stays at x 92 while the chapter goes to x
  // 1000. The two are therefore dragged separately, which lets the checks below tell the chapter's
  // x from a sibling's x.
  state->_moveNode(idOf(first), QPointF(1000 - 80, 0));

  const PlotScene newcomerScene = makeScene(1);
  const PlotChapter newcomer = makeChapter(2, {newcomerScene});
  state->update({first, newcomer});
  // The rightmost entry is the dragged first chapter at x 1000, and 1000 + 440 = 1440. The y is
  // the default 80, whatever the neighbours' heights.
  EXPECT_EQ(at(idOf(newcomer)), QPointF(1440, 80)) << "right of the rightmost entry";
  EXPECT_EQ(at(idOf(newcomerScene)), QPointF(1452, 304)) << "first scene of a new chapter";

  const PlotScene added = makeScene(3);
  first.scenes->push_back(added);
  state->update({first, newcomer});
  // The x comes from the chapter (1000 + 12), not from the sibling at 92. The y comes from s1,
  // dragged to 900, and not from s2 at its default 476, even though s2 is later in the sort order.
  EXPECT_EQ(at(idOf(added)), QPointF(1000 + 12, 900 + 172)) << "under the lowest placed sibling, at the chapter's x + 12";

  // Entries of deleted nodes stay while the canvas lives and still count for placing.
  state->update({newcomer});
  EXPECT_TRUE(state->position(idOf(first)).has_value());
  const PlotChapter third = makeChapter(3);
  state->update({newcomer, third});
  // Scenes count as entries as well: the largest x is that of the newcomer's scene at 1452, not
  // the newcomer chapter's 1440, so the third chapter goes to 1892.
  EXPECT_EQ(at(idOf(third)), QPointF(1452 + 440, 80));
}

// With no entry there is no rightmost x to add 440 to, so the update has to fall back to the same
// corner that the default layout uses.
TEST_F(CanvasStateTest, TheFirstChapterOfAnEmptyCanvasGoesToTheCorner) {
  state->start(plotId, {});
  const PlotScene s = makeScene(1);
  const PlotChapter c = makeChapter(1, {s});
  state->update({c});
  EXPECT_EQ(at(idOf(c)), QPointF(80, 80));
  EXPECT_EQ(at(idOf(s)), QPointF(92, 304));
}

TEST_F(CanvasStateTest, ADragFollowsThePointerAtAnyZoom) {
  const PlotChapter c = makeChapter(1);
  state->start(plotId, {c});
  state->setTransform(CanvasTransform{0.5, QPointF(30, 40)});
  // The offset is in screen units and is divided by the zoom: (10, -5) at 0.5 is (20, -10) on the
  // board, which takes (80, 80) to (100, 70). The translation plays no part in it.
  state->_moveNode(idOf(c), QPointF(10, -5));
  EXPECT_EQ(at(idOf(c)), QPointF(100, 70));
  // A node that has no position yet starts from the corner.
  state->_moveNode(QStringLiteral("unplaced"), QPointF(10, 10));
  EXPECT_EQ(at(QStringLiteral("unplaced")), QPointF(20, 20));
}

// The moves happen at 0, 100 and 200 ms and the loop ends at 300 ms, so 100 ms of the last delay
// have already passed. A further 299 ms makes 399 without a write, and the next millisecond
// completes the 400. A delay counted from the first move would have written earlier.
TEST_F(CanvasStateTest, DragsAreSavedOnce400msAfterTheLastMove) {
  const PlotChapter c = makeChapter(1);
  state->start(plotId, {c});
  for (int i = 0; i < 3; ++i) {
    state->_moveNode(idOf(c), QPointF(10, 0));
    clock.advance(100ms);
  }
  EXPECT_EQ(prefs.writes, 0);
  clock.advance(299ms);
  EXPECT_EQ(prefs.writes, 0);
  clock.advance(1ms);
  EXPECT_EQ(prefs.writes, 1);
  // Three moves of 10 at zoom 1 add up to x 110. Whole numbers are stored with a decimal, as
  // 110.0.
  EXPECT_EQ(prefs.getString(key()), QStringLiteral("{\"%1\":[110.0,80.0]}").arg(idOf(c)));
  // A long wait shows that the save is a single shot and does not repeat while nothing moves.
  clock.advance(5s);
  EXPECT_EQ(prefs.writes, 1);
  EXPECT_FALSE(state->hasPendingSave());
}

// Only the scene is moved, yet the saved text also holds the chapter at its default place: a save
// writes the whole set of positions, not just the changed ones. The scene ends at 92 + 0.5 and 304
// - 0.25.
TEST_F(CanvasStateTest, TheStoredTextHoldsEveryNodeWithFractionsAsTheyAre) {
  const PlotScene s = makeScene(1);
  const PlotChapter c = makeChapter(1, {s});
  state->start(plotId, {c});
  state->_moveNode(idOf(s), QPointF(0.5, -0.25));
  clock.advance(400ms);
  EXPECT_EQ(prefs.getString(key()),
            QStringLiteral("{\"%1\":[80.0,80.0],\"%2\":[92.5,303.75]}").arg(idOf(c), idOf(s)));
}

TEST_F(CanvasStateTest, ClosingOrEmptyingWithinTheDelayStillWritesTheLastDrag) {
  const PlotChapter c = makeChapter(1);
  state->start(plotId, {c});
  state->_moveNode(idOf(c), QPointF(5, 5));
  clock.advance(100ms);
  // Destroying the state 100 ms into the delay must write at once, since no later tick can do it.
  // The timer has to go too, or it would fire for an object that no longer exists.
  state.reset();
  EXPECT_EQ(prefs.writes, 1);
  EXPECT_EQ(prefs.getString(key()), QStringLiteral("{\"%1\":[85.0,85.0]}").arg(idOf(c)));
  EXPECT_EQ(clock.pendingTimers(), 0);

  state = std::make_unique<CanvasViewState>(&prefs, clock);
  state->start(plotId, {c});
  EXPECT_EQ(at(idOf(c)), QPointF(85, 85)) << "restored on the next opening";
  state->_moveNode(idOf(c), QPointF(1, 0));
  // Stopping writes the waiting drag without the clock moving, then forgets the positions. The
  // state object itself lives on.
  state->stop();  // the plot became empty
  EXPECT_EQ(prefs.writes, 2);
  EXPECT_FALSE(state->position(idOf(c)).has_value());
}

TEST_F(CanvasStateTest, AFailedWriteKeepsThePositionsInMemory) {
  const PlotChapter c = makeChapter(1);
  state->start(plotId, {c});
  // Set after the start, so only the delayed save fails. The drag's result stays at x 85 and no
  // retry is left waiting.
  prefs.setFailWrites(true);
  state->_moveNode(idOf(c), QPointF(5, 0));
  clock.advance(400ms);
  EXPECT_EQ(at(idOf(c)), QPointF(85, 80));
  EXPECT_FALSE(state->hasPendingSave());
}

// Each case starts from the default layout and lays the stored entries over it in their order.
// Entries ahead of a bad one keep their effect and those behind it are lost: in the third case a
// moves to (1, 2), while c stays at its default although its own entry is well formed. An id that
// is not on the board is passed over before its value is looked at.
TEST_F(CanvasStateTest, RestoringAppliesKnownEntriesInStoredOrderUntilABadOne) {
  const PlotChapter a = makeChapter(1), b = makeChapter(2), c = makeChapter(3);
  const QString gone = Uuid::mint().toString();
  struct Case {
    const char* name;
    QString text;
    QPointF a, b, c;
  };
  const QPointF da(80, 80), db(520, 80), dc(960, 80);
  const std::vector<Case> cases = {
      {"all known", QStringLiteral("{\"%1\":[1,2],\"%2\":[3.5,4],\"%3\":[5,6]}").arg(idOf(a), idOf(b), idOf(c)),
       {1, 2}, {3.5, 4}, {5, 6}},
      {"deleted ids skipped, even malformed ones",
       QStringLiteral("{\"%1\":[9,9],\"%2\":\"x\",\"%3\":[7,8]}").arg(gone, gone + "x", idOf(b)), da, {7, 8}, dc},
      {"a malformed entry ends the restoring",
       QStringLiteral("{\"%1\":[1,2],\"%2\":\"x\",\"%3\":[5,6]}").arg(idOf(a), idOf(b), idOf(c)), {1, 2}, db, dc},
      {"a one-number entry ends it too", QStringLiteral("{\"%1\":[1,2],\"%2\":[3]}").arg(idOf(a), idOf(b)), {1, 2},
       db, dc},
      {"numbers as text end it", QStringLiteral("{\"%1\":[\"1\",2]}").arg(idOf(a)), da, db, dc},
      {"not JSON", QStringLiteral("{not json"), da, db, dc},
      {"not an object", QStringLiteral("[[1,2]]"), da, db, dc},
      {"a number too large for a double", QStringLiteral("{\"%1\":[1e999,2]}").arg(idOf(a)), da, db, dc},
      {"empty text", QString(), da, db, dc},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    prefs.setString(key(), cs.text);
    // A fresh state for each case, so that positions restored by one case cannot pass for the
    // result of the next.
    CanvasViewState s(&prefs, clock);
    s.start(plotId, {a, b, c});
    // Comparing the optional with a point also fails when there is no position, so no separate
    // check is needed.
    EXPECT_EQ(s.position(idOf(a)), cs.a);
    EXPECT_EQ(s.position(idOf(b)), cs.b);
    EXPECT_EQ(s.position(idOf(c)), cs.c);
    EXPECT_FALSE(s.position(gone).has_value());
    EXPECT_FALSE(s.positionsJson().contains(gone)) << "the next save no longer holds deleted ids";
  }
}

TEST_F(CanvasStateTest, StoredPositionsArrivingAfterADragLeaveTheDraggedNodeWhereItIs) {
  const PlotChapter a = makeChapter(1), b = makeChapter(2);
  state->start(plotId, {a, b});  // nothing stored yet
  state->_moveNode(idOf(a), QPointF(100, 0));
  prefs.setString(key(), QStringLiteral("{\"%1\":[1,1],\"%2\":[2,2]}").arg(idOf(a), idOf(b)));
  // Called a second time by hand to stand for stored text that turns up late. The dragged chapter
  // keeps 80 + 100 = 180, while the untouched one still takes its stored place.
  state->_loadPositions();
  EXPECT_EQ(at(idOf(a)), QPointF(180, 80));
  EXPECT_EQ(at(idOf(b)), QPointF(2, 2));
}

TEST_F(CanvasStateTest, FitCentresEveryEntryWithinTheFitLimits) {
  const PlotChapter c = makeChapter(1);
  state->start(plotId, {c});
  const CanvasTransform before{0.7, QPointF(3, 4)};
  state->setTransform(before);
  // Without a viewport size there is nothing to fit into, so the transform must stay exactly as it
  // was set.
  state->_fitToScreen();
  EXPECT_EQ(state->transform(), before) << "no viewport measured yet";

  state->setViewportSize(QSizeF(1000, 800));
  state->_fitToScreen();
  // A single chapter is taken as 320 by 180. The width alone would allow (1000 - 80) / 320 =
  // 2.875, so the upper limit of 1.5 decides. Centring then gives x (1000 - 480) / 2 - 80 * 1.5 =
  // 140 and y (800 - 270) / 2 - 120 = 145.
  EXPECT_DOUBLE_EQ(state->transform().scale, 1.5);
  EXPECT_DOUBLE_EQ(state->transform().translation.x(), 140);
  EXPECT_DOUBLE_EQ(state->transform().translation.y(), 145);

  // A wide board: the width decides, and the box is centred.
  const PlotChapter far = makeChapter(2);
  state->update({c, far});
  // The fit above left the zoom at 1.5 and a move is divided by the zoom, so the offset is
  // multiplied by 1.5 to bring the corner to x 3000.
  state->_moveNode(idOf(far), QPointF((3000 - 520) * 1.5, 0));
  state->_fitToScreen();
  // The box runs from the first chapter's left edge at 80 to the far one's right edge at 3320,
  // which is 3240 wide. The 80 taken off the viewport leaves 40 free on each side, and the scale
  // comes to about 0.284.
  const double w = 3000 + 320 - 80, s = (1000.0 - 80) / w;
  EXPECT_NEAR(state->transform().scale, s, 1e-12);
  EXPECT_NEAR(state->transform().translation.x(), (1000 - w * s) / 2 - 80 * s, 1e-9);

  // An empty board has no box to fit, so the transform stays at its default even though the
  // viewport is known.
  CanvasViewState empty(&prefs, clock);
  empty.start(plotId, {});
  empty.setViewportSize(QSizeF(1000, 800));
  empty._fitToScreen();
  EXPECT_EQ(empty.transform(), CanvasTransform{});
}

// Scale and translation are multiplied by the same ratio, which keeps the same board point under
// the viewport's top left corner. Five steps of 0.8 give 0.32768, and the translation (100, -40)
// becomes (32.768, -13.1072).
TEST(CanvasZoom, ButtonsScaleAboutTheTopLeftWithinTheRange) {
  CanvasTransform t{1.0, QPointF(100, -40)};
  const double expected[] = {0.8, 0.64, 0.512, 0.4096, 0.32768};
  for (double e : expected) {
    t = zoomedAtTopLeft(t, 0.8);
    EXPECT_NEAR(t.scale, e, 1e-12);
  }
  EXPECT_NEAR(t.translation.x(), 32.768, 1e-9);
  EXPECT_NEAR(t.translation.y(), -13.1072, 1e-9);

  struct Case {
    double from, factor, to;
  };
  // The scale is held between 0.1 and 2.5, and the translation must follow the ratio really
  // applied: 2.2 * 1.25 would be 2.75, is held at 2.5, and so 10 becomes 10 * 2.5 / 2.2. Starting
  // at a limit the ratio is 1 and nothing moves.
  for (const Case& c : {Case{2.2, 1.25, 2.5}, Case{2.5, 1.25, 2.5}, Case{0.11, 0.8, 0.1}, Case{0.1, 0.8, 0.1}}) {
    const CanvasTransform z = zoomedAtTopLeft(CanvasTransform{c.from, QPointF(10, 10)}, c.factor);
    EXPECT_DOUBLE_EQ(z.scale, c.to) << c.from;
    EXPECT_NEAR(z.translation.x(), 10 * c.to / c.from, 1e-12);
  }
}

TEST(CanvasOverlay, PanelSitsBesideItsNodeInsideAnEightUnitMargin) {
  struct Case {
    const char* name;
    QPointF left, right;
    QSizeF viewport;
    QPointF expected;
  };
  // The panel goes 14 right of the node's right edge, or with its corner 320 left of the node's
  // left edge if it would not fit there. The top may be at most the viewport height less 468, so
  // 700 becomes 332 in a height of 800. In the last case both limits clash, 400 - 468 being
  // negative, and the top left margin of 8 wins.
  const std::vector<Case> cases = {
      {"right of the node", {100, 120}, {360, 120}, {1200, 800}, {374, 120}},
      {"flipped to the left", {800, 120}, {1060, 120}, {1200, 800}, {480, 120}},
      {"left side clamped to the margin", {200, 120}, {460, 120}, {700, 800}, {8, 120}},
      {"top kept above the bottom margin", {100, 700}, {360, 700}, {1200, 800}, {374, 332}},
      {"top kept under the top margin", {100, -50}, {360, -50}, {1200, 800}, {374, 8}},
      {"viewport too small for the panel", {10, 30}, {270, 30}, {300, 400}, {8, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CanvasViewState::placeOverlay(c.left, c.right, c.viewport), c.expected);
  }
}

TEST_F(CanvasStateTest, ThePanelFollowsItsSceneThroughReloadsAndTheTransform) {
  PlotScene s = makeScene(1);
  PlotChapter c = makeChapter(1, {s});
  state->start(plotId, {c});
  state->setViewportSize(QSizeF(1200, 800));
  EXPECT_FALSE(state->overlayTopLeft().has_value());
  state->setOverlayScene(s);
  // The node's width shrinks with the zoom but the gap of 14 beside it does not, so the expected x
  // adds a plain 14.
  state->setTransform(CanvasTransform{0.5, QPointF(10, 20)});
  // The node's corner (92, 304) on screen is (56, 172); its right edge at 56 + 130.
  EXPECT_EQ(state->overlayTopLeft(), QPointF(56 + 130 + 14, 172));

  (*c.scenes)[0].status = QStringLiteral("final");
  state->update({c});
  ASSERT_TRUE(state->overlayScene().has_value());
  EXPECT_EQ(state->overlayScene()->status, "final") << "the reloaded record replaces the shown one";

  c.scenes->clear();
  state->update({c});
  EXPECT_FALSE(state->overlayScene().has_value()) << "a deleted scene closes its panel";
}

TEST(CanvasTexts, NodesCountScenesAndShowShortTargets) {
  PlotChapter none = makeChapter(1);
  // A chapter whose scene list is absent, not just empty, must count as having none.
  none.scenes.reset();
  EXPECT_EQ(canvasSceneCountText(none), "0 SCENES");
  EXPECT_EQ(canvasSceneCountText(makeChapter(1, {makeScene(1)})), "1 SCENE");
  EXPECT_EQ(canvasSceneCountText(makeChapter(1, {makeScene(1), makeScene(2)})), "2 SCENES");

  // Below 1000 the number is shown as it is, from 1000 with one decimal and from 10000 without.
  // The 9999 case sits on the edge: 9.999 rounds to 10.0 but still has its decimal.
  const std::vector<std::pair<std::optional<std::int64_t>, QString>> targets = {
      {800, "800 WORDS"}, {1000, "1.0k WORDS"}, {9999, "10.0k WORDS"}, {10000, "10k WORDS"}, {std::nullopt, "—"}};
  for (const auto& [n, text] : targets) EXPECT_EQ(canvasWordTargetText(n), text);

  PlotBook book;
  book.title = QStringLiteral("The Salt Road");
  book.bookNumber = 2;
  // The book is looked up by the chapter's book id. An id that matches no book gives no label,
  // just like a chapter without a book.
  EXPECT_EQ(canvasBookLabel(makeChapter(1, {}, book.id), {book}), "Book 2: The Salt Road");
  EXPECT_EQ(canvasBookLabel(makeChapter(1, {}, Uuid::mint()), {book}), std::nullopt);
  EXPECT_EQ(canvasBookLabel(makeChapter(1), {book}), std::nullopt);
}

}  // namespace
}  // namespace qv::plotting
