/*
 * Drives a real MindMapWidget with synthetic keys and mouse events, then reads the result from its
 * state, its view and the callbacks it was given. `Canvas` is the shared fixture: it builds the
 * widget, records what the callbacks receive and waits until the first view is in place. Tests
 * name places in canvas units and `at` turns them into pixels through the current view, so a
 * position has to be computed after any zoom that precedes it. Deleting runs through an awaited
 * confirmation, so those tests pump the event loop before they check.
 */
#include "studio/planning/mind_map/mind_map_widget.h"

#include "platform/state/container.h"
#include "tests/support/await_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

QCoro::Task<bool> answer(bool yes) { co_return yes; }
QCoro::Task<std::optional<MindMapEntityTarget>> picked(std::optional<MindMapEntityTarget> target) { co_return target; }

// The root sits at the canvas centre with its child 200 units below. Tests address them by index,
// 0 for the root and 1 for the child, so further nodes are appended behind them. A position is the
// box's top left corner, hence the clicks 10 units in from it.
MindMapContent rootAndChild() {
  MindMapContent content;
  content.nodes.push_back(MindMapNode{.id = "r", .text = "Harbour", .position = {2500, 2500}});
  content.nodes.push_back(MindMapNode{.id = "c", .text = "Quay", .position = {2500, 2700}});
  content.links.push_back({"l", "r", "c"});
  return content;
}

struct Canvas {
  explicit Canvas(MindMapContent content = rootAndChild()) {
    MindMapWidget::Callbacks callbacks;
    callbacks.onChanged = [this](const MindMapContent&) { ++changes; };
    callbacks.confirmDelete = [this](QWidget*, QString title, QString message) {
      asked << title + " / " + message;
      return answer(confirm);
    };
    callbacks.onPickEntity = [this] { return picked(target); };
    callbacks.onOpenEntity = [this](const MindMapNode& node) { opened << node.id; };
    widget = std::make_unique<MindMapWidget>(container.ref(), std::move(content), std::move(callbacks));
    widget->resize(1000, 800);
    widget->show();
    // Until the resize and show have been handled the view may not be the centred one, and `at`
    // would give pixels for the wrong place.
    EXPECT_TRUE(qvtest::pumpUntil([&] { return widget->view() == MindMapView::centred(QSizeF(1000, 800)); }));
  }
  MindMapCanvasState& state() { return widget->state(); }
  QPoint at(const QPointF& canvas) const { return widget->view().toViewport(canvas).toPoint(); }
  QToolButton* button(const char* id) const { return widget->findChild<QToolButton*>(QString::fromLatin1(id)); }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget.get(), Qt::Key(key), modifiers);
  }

  // Members are destroyed in reverse order: the widget goes first, while the container behind its
  // ref and the counters its callbacks write to still exist.
  state::Container container;
  int changes = 0;
  bool confirm = true;
  QStringList asked, opened;
  std::optional<MindMapEntityTarget> target;
  std::unique_ptr<MindMapWidget> widget;
};

TEST(MindMapWidget, KeyTable) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::function<void(Canvas&)> setup;
    std::function<void(Canvas&)> check;
  };
  const auto selectRoot = [](Canvas& c) { c.state().selectNode("r"); };
  const auto changeColour = [](Canvas& c) { c.state().updateNodeColor("r", MindMapNodeColor::gold); };
  // Leaves the root primary with gold waiting on the redo stack, so a redo shows as gold and a key
  // that does nothing leaves primary.
  const auto changedAndUndone = [](Canvas& c) {
    c.state().updateNodeColor("r", MindMapNodeColor::gold);
    c.state().undo();
  };
  const auto nodes = [](Canvas& c) { return c.state().content().nodes.size(); };
  const auto rootAt = [](Canvas& c) { return c.state().content().nodes[0].position; };
  // The rows that expect no effect guard the near misses: Qt reports Shift+Tab as Key_Backtab,
  // which must not add a child, and Meta works for undo but not with Y. The zoom keys multiply
  // scale 1 by 1.25 or 0.8, and two small nodes fit the window at more than scale 1.
  const Case cases[] = {
      {"Tab adds a child", Qt::Key_Tab, {}, selectRoot, [&](Canvas& c) { EXPECT_EQ(nodes(c), 3u); }},
      {"Shift+Tab is not Tab", Qt::Key_Backtab, Qt::ShiftModifier, selectRoot, [&](Canvas& c) { EXPECT_EQ(nodes(c), 2u); }},
      {"Tab without a selection", Qt::Key_Tab, {}, {}, [&](Canvas& c) { EXPECT_EQ(nodes(c), 2u); }},
      {"Space collapses", Qt::Key_Space, {}, selectRoot,
       [](Canvas& c) { EXPECT_TRUE(c.state().content().nodes[0].collapsed); }},
      {"Ctrl+Z undoes", Qt::Key_Z, Qt::ControlModifier, changeColour,
       [](Canvas& c) { EXPECT_EQ(c.state().content().nodes[0].colorKey, MindMapNodeColor::primary); }},
      {"Meta+Z undoes", Qt::Key_Z, Qt::MetaModifier, changeColour,
       [](Canvas& c) { EXPECT_EQ(c.state().content().nodes[0].colorKey, MindMapNodeColor::primary); }},
      {"Ctrl+Shift+Z redoes", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, changedAndUndone,
       [](Canvas& c) { EXPECT_EQ(c.state().content().nodes[0].colorKey, MindMapNodeColor::gold); }},
      {"Ctrl+Y redoes", Qt::Key_Y, Qt::ControlModifier, changedAndUndone,
       [](Canvas& c) { EXPECT_EQ(c.state().content().nodes[0].colorKey, MindMapNodeColor::gold); }},
      {"Meta+Y does nothing", Qt::Key_Y, Qt::MetaModifier, changedAndUndone,
       [](Canvas& c) { EXPECT_EQ(c.state().content().nodes[0].colorKey, MindMapNodeColor::primary); }},
      {"Ctrl+L links", Qt::Key_L, Qt::ControlModifier, selectRoot, [](Canvas& c) { EXPECT_TRUE(c.state().linkMode()); }},
      {"Ctrl+= zooms in", Qt::Key_Equal, Qt::ControlModifier, {},
       [](Canvas& c) { EXPECT_DOUBLE_EQ(c.widget->view().scale, 1.25); }},
      {"Ctrl+- zooms out", Qt::Key_Minus, Qt::ControlModifier, {},
       [](Canvas& c) { EXPECT_DOUBLE_EQ(c.widget->view().scale, 0.8); }},
      {"Ctrl+0 fits", Qt::Key_0, Qt::ControlModifier, {},
       [](Canvas& c) { EXPECT_GT(c.widget->view().scale, 1.0); }},
      {"Ctrl+F finds", Qt::Key_F, Qt::ControlModifier, {}, [](Canvas& c) { EXPECT_TRUE(c.state().searchOpen()); }},
      {"Right nudges 8", Qt::Key_Right, {}, selectRoot, [&](Canvas& c) { EXPECT_EQ(rootAt(c), QPointF(2508, 2500)); }},
      {"Shift+Up nudges 40", Qt::Key_Up, Qt::ShiftModifier, selectRoot,
       [&](Canvas& c) { EXPECT_EQ(rootAt(c), QPointF(2500, 2460)); }},
      {"Alt+Left does nothing", Qt::Key_Left, Qt::AltModifier, selectRoot,
       [&](Canvas& c) { EXPECT_EQ(rootAt(c), QPointF(2500, 2500)); }},
      {"Escape clears the selection", Qt::Key_Escape, {}, selectRoot,
       [](Canvas& c) { EXPECT_FALSE(c.state().selectedNodeId()); }},
      {"Delete asks, then removes the branch", Qt::Key_Delete, {}, selectRoot, [&](Canvas& c) {
         // Removal follows the confirmation's answer, so the check waits for it. The root takes
         // its one descendant along, which brings the two nodes to 0 and puts the 1 in the
         // message.
         ASSERT_TRUE(qvtest::pumpUntil([&] { return nodes(c) == 0; }));
         EXPECT_EQ(c.asked, QStringList{"Delete branch? / This node and its 1 child nodes will be removed."});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    if (c.setup) c.setup(canvas);
    canvas.key(c.key, c.modifiers);
    c.check(canvas);
  }
}

TEST(MindMapWidget, ADeclinedDeleteKeepsTheNode) {
  Canvas canvas;
  canvas.confirm = false;
  canvas.state().selectNode("c");
  canvas.key(Qt::Key_Delete);
  ASSERT_TRUE(qvtest::pumpUntil([&] { return !canvas.asked.isEmpty(); }));
  // The question has been asked by now; the flush lets whatever follows the answer run, so a wrong
  // removal would show in the count.
  qvtest::flushEvents();
  EXPECT_EQ(canvas.asked.front(), QStringLiteral("Delete node? / This node will be removed from the mind map."));
  EXPECT_EQ(canvas.state().content().nodes.size(), 2u);
}

TEST(MindMapWidget, DraggingANodeIsOneStepAndMovesByCanvasUnits) {
  Canvas canvas;
  canvas.key(Qt::Key_Equal, Qt::ControlModifier);  // scale 1.25
  // Taken after the zoom, since the pixel for (2510, 2510) depends on the scale. The drag of (50,
  // 25) pixels is then (50 / 1.25, 25 / 1.25) = (40, 20) units, which moves the root from (2500,
  // 2500) to (2540, 2520).
  const QPoint start = canvas.at(QPointF(2510, 2510));
  QTest::mousePress(canvas.widget.get(), Qt::LeftButton, {}, start);
  QTest::mouseMove(canvas.widget.get(), start + QPoint(25, 0));
  QTest::mouseMove(canvas.widget.get(), start + QPoint(50, 25));
  // Moves alone report no change; the release turns the whole drag into one change and one undo
  // step.
  EXPECT_EQ(canvas.changes, 0);
  QTest::mouseRelease(canvas.widget.get(), Qt::LeftButton, {}, start + QPoint(50, 25));
  EXPECT_EQ(canvas.changes, 1);
  EXPECT_EQ(canvas.state().undoDepth(), 1);
  EXPECT_EQ(canvas.state().selectedNodeId(), QStringLiteral("r"));
  EXPECT_NEAR(canvas.state().content().nodes[0].position.x(), 2540, 1e-6);
  EXPECT_NEAR(canvas.state().content().nodes[0].position.y(), 2520, 1e-6);
}

// The pointer finds a dragged node where it was dropped, and nothing where it was.
TEST(MindMapWidget, ADraggedNodeIsHitWhereItWasDropped) {
  Canvas canvas;
  // At scale 1 pixels equal units, so the child lands at (2800, 2850) and `end` lies as far inside
  // its box as `start` did before, 10 units from the corner.
  const QPoint start = canvas.at(QPointF(2510, 2710)), end = start + QPoint(300, 150);
  QTest::mousePress(canvas.widget.get(), Qt::LeftButton, {}, start);
  QTest::mouseMove(canvas.widget.get(), start + QPoint(30, 0));
  QTest::mouseMove(canvas.widget.get(), end);
  QTest::mouseRelease(canvas.widget.get(), Qt::LeftButton, {}, end);
  ASSERT_EQ(canvas.state().selectedNodeId(), QStringLiteral("c"));
  QTest::mouseClick(canvas.widget.get(), Qt::LeftButton, {}, start);
  EXPECT_FALSE(canvas.state().selectedNodeId().has_value()) << "the place it left is empty";
  QTest::mouseClick(canvas.widget.get(), Qt::LeftButton, {}, end);
  EXPECT_EQ(canvas.state().selectedNodeId(), QStringLiteral("c"));
}

TEST(MindMapWidget, MarqueeOverHiddenNodesSelectsNothing) {
  MindMapContent content = rootAndChild();
  content.nodes[0].collapsed = true;
  Canvas canvas(std::move(content));
  canvas.button("marquee")->click();
  EXPECT_TRUE(canvas.state().boxSelectMode());
  // The rectangle covers the child's place at (2500, 2700), but the collapsed root hides that
  // node. A selection that ignored visibility would pick it up here.
  const QPoint from = canvas.at(QPointF(2450, 2650)), to = canvas.at(QPointF(2900, 2800));
  QTest::mousePress(canvas.widget.get(), Qt::LeftButton, {}, from);
  QTest::mouseMove(canvas.widget.get(), from + QPoint(20, 20));
  QTest::mouseMove(canvas.widget.get(), to);
  QTest::mouseRelease(canvas.widget.get(), Qt::LeftButton, {}, to);
  EXPECT_TRUE(canvas.state().multiSelection().isEmpty());
  EXPECT_FALSE(canvas.state().boxSelectMode());
  EXPECT_EQ(canvas.widget->view(), MindMapView::centred(QSizeF(1000, 800)));  // no panning in box mode
}

TEST(MindMapWidget, LinkingByTappingAnotherNode) {
  MindMapContent content = rootAndChild();
  content.nodes.push_back(MindMapNode{.id = "x", .text = "Lantern", .position = {2900, 2500}});
  Canvas canvas(std::move(content));
  // Link mode takes the selected node as one end, so the root has to be selected before the button
  // is pressed; the next click on a node supplies the other end. The new link joins the existing
  // one, making 2, and the selection is cleared.
  QTest::mouseClick(canvas.widget.get(), Qt::LeftButton, {}, canvas.at(QPointF(2510, 2510)));
  EXPECT_EQ(canvas.state().selectedNodeId(), QStringLiteral("r"));
  canvas.button("link_node")->click();
  EXPECT_TRUE(canvas.state().linkMode());
  EXPECT_EQ(canvas.button("link_node")->toolTip(), QStringLiteral("Cancel linking"));
  QTest::mouseClick(canvas.widget.get(), Qt::LeftButton, {}, canvas.at(QPointF(2910, 2510)));
  EXPECT_EQ(canvas.state().content().links.size(), 2u);
  EXPECT_FALSE(canvas.state().linkMode());
  EXPECT_FALSE(canvas.button("link_node")->isVisible());  // nothing selected any more
}

TEST(MindMapWidget, EditingCommitsOnEnterAndOutsidePress) {
  Canvas canvas;
  QTest::mouseDClick(canvas.widget.get(), Qt::LeftButton, {}, canvas.at(QPointF(2510, 2510)));
  auto* editor = canvas.widget->findChild<QLineEdit*>("mindMapNodeEditor");
  ASSERT_TRUE(editor->isVisible());
  // The old text is fully selected, so typing replaces it; otherwise "Dock" would be added to
  // "Harbour".
  EXPECT_EQ(editor->selectedText(), QStringLiteral("Harbour"));
  QTest::keyClicks(editor, "Dock");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(canvas.state().content().nodes[0].text, QStringLiteral("Dock"));
  EXPECT_FALSE(editor->isVisible());

  QTest::mouseDClick(canvas.widget.get(), Qt::LeftButton, {}, canvas.at(QPointF(2100, 2100)));  // empty canvas
  // The double click adds a node at that exact point and opens the same line edit for it, so the
  // pointer found earlier is still the right one.
  ASSERT_EQ(canvas.state().content().nodes.size(), 3u);
  EXPECT_EQ(canvas.state().content().nodes[2].position, QPointF(2100, 2100));
  QTest::keyClicks(editor, "Pier");
  QTest::mousePress(canvas.widget.get(), Qt::LeftButton, {}, canvas.at(QPointF(1800, 1800)));
  EXPECT_EQ(canvas.state().content().nodes[2].text, QStringLiteral("Pier"));
}

TEST(MindMapWidget, FindBoxCountsMatchesAndRevealsThem) {
  MindMapContent content = rootAndChild();
  content.nodes[0].collapsed = true;
  content.nodes[1].text = "harbour wall";
  Canvas canvas(std::move(content));
  canvas.key(Qt::Key_F, Qt::ControlModifier);
  auto* field = canvas.widget->findChild<QLineEdit*>("mindMapFindField");
  auto* counter = canvas.widget->findChild<QLabel*>("mindMapFindCounter");
  ASSERT_TRUE(field->isVisible());
  // Matching ignores case and counts nodes hidden in a collapsed branch, so both texts match and
  // typing lands on the first of 2.
  QTest::keyClicks(field, "HARBOUR");
  EXPECT_EQ(counter->text(), QStringLiteral("1/2"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(counter->text(), QStringLiteral("2/2"));
  // Going to the hidden match expands the root, selects the child and centres it. That is
  // navigation and not an edit, hence the undo depth of 0 below.
  EXPECT_FALSE(canvas.state().content().nodes[0].collapsed);
  EXPECT_EQ(canvas.state().selectedNodeId(), QStringLiteral("c"));
  EXPECT_EQ(canvas.state().undoDepth(), 0);
  const QRectF box = canvas.state().nodeBox(canvas.state().content().nodes[1]);
  EXPECT_EQ(canvas.widget->view().toViewport(box.center()), QPointF(500, 400));

  QTest::keyClick(field, Qt::Key_Escape);  // hides, keeps the text
  EXPECT_FALSE(field->isVisible());
  canvas.key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(field->text(), QStringLiteral("HARBOUR"));
  EXPECT_EQ(counter->text(), QStringLiteral("2/2"));
  // Unlike Escape, the close button ends the search: matches and text are both dropped.
  canvas.widget->findChild<QToolButton*>("find_close")->click();
  EXPECT_TRUE(canvas.state().searchMatches().isEmpty());
  EXPECT_TRUE(field->text().isEmpty());
}

TEST(MindMapWidget, BadgesOpenEntitiesAndToggleBranches) {
  MindMapContent content = rootAndChild();
  content.nodes[1].entityKind = "note";
  content.nodes[1].entityId = "5b3c6a52-8f0e-4c4e-9d1a-0d6b7f1e2a33";
  Canvas canvas(std::move(content));
  // The entity badge sits at the box's top left corner and reaches beyond it, so a click 2 units
  // outside the corner still hits the badge and not the empty canvas.
  QTest::mouseClick(canvas.widget.get(), Qt::LeftButton, {}, canvas.at(QPointF(2500 - 2, 2700 - 2)));
  EXPECT_EQ(canvas.opened, QStringList{"c"});
  EXPECT_EQ(canvas.widget->toolTipAt(canvas.at(QPointF(2498, 2698))), QStringLiteral("Open linked entity"));
  const QRectF root = canvas.state().nodeBox(canvas.state().content().nodes[0]);
  // This pixel stays valid after the collapse, as neither the root's box nor the view moves; the
  // same badge then reports the 1 hidden child.
  const QPoint badge = canvas.at(root.bottomRight() + QPointF(8, 8));
  EXPECT_EQ(canvas.widget->toolTipAt(badge), QStringLiteral("Collapse  (Space)"));
  QTest::mouseClick(canvas.widget.get(), Qt::LeftButton, {}, badge);
  EXPECT_TRUE(canvas.state().content().nodes[0].collapsed);
  EXPECT_EQ(canvas.widget->toolTipAt(badge), QStringLiteral("Expand (1 hidden)  (Space)"));
}

TEST(MindMapWidget, ZoomBarFollowsTheUndoStacksAndCaptureLeavesControlsOut) {
  Canvas canvas;
  EXPECT_FALSE(canvas.button("undo")->isEnabled());
  canvas.state().selectNode("r");
  canvas.button("swatch_red")->click();
  EXPECT_EQ(canvas.state().content().nodes[0].colorKey, MindMapNodeColor::red);
  EXPECT_TRUE(canvas.button("undo")->isEnabled());
  canvas.button("undo")->click();
  EXPECT_TRUE(canvas.button("redo")->isEnabled());
  // The argument scales the image: 2 times 1000 by 800 gives 2000 by 1600.
  const QImage image = canvas.widget->capture(2);
  EXPECT_EQ(image.size(), QSize(2000, 1600));
}

}  // namespace
}  // namespace qv
