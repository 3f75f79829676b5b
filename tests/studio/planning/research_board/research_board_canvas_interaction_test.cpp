/*
 * Drives the research board canvas through the calls that taps, drags, menus and keys would lead
 * to, and reads the outcome back from plain data. Each test fills content with elements, calls
 * methods of state, then looks at positions, the selection, the view transform or changes, the
 * count of reported edits. Taps set up the selection that dragging, colouring and deleting then
 * act on. A drag is begun with _startElementDrag before its steps are applied.
 */
#include "studio/planning/research_board/research_board_canvas_state.h"
#include "tests/studio/planning/research_board/board_fixture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr QRgb kPrimary = test::kBoardPrimary;

// The view is laid out at 1000 × 800 unless a test says otherwise.
struct Board : test::Board {
  Board() : test::Board(QSizeF(1000, 800)) {}
};

TEST(BoardView, ZoomStepsAboutTheCentreAndStopsAtItsLimits) {
  Board b;
  b.state->zoomBy(1.25);
  EXPECT_DOUBLE_EQ(b.state->scale(), 1.25);
  b.state->zoomBy(1.25);
  EXPECT_DOUBLE_EQ(b.state->scale(), 1.5625);
  // The scene point under the middle of the view stays there.
  const QPointF centre = b.viewport.transform.inverted().map(QPointF(500, 400));
  EXPECT_NEAR(centre.x(), 500, 1e-9);
  EXPECT_NEAR(centre.y(), 400, 1e-9);
  // Already at the upper limit of 5, so zooming in leaves the whole transform as it was, the
  // offset of 10 included: the view must not drift at a limit.
  b.viewport.transform = QTransform(5, 0, 0, 5, 10, 10);
  b.state->zoomBy(1.25);
  EXPECT_EQ(b.viewport.transform, QTransform(5, 0, 0, 5, 10, 10));
  // 0.12 × 0.8 would be 0.096, which is held at the lower limit of 0.1; the next step down then
  // changes nothing.
  b.viewport.transform = QTransform(0.12, 0, 0, 0.12, 0, 0);
  b.state->zoomBy(0.8);
  EXPECT_DOUBLE_EQ(b.state->scale(), 0.1);
  const QTransform atMinimum = b.viewport.transform;
  b.state->zoomBy(0.8);
  EXPECT_EQ(b.viewport.transform, atMinimum);
  // Without a size there is no centre to zoom about, so the call leaves the view alone.
  b.viewport.size.reset();
  b.state->zoomBy(1.25);
  EXPECT_EQ(b.viewport.transform, atMinimum);
}

TEST(BoardView, FitLeavesAMarginAndClampsTinyBoards) {
  Board b;
  b.viewport.transform = QTransform(2, 0, 0, 2, 40, 40);
  b.state->fitToView();
  EXPECT_EQ(b.viewport.transform, QTransform());  // empty board
  b.add(ElementType::text, "a", QPointF(0, 0), QSizeF(840, 320));
  // Margins take 160 from each dimension: the width allows (1000 - 160) / 840 = 1, the height (800
  // - 160) / 320 = 2, and the smaller factor wins so that the board fits both ways. Its middle
  // (420, 160) then lands on the middle of the view.
  b.state->fitToView();
  EXPECT_DOUBLE_EQ(b.state->scale(), 1.0);  // (1000 - 160) / 840
  EXPECT_EQ(b.viewport.transform.map(QPointF(420, 160)), QPointF(500, 400));
  b.content.elements.clear();
  b.add(ElementType::shape, "dot", QPointF(300, 300), QSizeF(1, 1));
  // A 1 × 1 element would ask for a factor of 640 by height, so the scale stops at 5; centring
  // still uses the element's middle.
  b.state->fitToView();
  EXPECT_DOUBLE_EQ(b.state->scale(), 5.0);
  EXPECT_EQ(b.viewport.transform.map(QPointF(300.5, 300.5)), QPointF(500, 400));
}

TEST(BoardView, StaleGroupFramesAreFixedAndReportedOnce) {
  Board consistent;
  consistent.add(ElementType::group, "g", QPointF(0, 0), QSizeF(314, 232));
  consistent.add(ElementType::text, "n", QPointF(32, 72), QSizeF(250, 100), "", "g");
  // Recomputes the frame before opening, so fixGroupFramesOnOpen finds nothing to correct and must
  // return false without a report; otherwise merely opening a board would count as an edit.
  consistent.state->_updateAllGroupBounds();
  EXPECT_FALSE(consistent.state->fixGroupFramesOnOpen());
  EXPECT_EQ(consistent.changes, 0);

  Board stale;
  stale.add(ElementType::group, "g", QPointF(900, 900), QSizeF(100, 100));
  stale.add(ElementType::text, "n", QPointF(32, 72), QSizeF(250, 100), "", "g");
  EXPECT_TRUE(stale.state->fixGroupFramesOnOpen());
  EXPECT_EQ(stale.changes, 1);
  EXPECT_TRUE(stale.at("g").rect().contains(stale.at("n").rect()));
}

TEST(BoardSelection, ShiftTapsAddAndRemove) {
  Board b;
  for (const char* id : {"a", "b", "c"}) b.add(ElementType::text, id, QPointF());
  b.state->tapElement("a", false);
  b.state->tapElement("a", true);
  EXPECT_TRUE(b.state->selectedIds().isEmpty());
  EXPECT_EQ(b.toolbar(), QString());

  b.state->tapElement("c", false);
  b.state->tapElement("b", true);
  b.state->tapElement("a", true);
  EXPECT_EQ(b.state->selectedIds(), (QStringList{"c", "b", "a"}));
  EXPECT_EQ(b.toolbar(), "a");
  b.state->tapElement("c", true);
  EXPECT_EQ(b.state->selectedIds(), (QStringList{"b", "a"}));
  EXPECT_EQ(b.toolbar(), "a");  // the first selected in board order
  EXPECT_EQ(b.changes, 0);      // selection alone is never reported
}

TEST(BoardSelection, EditingEndsOnAnEmptyTapButNotOnEscape) {
  Board b;
  b.add(ElementType::text, "a", QPointF());
  b.state->tapElement("a", false);
  b.state->startEditingNote("a");
  // Escape clears the selection yet keeps the note in editing, so the two states are independent;
  // the tap on empty canvas is what ends editing.
  b.state->escape();
  EXPECT_EQ(b.state->editingNoteId(), QStringLiteral("a"));
  EXPECT_TRUE(b.state->selectedIds().isEmpty());
  b.state->tapEmptyCanvas();
  EXPECT_FALSE(b.state->editingNoteId());
}

TEST(BoardSelection, MarqueeNeedsSomeSizeAndStrictOverlap) {
  Board b;
  b.add(ElementType::text, "left", QPointF(0, 0));
  b.add(ElementType::shape, "right", QPointF(300, 0), QSizeF(100, 100));
  b.add(ElementType::group, "below", QPointF(0, 200), QSizeF(400, 100));
  b.state->tapElement("left", false);
  // marqueeUp takes no point, so the last move fixes the far corner, and the selection is read
  // once the button is up.
  const auto drag = [&](QPointF from, QPointF to) {
    b.state->marqueeDown(from);
    b.state->marqueeMove(to);
    b.state->marqueeUp();
  };
  drag(QPointF(500, 500), QPointF(503, 503));
  EXPECT_EQ(b.state->selectedIds(), QStringList{"left"});  // a 3 × 3 drag is a click
  drag(QPointF(100, 50), QPointF(104, 50));  // 4 × 0 still counts
  EXPECT_EQ(b.state->selectedIds(), QStringList{"left"});
  // A marquee without height still hits: y 250 lies between 200 and 300, and x 260 to 320 lies
  // between 0 and 400.
  drag(QPointF(260, 250), QPointF(320, 250));  // replaces the selection, groups count
  EXPECT_EQ(b.state->selectedIds(), QStringList{"below"});
  EXPECT_EQ(b.toolbar(), "below");
  // The left note ends at x 250 and the right shape begins at 300, so a marquee from 250 to 300
  // overlaps neither, and an empty catch clears the selection.
  drag(QPointF(250, 10), QPointF(300, 60));  // touches both edges exactly: neither
  EXPECT_TRUE(b.state->selectedIds().isEmpty());
  EXPECT_EQ(b.toolbar(), QString());
  drag(QPointF(-10, -10), QPointF(350, 90));
  EXPECT_EQ(b.state->selectedIds(), (QStringList{"left", "right"}));
  EXPECT_FALSE(b.state->isMarqueeActive());
}

TEST(BoardDragging, SnappedDragsMoveInGridSteps) {
  // Both drags end on the same point of the 50 grid: 20 + 30 = 50 is on it, and 20 + 10 = 30
  // rounds up to 50. The y of 20 rounds down to 0 although the drag did not move it, because the
  // whole position is snapped.
  for (const double dx : {30.0, 10.0}) {
    Board b;
    b.state->snapToGrid = true;
    b.add(ElementType::text, "a", QPointF(20, 20));
    b.state->_startElementDrag("a");
    b.state->_updateElementPosition("a", QPointF(dx, 0));
    EXPECT_EQ(b.at("a").position, QPointF(50, 0)) << dx;
  }
}

TEST(BoardDragging, EveryStepIsReportedButNotTheEnd) {
  Board b;
  b.add(ElementType::text, "a", QPointF(0, 0));
  b.add(ElementType::text, "b", QPointF(400, 0));
  b.state->_startElementDrag("a");
  b.state->_updateElementPosition("a", QPointF(10, 0));
  // Each call passes the movement since the last one, not since the start, so (10, 0) and (0, 4)
  // add up to (10, 4). The guide for tops 4 apart shows without pulling the note onto it.
  b.state->_updateElementPosition("a", QPointF(0, 4));
  EXPECT_EQ(b.at("a").position, QPointF(10, 4));
  EXPECT_EQ(b.changes, 2);
  EXPECT_FALSE(b.state->guides().empty());  // tops within 6 of each other
  b.state->endElementDrag();
  EXPECT_EQ(b.changes, 2);
  EXPECT_TRUE(b.state->guides().empty());
}

// Dragging a group takes every level inside it along, so nested frames do not tear apart.
TEST(BoardDragging, GroupsCarryNestedGroupsAndTheirMembers) {
  Board b;
  b.add(ElementType::group, "outer", QPointF(0, 0), QSizeF(600, 600));
  b.add(ElementType::group, "inner", QPointF(300, 300), QSizeF(200, 200), "", "outer");
  b.add(ElementType::text, "direct", QPointF(40, 80), QSizeF(250, 100), "", "outer");
  b.add(ElementType::text, "deep", QPointF(340, 380), QSizeF(250, 100), "", "inner");
  // Settles the frames before the starting positions are read, since a frame is derived from its
  // members; positions taken earlier would be off by that correction.
  b.state->_updateAllGroupBounds();
  const QPointF direct = b.at("direct").position, deep = b.at("deep").position;
  const QPointF outer = b.at("outer").position;
  b.state->_startElementDrag("outer");
  b.state->_updateElementPosition("outer", QPointF(100, 50));
  EXPECT_EQ(b.at("direct").position, direct + QPointF(100, 50));
  EXPECT_EQ(b.at("deep").position, deep + QPointF(100, 50));
  EXPECT_EQ(b.at("outer").position, outer + QPointF(100, 50));
  EXPECT_TRUE(b.at("inner").rect().contains(b.at("deep").rect()));
}

TEST(BoardDragging, SelectionsMoveTogetherAndMembersMoveOnce) {
  Board b;
  b.add(ElementType::group, "g", QPointF(0, 0), QSizeF(400, 400));
  b.add(ElementType::text, "chosen", QPointF(40, 80), QSizeF(250, 100), "", "g");
  b.add(ElementType::text, "member", QPointF(40, 200), QSizeF(250, 100), "", "g");
  b.add(ElementType::text, "loose", QPointF(900, 0));
  b.add(ElementType::text, "other", QPointF(2000, 0));
  b.state->tapElement("g", false);
  // The chosen note is selected itself and also sits in the selected group, so both could move it;
  // one step of 10 must take it from 40 to 50, not to 60.
  b.state->tapElement("chosen", true);
  b.state->tapElement("loose", true);
  b.state->_startElementDrag("loose");
  b.state->_updateElementPosition("loose", QPointF(10, 0));
  EXPECT_EQ(b.at("loose").position, QPointF(910, 0));
  EXPECT_EQ(b.at("chosen").position, QPointF(50, 80));   // by its own start, not again with the group
  EXPECT_EQ(b.at("member").position, QPointF(50, 200));  // with its group
  EXPECT_EQ(b.at("other").position, QPointF(2000, 0));

  // Dragging something outside the selection moves only it.
  b.state->_startElementDrag("other");
  b.state->_updateElementPosition("other", QPointF(0, 30));
  EXPECT_EQ(b.at("other").position, QPointF(2000, 30));
  EXPECT_EQ(b.at("loose").position, QPointF(910, 0));
  EXPECT_EQ(b.state->selectedIds().size(), 3);
}

TEST(BoardConnecting, TheModeEndsOnlyWithANewConnection) {
  Board b;
  b.add(ElementType::text, "a", QPointF());
  b.add(ElementType::image, "b", QPointF(400, 0));
  b.state->tapElement("a", false);
  // While a source id is set, a tap on another element connects to it. Tapping the source itself
  // makes no connection and leaves the mode on.
  b.state->setConnectingFromId(QStringLiteral("a"));
  b.state->tapElement("a", false);
  EXPECT_EQ(b.state->connectingFromId(), QStringLiteral("a"));
  b.state->tapElement("b", false);
  EXPECT_FALSE(b.state->connectingFromId());
  ASSERT_EQ(b.content.connections.size(), 1u);
  b.state->setConnectingFromId(QStringLiteral("b"));
  b.state->tapElement("a", false);  // the same pair the other way round
  EXPECT_EQ(b.content.connections.size(), 1u);
  EXPECT_EQ(b.state->connectingFromId(), QStringLiteral("b"));
  b.state->hoverAt(QPointF(5, 6));
  EXPECT_EQ(b.state->pointerScenePos(), QPointF(5, 6));
  b.state->escape();
  EXPECT_FALSE(b.state->connectingFromId());
}

TEST(BoardToolbar, ControlsAndTooltipsFollowTheElement) {
  using C = ResearchBoardCanvasState::ToolbarControls;
  // Braces fill the four flags in the order ToolbarControls declares them, so reordering the
  // fields of that struct changes what the rows mean.
  const struct {
    ElementType type;
    C controls;
  } cases[] = {
      {ElementType::shape, {true, false, false, true}},  {ElementType::group, {true, false, true, true}},
      {ElementType::text, {false, true, true, true}},    {ElementType::image, {false, true, true, true}},
      {ElementType::entityLink, {false, true, true, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(ResearchBoardCanvasState::toolbarControls(c.type), c.controls) << int(c.type);

  Board b;
  b.add(ElementType::group, "g", QPointF());
  b.add(ElementType::entityLink, "e", QPointF(), QSizeF(250, 64), "", "g");
  b.add(ElementType::image, "i", QPointF());
  EXPECT_EQ(ResearchBoardCanvasState::groupControlTooltip(b.at("g")), QStringLiteral("Group/Add Note"));
  EXPECT_EQ(ResearchBoardCanvasState::groupControlTooltip(b.at("e")), QStringLiteral("Change or remove group"));
  EXPECT_EQ(ResearchBoardCanvasState::groupControlTooltip(b.at("i")), QStringLiteral("Add to group"));
  const struct {
    const char* id;
    const char* tooltip;
  } tips[] = {{"g", "Delete Group"}, {"e", "Delete Note"}, {"i", "Delete Image"}};
  // Plain taps replace the selection, so each tooltip is for one element. The image is still
  // selected after the loop, and the two shift taps bring the count to 3.
  for (const auto& t : tips) {
    b.state->tapElement(t.id, false);
    EXPECT_EQ(b.state->deleteTooltip(), QString::fromLatin1(t.tooltip));
  }
  b.state->tapElement("g", true);
  b.state->tapElement("e", true);
  EXPECT_EQ(b.state->deleteTooltip(), QStringLiteral("Delete Selected (3)"));
}

TEST(BoardToolbar, AColourForSeveralSkipsPicturesAndLinks) {
  Board b;
  b.add(ElementType::text, "note", QPointF());
  b.add(ElementType::shape, "shape", QPointF());
  b.add(ElementType::image, "image", QPointF());
  b.state->tapElement("note", false);
  b.state->tapElement("shape", true);
  b.state->tapElement("image", true);
  b.state->applyColor(0xFF009688u);
  EXPECT_EQ(b.at("note").color, 0xFF009688u);
  EXPECT_EQ(b.at("shape").color, 0xFF009688u);
  EXPECT_FALSE(b.at("image").color);
  EXPECT_EQ(b.changes, 1);
}

TEST(BoardGroupMenu, OffersJoinableGroupsAndMarksTheCurrentOne) {
  Board b;
  b.add(ElementType::group, "outer", QPointF(0, 0), QSizeF(600, 600));
  b.add(ElementType::group, "inner", QPointF(100, 100), QSizeF(200, 200), "", "outer");
  b.add(ElementType::group, "apart", QPointF(900, 0), QSizeF(200, 200)).content = QStringLiteral("Suspects");
  b.at("outer").color = 0xFF6F8A7Au;
  b.add(ElementType::text, "n", QPointF(120, 160), QSizeF(250, 100), "", "inner");
  const auto menu = [&](const char* id) {
    QStringList out;
    for (const auto& e : b.state->groupMenuEntries(QString::fromLatin1(id))) {
      out << (e.value.isEmpty() ? QStringLiteral("---") : e.label + (e.current ? QStringLiteral(" *") : QString()));
    }
    return out;
  };
  EXPECT_EQ(menu("n"), (QStringList{"Remove from Group", "Untitled Group", "Untitled Group *", "Suspects"}));
  // A group is offered neither itself nor a group inside it, because joining its own descendant
  // would close a loop: outer gets just the group that stands apart.
  EXPECT_EQ(menu("outer"), (QStringList{"Add Note to Group", "---", "Suspects"}));
  EXPECT_EQ(menu("inner"), (QStringList{"Add Note to Group", "---", "Remove from Group", "Untitled Group *", "Suspects"}));
  // Entry 0 is the removal, so 1 and 2 are outer and inner. The first shows the colour set on it
  // above, the second the board's primary colour.
  EXPECT_EQ(b.state->groupMenuEntries("n")[1].color, 0xFF6F8A7Au);
  EXPECT_EQ(b.state->groupMenuEntries("n")[2].color, kPrimary);

  b.state->chooseGroupMenuEntry("n", "inner");  // its own group: leaves it
  EXPECT_FALSE(b.at("n").groupId);
  b.state->chooseGroupMenuEntry("n", "apart");
  EXPECT_EQ(b.at("n").groupId, QStringLiteral("apart"));
  b.state->chooseGroupMenuEntry("n", "remove");
  EXPECT_FALSE(b.at("n").groupId);

  const QRectF before = b.at("apart").rect();
  b.state->chooseGroupMenuEntry("apart", "add_note");
  const CanvasElement& added = b.content.elements.back();
  EXPECT_EQ(added.type, ElementType::text);
  EXPECT_EQ(added.groupId, QStringLiteral("apart"));
  EXPECT_TRUE(b.at("apart").rect().contains(added.rect()));
  EXPECT_NE(b.at("apart").rect(), before);
}

TEST(BoardDeleting, QuestionsNameTheCount) {
  Board b;
  EXPECT_FALSE(b.state->deleteQuestion());
  for (const char* id : {"a", "b", "c"}) b.add(ElementType::text, id, QPointF());
  b.state->tapElement("b", false);
  auto one = b.state->deleteQuestion();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->title, QStringLiteral("Delete item?"));
  EXPECT_EQ(one->message, QStringLiteral("Delete this item from the board? This cannot be undone."));
  b.state->tapElement("a", true);
  b.state->tapElement("c", true);
  auto three = b.state->deleteQuestion();
  EXPECT_EQ(three->title, QStringLiteral("Delete 3 items?"));
  EXPECT_EQ(three->message, QStringLiteral("Delete the 3 selected items from this board? This cannot be undone."));
}

TEST(BoardDeleting, BulkDeletesRemoveConnectionsAndReportOnce) {
  Board b;
  for (const char* id : {"a", "b", "c", "keep"}) b.add(ElementType::text, id, QPointF());
  // Connection 3 names keep2, which is no element here. It stays, because a connection goes when
  // one of its ends is deleted, not when an end cannot be found.
  b.content.connections = {{"1", "a", "keep", {}, std::nullopt}, {"2", "keep", "c", {}, std::nullopt},
                           {"3", "keep", "keep2", {}, std::nullopt}};
  b.state->tapElement("a", false);
  b.state->tapElement("b", true);
  b.state->tapElement("c", true);
  EXPECT_TRUE(b.state->deleteKeyApplies(true));
  EXPECT_FALSE(b.state->deleteKeyApplies(false));  // typing in a note or a title
  // The id passed is just that of the toolbar's element; with several selected the whole selection
  // goes, in one reported change.
  b.state->_deleteSelected(b.toolbar());
  ASSERT_EQ(b.content.elements.size(), 1u);
  EXPECT_EQ(b.content.elements[0].id, "keep");
  ASSERT_EQ(b.content.connections.size(), 1u);
  EXPECT_EQ(b.content.connections[0].id, "3");
  EXPECT_EQ(b.changes, 1);
  EXPECT_TRUE(b.state->selectedIds().isEmpty());
  EXPECT_FALSE(b.state->deleteKeyApplies(true));
}

TEST(BoardDeleting, AGroupLeavesItsMembersUngrouped) {
  Board b;
  b.add(ElementType::group, "g", QPointF(), QSizeF(400, 400));
  b.add(ElementType::text, "m", QPointF(40, 80), QSizeF(250, 100), "", "g");
  b.add(ElementType::text, "x", QPointF(900, 0));
  b.content.connections = {{"1", "g", "x", {}, std::nullopt}, {"2", "m", "x", {}, std::nullopt}};
  b.state->tapElement("g", false);
  // Deleting the group takes its own connection 1 along, while the member keeps its place and its
  // connection 2 and loses just the group id.
  b.state->_deleteSelected("g");
  ASSERT_EQ(b.content.elements.size(), 2u);
  EXPECT_FALSE(b.at("m").groupId);
  EXPECT_EQ(b.at("m").position, QPointF(40, 80));
  ASSERT_EQ(b.content.connections.size(), 1u);
  EXPECT_EQ(b.content.connections[0].id, "2");
  EXPECT_EQ(b.toolbar(), QString());
}

TEST(BoardCards, SizeReportsIgnoreTinyAndUnchangedSizes) {
  Board b;
  b.add(ElementType::text, "a", QPointF(), QSizeF(200, 100));
  const struct {
    QSizeF reported;
    QSizeF stored;
    int changes;
  } steps[] = {
      {QSizeF(40, 300), QSizeF(200, 100), 0},   // narrower than 50
      {QSizeF(300, 10), QSizeF(200, 100), 0},   // lower than 20
      {QSizeF(201, 101), QSizeF(200, 100), 0},  // within 1
      {QSizeF(250, 100), QSizeF(250, 100), 1},
      {QSizeF(250, 140.5), QSizeF(250, 140.5), 2},
  };
  // The rows run on one board, so the stored size and the count of changes carry over from row to
  // row. A refused size leaves both as they were; 140.5 is stored without rounding.
  for (const auto& s : steps) {
    b.state->reportCardSize("a", s.reported);
    EXPECT_EQ(b.at("a").size, s.stored);
    EXPECT_EQ(b.changes, s.changes);
  }
}

TEST(BoardCards, NoteTextIsStoredAndPlaceholdersTakeTheirPicture) {
  Board b;
  b.add(ElementType::text, "n", QPointF());
  b.state->noteTextChanged("n", QStringLiteral("- [ ] ask the keeper"));
  EXPECT_EQ(b.at("n").content, QStringLiteral("- [ ] ask the keeper"));
  EXPECT_EQ(b.changes, 1);
  // The upload removes the placeholder key altogether instead of setting it to false, and stores
  // the address under image_url.
  CanvasElement& image = b.add(ElementType::image, "i", QPointF());
  image.properties.setBool(QStringLiteral("placeholder"), true);
  b.state->placeholderUploaded("i", QStringLiteral("https://pictures.example/lamp.png"));
  EXPECT_FALSE(b.at("i").properties.contains(QStringLiteral("placeholder")));
  EXPECT_EQ(b.at("i").properties.string(QStringLiteral("image_url")), QStringLiteral("https://pictures.example/lamp.png"));
}

}  // namespace
}  // namespace qv
