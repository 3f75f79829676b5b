/*
 * Drives the editing state of a mind map directly, with no widget and no fonts involved. Each test
 * builds a small map with known positions, makes the calls a canvas would make for clicks, drags
 * and keys, and then reads back content, selection and undo depth. Two measures are kept apart
 * throughout: undoDepth counts steps that can be taken back, while the fixture's counter counts
 * reports to the host, and some changes are reported without being a step. Many calls act on the
 * selected node, so the order of selecting and acting matters.
 */
#include "studio/planning/mind_map/mind_map_canvas_state.h"

#include "studio/planning/mind_map/mind_map_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

// Every box 100 x 40, whatever its text, so hit tests do not depend on fonts.
QSizeF fixedSize(const QString&) { return {100, 40}; }

// Holds the state under test together with a count of its change reports. The callback captures
// this, so a fixture must stay where it was built. The counter is declared first, so it is set to
// 0 before the state is constructed and outlives it.
struct Fixture {
  explicit Fixture(MindMapContent content)
      : state(std::move(content), [this](const MindMapContent&) { ++changes; }, fixedSize) {}
  int changes = 0;
  MindMapCanvasState state;
};

// Builds a map in which each node's text is its id and links get the ids "1", "2" and so on. A
// position is the top left corner of the node's box, so with the fixed size a node at (50, 0)
// covers x 50 to 150 and y 0 to 40.
MindMapContent placedMap(std::initializer_list<std::tuple<const char*, double, double>> nodes,
                         std::initializer_list<std::pair<const char*, const char*>> links = {}) {
  MindMapContent content;
  for (const auto& [id, x, y] : nodes) content.nodes.push_back(MindMapNode{.id = id, .text = id, .position = {x, y}});
  int n = 0;
  for (const auto& [from, to] : links) content.links.push_back({QString::number(++n), from, to});
  return content;
}

// Reads through the pointer without checking it, so the id has to exist in the map.
QPointF positionOf(const MindMapCanvasState& state, const char* id) { return state.content().nodeById(id)->position; }

TEST(MindMapCanvasState, UndoKeepsAHundredStepsAndRedoFollowsTheRules) {
  Fixture f(placedMap({{"a", 0, 0}}));
  // Sets the same colour 101 times. Each call counts as a step and is reported, even though only
  // the first one changes anything, so the stack overflows its limit of 100 by one.
  for (int i = 1; i <= 101; ++i) f.state.updateNodeColor("a", MindMapNodeColor::gold);
  EXPECT_EQ(f.state.undoDepth(), 100);
  EXPECT_EQ(f.changes, 101);
  for (int i = 0; i < 100; ++i) f.state.undo();
  EXPECT_FALSE(f.state.canUndo());
  const int before = f.changes;
  f.state.undo();  // the 101st does nothing
  EXPECT_EQ(f.changes, before);
  // The oldest snapshot (the original colour) was dropped: the earliest state left is the first change.
  EXPECT_EQ(f.state.content().nodes[0].colorKey, MindMapNodeColor::gold);

  // All 100 steps are on the redo stack here. Two redos and one undo leave 99 there.
  f.state.redo();
  f.state.redo();
  f.state.undo();  // an undo after a redo keeps the rest of the redo stack
  EXPECT_TRUE(f.state.canRedo());
  f.state.nudgeSelection(1, 1);  // nothing selected: no step
  f.state.selectNode("a");
  // A real step, unlike the undo before it, empties the redo stack.
  f.state.nudgeSelection(8, 0);
  EXPECT_FALSE(f.state.canRedo());
  EXPECT_EQ(positionOf(f.state, "a"), QPointF(8, 0));
}

TEST(MindMapCanvasState, UndoThatRemovesTheSelectionClearsIt) {
  Fixture f(placedMap({{"a", 0, 0}}));
  f.state.selectNode("a");
  // A new node goes straight into editing, with its default text ready to be replaced.
  const QString added = f.state.addNode({10, 10});
  EXPECT_EQ(f.state.editingNodeId(), added);
  EXPECT_EQ(f.state.editText(), QStringLiteral("New Node"));
  f.state.secondaryTapNode("a");
  f.state.startEditing(added);
  // Takes back the adding of the node that is being edited. Neither the selection nor the editing
  // id may go on naming a node that no longer exists.
  f.state.undo();
  EXPECT_FALSE(f.state.selectedNodeId());
  EXPECT_FALSE(f.state.editingNodeId());
  EXPECT_EQ(f.state.content().nodes.size(), 1u);
}

TEST(MindMapCanvasState, ADragIsOneStepReportedAtItsEnd) {
  Fixture f(placedMap({{"a", 0, 0}, {"b", 200, 0}, {"c", 400, 0}}, {{"a", "b"}}));
  f.state.secondaryTapNode("a");  // a and b
  f.state.dragStart("b");
  // Moves are increments and add up: twice (5, 5) carries the whole group by (10, 10). Nothing is
  // reported until dragEnd, so the host sees a drag as one change.
  f.state.dragMove("b", {5, 5});
  f.state.dragMove("b", {5, 5});
  EXPECT_EQ(f.changes, 0);
  f.state.dragEnd();
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(positionOf(f.state, "a"), QPointF(10, 10));
  EXPECT_EQ(positionOf(f.state, "b"), QPointF(210, 10));
  EXPECT_EQ(f.state.undoDepth(), 1);

  f.state.dragStart("c");  // outside the group: c alone
  EXPECT_EQ(f.state.selectedNodeId(), QStringLiteral("c"));
  EXPECT_TRUE(f.state.multiSelection().isEmpty());
  f.state.dragMove("c", {1, 0});
  f.state.dragEnd();
  EXPECT_EQ(positionOf(f.state, "a"), QPointF(10, 10));

  f.state.dragStart("c");  // a drag that ends where it began still counts
  f.state.dragEnd();
  // The three steps are the group drag, the move of c and the drag that moved nothing. Undoing all
  // three therefore brings a back to its start.
  EXPECT_EQ(f.state.undoDepth(), 3);
  f.state.undo();
  f.state.undo();
  f.state.undo();
  EXPECT_EQ(positionOf(f.state, "a"), QPointF(0, 0));
}

TEST(MindMapCanvasState, RightClickAndMarqueeSelectGroups) {
  MindMapContent content = placedMap({{"a", 0, 0}, {"b", 200, 0}, {"c", 400, 0}, {"far", 1000, 1000}},
                                 {{"a", "b"}, {"b", "c"}});
  content.nodes[0].collapsed = true;
  Fixture f(std::move(content));
  // Follows the links onward from a to b and to c. The node without a link to them stays out.
  f.state.secondaryTapNode("a");
  EXPECT_EQ(f.state.multiSelection(), (QSet<QString>{"a", "b", "c"}));  // hidden ones included

  f.state.toggleBoxSelect();
  // This rectangle covers the boxes of b at x 200 to 300 and c at x 400 to 500, while a ends at x
  // 100. Both are hidden under the collapsed a, so nothing is selected, but box-select mode ends
  // all the same.
  f.state.marqueeStart({150, -10});
  f.state.marqueeMove({600, 100});
  f.state.finishMarquee();  // only hidden nodes inside
  EXPECT_TRUE(f.state.multiSelection().isEmpty());
  EXPECT_FALSE(f.state.boxSelectMode());

  f.state.toggleBoxSelect();
  f.state.marqueeStart({-50, -50});
  // The rectangle and the box share just the point (0, 0). An overlap without area does not count
  // as a hit.
  f.state.marqueeMove({0, 0});  // touches a's corner only
  f.state.finishMarquee();
  EXPECT_TRUE(f.state.multiSelection().isEmpty());

  f.state.toggleBoxSelect();
  f.state.finishMarquee();  // no points: stays in box-select mode
  EXPECT_TRUE(f.state.boxSelectMode());
  // Needs no further toggle, because the finish without points left the mode on. The rectangle
  // spans all four nodes, and only the two visible ones are taken, unlike the right click above,
  // which takes hidden ones too.
  f.state.marqueeStart({-10, -10});
  f.state.marqueeMove({1100, 1100});
  f.state.finishMarquee();
  EXPECT_EQ(f.state.multiSelection(), (QSet<QString>{"a", "far"}));
}

TEST(MindMapCanvasState, EditingCommitsOnlyChangedText) {
  Fixture f(placedMap({{"a", 0, 0}}));
  f.state.startEditing("a");
  // Nothing was typed, so ending the edit leaves no step behind.
  f.state.stopEditing();
  EXPECT_EQ(f.state.undoDepth(), 0);
  f.state.startEditing("a");
  // An empty text is a valid change: it is stored and counts as one step.
  f.state.setEditText(QString());
  f.state.escape();  // Escape keeps what was typed
  EXPECT_EQ(f.state.content().nodes[0].text, QString());
  EXPECT_EQ(f.state.undoDepth(), 1);
  EXPECT_FALSE(f.state.editingNodeId());
  f.state.selectNode("a");
  f.state.startEditing("a");
  // The node is selected and would move by 8, but while its text is being edited the nudge has no
  // effect.
  f.state.nudgeSelection(8, 0);  // no nudge while editing
  EXPECT_EQ(positionOf(f.state, "a"), QPointF(0, 0));
}

// Each child is placed 180 away from its parent. A parent at the centre (2500, 2500) has no
// direction of its own, so the fan starts to the right at 0 and then alternates: 30 degrees to one
// side, 30 to the other, then 60.
TEST(MindMapCanvasState, ChildrenFanOutAroundTheParentsDirection) {
  Fixture f(placedMap({{"p", 2500, 2500}}));
  f.state.content();
  const double pi = std::acos(-1.0);
  const double angles[] = {0, -pi / 6, pi / 6, -pi / 3};
  for (double angle : angles) {
    // addChildNode works on the selected node, so p is selected again in each round to make all
    // four children siblings.
    f.state.selectNode("p");
    f.state.addChildNode();
    const MindMapNode& child = f.state.content().nodes.back();
    EXPECT_NEAR(child.position.x(), 2500 + 180 * std::cos(angle), 1e-9);
    EXPECT_NEAR(child.position.y(), 2500 + 180 * std::sin(angle), 1e-9);
  }
  EXPECT_EQ(f.state.content().links.size(), 4u);

  // A parent up and to the left of the centre sends its first child further that way.
  Fixture g(placedMap({{"p", 2400, 2400}}));
  g.state.selectNode("p");
  g.state.addChildNode();
  // The parent lies at (-100, -100) from the centre, which is a diagonal direction. Each
  // coordinate changes by 180 / sqrt(2), about 127.3, so the child lands near (2272.7, 2272.7).
  const QPointF child = g.state.content().nodes.back().position;
  EXPECT_NEAR(child.x(), 2400 - 180 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(child.y(), 2400 - 180 / std::sqrt(2.0), 1e-9);
}

// A child added to a collapsed parent would be hidden at once, so the parent is expanded as well.
// That expansion is not part of the step: undo removes the child and leaves the parent open. The
// child takes over its parent's colour.
TEST(MindMapCanvasState, AddingAChildExpandsOutsideTheUndoStep) {
  MindMapContent content = placedMap({{"p", 2500, 2500}, {"k", 2600, 2600}}, {{"p", "k"}});
  content.nodes[0].colorKey = MindMapNodeColor::red;
  content.nodes[0].collapsed = true;
  Fixture f(std::move(content));
  f.state.selectNode("p");
  f.state.addChildNode();
  EXPECT_EQ(f.state.content().nodes.back().colorKey, MindMapNodeColor::red);
  f.state.undo();
  EXPECT_FALSE(f.state.content().nodes[0].collapsed);
  EXPECT_EQ(f.state.content().nodes.size(), 2u);
}

TEST(MindMapCanvasState, DeletePromptCountsTheWholeBranch) {
  // The links are listed out of order on purpose of the walk: from b it must reach c, and from c
  // it must reach d through a link that comes earlier in the list.
  Fixture f(placedMap({{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}, {"d", 0, 0}}, {{"a", "b"}, {"c", "d"}, {"b", "c"}}));
  const auto single = f.state.deletePrompt("d");
  EXPECT_EQ(single->title, QStringLiteral("Delete node?"));
  EXPECT_EQ(single->message, QStringLiteral("This node will be removed from the mind map."));
  const auto branch = f.state.deletePrompt("b");  // b -> c was made in linking mode: c and d go too
  EXPECT_EQ(branch->title, QStringLiteral("Delete branch?"));
  EXPECT_EQ(branch->message, QStringLiteral("This node and its 2 child nodes will be removed."));
  // An id that is not in the map gives no prompt at all.
  EXPECT_FALSE(f.state.deletePrompt("ghost"));
  f.state.selectNode("c");
  // Removes b, c and d. The link from a to b goes as well, since one of its ends is gone, and the
  // selection is cleared because c was part of the branch.
  f.state.deleteNodes(branch->subtree);
  EXPECT_EQ(f.state.content().nodes.size(), 1u);
  EXPECT_TRUE(f.state.content().links.empty());
  EXPECT_FALSE(f.state.selectedNodeId());
}

TEST(MindMapCanvasState, ExpandingPushesOthersAsideInOneStep) {
  // With boxes 40 high, k covers y 300 to 340 and other covers 310 to 350, so they overlap as soon
  // as k is shown. The other node ends at 375, which is 35 below the lower edge of k.
  MindMapContent content = placedMap({{"p", 0, 0}, {"k", 0, 300}, {"other", 0, 310}}, {{"p", "k"}});
  content.nodes[0].collapsed = true;
  Fixture f(std::move(content));
  f.state.toggleCollapse("p");
  EXPECT_EQ(positionOf(f.state, "k"), QPointF(0, 300));      // the branch stays
  EXPECT_EQ(positionOf(f.state, "other"), QPointF(0, 375));  // pushed below the child
  EXPECT_EQ(f.state.undoDepth(), 1);
  // The collapsed flag and the pushed node come back together, because expanding and pushing are
  // one step.
  f.state.undo();
  EXPECT_TRUE(f.state.content().nodes[0].collapsed);
  EXPECT_EQ(positionOf(f.state, "other"), QPointF(0, 310));
  f.state.redo();
  f.state.toggleCollapse("p");  // collapsing moves nothing
  EXPECT_EQ(positionOf(f.state, "other"), QPointF(0, 375));
}

TEST(MindMapCanvasState, LinkingRules) {
  Fixture f(placedMap({{"a", 0, 0}, {"b", 200, 0}, {"c", 400, 0}}, {{"b", "a"}}));
  f.state.toggleLink();  // nothing selected: nothing happens
  EXPECT_FALSE(f.state.linkMode());

  // Outside link mode a tap selects. In link mode the selected node is the source and the tapped
  // one the target.
  f.state.tapNode("a");
  f.state.toggleLink();
  f.state.tapNode("a");  // the selected node itself ends linking and stays selected
  EXPECT_FALSE(f.state.linkMode());
  EXPECT_EQ(f.state.selectedNodeId(), QStringLiteral("a"));

  f.state.toggleLink();
  // An existing link counts in either direction, so a to b is refused when b to a is there. The
  // attempt still ends link mode and clears the selection.
  f.state.tapNode("b");  // b already links to a: no step
  EXPECT_FALSE(f.state.linkMode());
  EXPECT_FALSE(f.state.selectedNodeId());
  EXPECT_EQ(f.state.undoDepth(), 0);

  f.state.tapNode("a");
  f.state.toggleLink();
  // The new link runs from the selected node to the tapped one and is the first step of this test.
  f.state.tapNode("c");
  EXPECT_EQ(f.state.content().links.size(), 2u);
  EXPECT_EQ(f.state.content().links.back().fromNodeId, QStringLiteral("a"));
  EXPECT_EQ(f.state.content().links.back().toNodeId, QStringLiteral("c"));
  EXPECT_FALSE(f.state.linkMode());
  EXPECT_EQ(f.state.undoDepth(), 1);
}

TEST(MindMapCanvasState, ColoursEntitiesAndAutoLayoutAreSteps) {
  Fixture f(placedMap({{"r", 0, 0}, {"a", 0, 0}}, {{"r", "a"}}));
  f.state.updateNodeColor("r", MindMapNodeColor::primary);  // same colour still counts
  EXPECT_EQ(f.state.undoDepth(), 1);
  f.state.linkEntity("a", {"scene", "0f1e2d3c-0000-4000-8000-000000000001", "Harbour Night", std::nullopt});
  EXPECT_TRUE(f.state.content().nodeById("a")->hasEntityLink());
  // linkEntity names its node, but unlinkEntity takes the selected one, so a has to be selected
  // first.
  f.state.selectNode("a");
  f.state.unlinkEntity();
  EXPECT_FALSE(f.state.content().nodeById("a")->entityTitle);
  // The fourth step, after the colour, the link and the unlink. The root is placed at the centre,
  // (2500, 2500). A map without nodes has nothing to arrange and gets no step.
  f.state.autoLayout();
  EXPECT_EQ(positionOf(f.state, "r"), QPointF(2500, 2500));
  EXPECT_EQ(f.state.undoDepth(), 4);
  Fixture empty(MindMapContent{});
  empty.state.autoLayout();
  EXPECT_EQ(empty.state.undoDepth(), 0);
}

TEST(MindMapCanvasState, FindCyclesMatchesAndRevealsHiddenOnes) {
  // r leads to x and x to y, with both r and x collapsed, so two of the three matches are hidden
  // when the search begins.
  MindMapContent content = placedMap({{"r", 0, 0}, {"x", 0, 0}, {"y", 0, 0}, {"z", 0, 0}}, {{"r", "x"}, {"x", "y"}});
  content.nodes[0].text = "Harbour";
  content.nodes[1].text = "Old harbour";
  content.nodes[1].collapsed = true;
  content.nodes[2].text = "HARBOUR lights";
  content.nodes[3].text = "Quay";
  content.nodes[0].collapsed = true;
  Fixture f(std::move(content));
  f.state.openSearch();

  EXPECT_FALSE(f.state.runSearch(QStringLiteral("   ")));
  EXPECT_TRUE(f.state.searchMatches().isEmpty());

  // The query is trimmed and compared without regard to case, and the matches are listed in node
  // order. The first one, r, is visible already, so nothing is expanded and the host hears
  // nothing.
  EXPECT_EQ(f.state.runSearch(QStringLiteral(" harBOUR ")), QStringLiteral("r"));
  EXPECT_EQ(f.state.searchMatches(), (QStringList{"r", "x", "y"}));
  EXPECT_EQ(f.changes, 0);
  EXPECT_EQ(f.state.nextMatch(), QStringLiteral("x"));  // expands r: the host hears of it
  EXPECT_FALSE(f.state.content().nodes[0].collapsed);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.state.nextMatch(), QStringLiteral("y"));  // expands x
  EXPECT_FALSE(f.state.content().nodes[1].collapsed);
  EXPECT_EQ(f.changes, 2);
  // Expanding for a match is reported to the host but is not something to undo.
  EXPECT_EQ(f.state.undoDepth(), 0);
  EXPECT_EQ(f.state.selectedNodeId(), QStringLiteral("y"));
  // After the last match the search wraps round to the first.
  EXPECT_EQ(f.state.nextMatch(), QStringLiteral("r"));

  f.state.deleteNodes({"x"});
  // The list of matches is not rebuilt by the deletion, so x still has its place at index 1. The
  // index moves there, but no node is returned.
  EXPECT_FALSE(f.state.nextMatch());  // deleted since: skipped quietly
  EXPECT_EQ(f.state.matchIndex(), 1);

  f.state.escape();
  EXPECT_FALSE(f.state.searchOpen());
  // Escape closes the search and keeps its results; closeSearch also clears the text and the
  // matches.
  EXPECT_EQ(f.state.searchMatches().size(), 3);
  f.state.closeSearch();
  EXPECT_TRUE(f.state.searchText().isEmpty());
  EXPECT_TRUE(f.state.searchMatches().isEmpty());
  EXPECT_FALSE(f.state.nextMatch());
}

TEST(MindMapCanvasState, HitTestSkipsHiddenNodesAndPrefersLaterOnes) {
  MindMapContent content = placedMap({{"a", 0, 0}, {"b", 50, 0}, {"c", 300, 0}}, {{"c", "b"}});
  Fixture f(std::move(content));
  // The point lies in both boxes, a covering x 0 to 100 and b covering 50 to 150. The later node
  // in the list wins.
  EXPECT_EQ(f.state.nodeAt({60, 10})->id, QStringLiteral("b"));
  // Hides b, which hangs below c by its link although it lies elsewhere on the canvas. The node
  // beneath it becomes reachable.
  f.state.toggleCollapse("c");
  EXPECT_EQ(f.state.nodeAt({60, 10})->id, QStringLiteral("a"));
  EXPECT_EQ(f.state.nodeAt({2000, 2000}), nullptr);
  EXPECT_EQ(f.state.descendantCount("c"), 1);
}

// A dragged node is found where it now lies, and the one it left uncovered where it was; an undo
// puts both back.
TEST(MindMapCanvasState, HitTestFollowsAMovedNode) {
  Fixture f(placedMap({{"a", 0, 0}, {"b", 50, 0}}));
  f.state.dragStart("b");
  // Takes b from (50, 0) to (450, 300).
  f.state.dragMove("b", {400, 300});
  f.state.dragEnd();
  EXPECT_EQ(f.state.nodeAt({60, 10})->id, QStringLiteral("a"));
  EXPECT_EQ(f.state.nodeAt({460, 310})->id, QStringLiteral("b"));
  f.state.marqueeStart({440, 290});
  // Covers only a corner of 20 by 20 of b's box, so a partial overlap is enough to be selected.
  f.state.marqueeMove({470, 320});
  f.state.finishMarquee();
  EXPECT_EQ(f.state.multiSelection(), (QSet<QString>{QStringLiteral("b")}));
  f.state.undo();
  EXPECT_EQ(f.state.nodeAt({60, 10})->id, QStringLiteral("b"));
  EXPECT_EQ(f.state.nodeAt({460, 310}), nullptr);
}

}  // namespace
}  // namespace qv
