/*
 * Checks the graph rules and geometry behind a mind map: finding the root, children, descendants
 * and hidden nodes, measuring a node's box, placing nodes in rings and pushing overlapping boxes
 * apart. Graphs are built from ids and links, and the cases include cycles, shared children and
 * links to ids without a node, since the walks must end and stay fast on these too. The layout is
 * centred on (2500, 2500), with y growing downwards.
 */
#include "studio/planning/mind_map/mind_map_layout.h"

#include "studio/theme/assets_directory.h"
#include "tests/support/required_asset.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

namespace qv {
namespace {

MindMapContent mapOf(std::initializer_list<const char*> ids, std::initializer_list<std::pair<const char*, const char*>> links) {
  MindMapContent content;
  for (const char* id : ids) content.nodes.push_back(MindMapNode{.id = id, .text = id});
  int n = 0;
  for (const auto& [from, to] : links) content.links.push_back({QString::number(++n), from, to});
  return content;
}

QSet<QString> ids(std::initializer_list<const char*> list) {
  QSet<QString> set;
  for (const char* id : list) set.insert(id);
  return set;
}

// The expected coordinates are rounded to two decimals, so half of the last one is allowed.
void expectNear(const QPointF& actual, double x, double y) {
  EXPECT_NEAR(actual.x(), x, 0.005);
  EXPECT_NEAR(actual.y(), y, 0.005);
}

TEST(MindMapStructure, RootIsTheFirstNodeNoLinkPointsTo) {
  EXPECT_FALSE(mindMapRootId(MindMapContent{}).has_value());
  // Neither A nor C has a link pointing to it, and A comes first. In the cycle below no node is
  // free of incoming links, so the first node stands in.
  EXPECT_EQ(*mindMapRootId(mapOf({"A", "B", "C"}, {{"A", "B"}, {"C", "B"}})), QStringLiteral("A"));
  EXPECT_EQ(*mindMapRootId(mapOf({"A", "B"}, {{"A", "B"}, {"B", "A"}})), QStringLiteral("A"));
  // A link from an unknown id is no child of anything but still makes its target a non-root.
  const MindMapContent dangling = mapOf({"A", "B"}, {{"ghost", "A"}, {"B", "nobody"}});
  EXPECT_EQ(*mindMapRootId(dangling), QStringLiteral("B"));
  const auto children = mindMapChildIds(dangling);
  EXPECT_TRUE(children.value("A").isEmpty());
  EXPECT_EQ(children.value("B"), QStringList{"nobody"});
  EXPECT_FALSE(children.contains("ghost"));
}

TEST(MindMapStructure, ChildrenDescendantsAndHiddenNodes) {
  const MindMapContent shared = mapOf({"A", "B", "C"}, {{"A", "B"}, {"C", "B"}, {"A", "B"}});
  EXPECT_EQ(mindMapChildIds(shared).value("A"), (QStringList{"B", "B"}));
  EXPECT_EQ(mindMapChildIds(shared).value("C"), QStringList{"B"});

  const MindMapContent cycle = mapOf({"A", "B"}, {{"A", "B"}, {"B", "A"}});
  // The walk from A comes back to A, so in a cycle a node counts among its own descendants.
  // mindMapSubtree adds the starting node to what lies below it.
  EXPECT_EQ(mindMapDescendants(cycle, "A"), ids({"A", "B"}));
  EXPECT_EQ(mindMapSubtree(shared, "C"), ids({"B", "C"}));

  MindMapContent nested = mapOf({"A", "B", "C", "D"}, {{"A", "B"}, {"B", "C"}, {"C", "D"}});
  nested.nodes[0].collapsed = true;
  nested.nodes[1].collapsed = true;
  // A is collapsed but stays visible itself; what lies below it is hidden at any depth, including
  // the collapsed B.
  EXPECT_EQ(mindMapHiddenNodeIds(nested), ids({"B", "C", "D"}));
}

TEST(MindMapStructure, MeasuresOneBoldLineWithPadding) {
  const QSizeF blank = measureMindMapNode(QString());
  EXPECT_EQ(blank, measureMindMapNode(QStringLiteral(" ")));
  const QSizeF longer = measureMindMapNode(QStringLiteral("A longer label"));
  EXPECT_GT(longer.width(), blank.width());
  EXPECT_EQ(longer.height(), blank.height());
  EXPECT_GT(blank.width(), 32);
  EXPECT_GT(blank.height(), 16);
}

// The box sizes the studio's own interface font gives: the text's advance (kerning included) at 16 px
// bold plus 32, and Inter's line height (ascent 15.5 + descent 3.859375 at 16 px) plus 16.
TEST(MindMapStructure, BoxSizesFollowTheInterfaceFontsMetrics) {
  const QString fonts = assetsDirectory() + QStringLiteral("/fonts/");
  const bool installed = QFontDatabase::addApplicationFont(fonts + "Inter-Regular.otf") >= 0 &&
                         QFontDatabase::addApplicationFont(fonts + "Inter-Bold.otf") >= 0;
  QV_REQUIRE_INSTALLED(installed, "The Inter typeface");
  const QFont before = QGuiApplication::font();
  QFont interfaceFont(QStringLiteral("Inter"));
  // The 14 px set here does not reach the boxes, which are measured at 16 px: Story comes to
  // 74.546875, an advance of 42.546875 plus 32.
  interfaceFont.setPixelSize(14);
  QGuiApplication::setFont(interfaceFont);

  struct Case {
    const char* text;
    double width;
  };
  const Case cases[] = {
      {"", 35.703125},                 // measured as one space
      {"A longer label", 139.328125},  // no kerning pair: the glyphs' own advances
      {"Story", 74.546875},
      {"Wren", 73.625},                // "We" kerns closer than the glyphs' advances
      {"Harbour Lights", 148.46875},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QSizeF size = measureMindMapNode(QString::fromUtf8(c.text));
    EXPECT_NEAR(size.width(), c.width, 0.001);
    EXPECT_NEAR(size.height(), 35.359375, 0.001);
  }
  // The application font is shared by the whole process, so it is put back; otherwise later tests
  // would measure with Inter.
  QGuiApplication::setFont(before);
}

// Each child gets a slice of its parent's angle in proportion to its leaves and sits in the middle
// of it, 220 further out per level. The root's circle starts straight up, at -90 degrees. In the
// weighted map A has two of three leaves, so its slice runs from -90 to 150 and A sits at 30
// degrees: 2500 + 220 cos 30 = 2690.53 and 2500 + 220 sin 30 = 2610. A1 takes the first half of
// that slice and sits at -30 degrees, 440 out.
TEST(MindMapLayout, PlacesRingsBySharesOfLeaves) {
  EXPECT_TRUE(mindMapAutoLayout(MindMapContent{}).isEmpty());
  const auto single = mindMapAutoLayout(mapOf({"R"}, {}));
  EXPECT_EQ(single.size(), 1);
  expectNear(single.value("R"), 2500, 2500);

  const auto three = mindMapAutoLayout(mapOf({"R", "A", "B", "C"}, {{"R", "A"}, {"R", "B"}, {"R", "C"}}));
  expectNear(three.value("A"), 2690.53, 2390);
  expectNear(three.value("B"), 2500, 2720);
  expectNear(three.value("C"), 2309.47, 2390);

  const auto weighted = mindMapAutoLayout(
      mapOf({"R", "A", "B", "A1", "A2"}, {{"R", "A"}, {"R", "B"}, {"A", "A1"}, {"A", "A2"}}));
  expectNear(weighted.value("A"), 2690.53, 2610);
  expectNear(weighted.value("A1"), 2881.05, 2280);
  expectNear(weighted.value("A2"), 2500, 2940);
  expectNear(weighted.value("B"), 2309.47, 2390);
}

TEST(MindMapLayout, UnreachableNodesGoInARowAndCyclesEnd) {
  const auto loose = mindMapAutoLayout(mapOf({"A", "B", "C"}, {}));
  expectNear(loose.value("A"), 2500, 2500);
  // Nodes the root does not reach stand in a row, here 660 below the centre and 160 apart.
  expectNear(loose.value("B"), 2350, 3160);
  expectNear(loose.value("C"), 2510, 3160);

  const auto cycle = mindMapAutoLayout(mapOf({"A", "B"}, {{"A", "B"}, {"B", "A"}}));
  expectNear(cycle.value("A"), 2500, 2500);
  expectNear(cycle.value("B"), 2500, 2720);

  // A link to an id no node has still takes its slice and a position.
  const auto dangling = mindMapAutoLayout(mapOf({"R", "A"}, {{"R", "A"}, {"R", "ghost"}}));
  EXPECT_TRUE(dangling.contains("ghost"));
  // A and ghost share the circle equally, so A's half runs from -90 to 90 degrees and its middle
  // is 0.
  expectNear(dangling.value("A"), 2500 + 220 * std::cos(0), 2500 + 220 * std::sin(0));
}

TEST(MindMapLayout, SharedBranchesAreCountedUnderEveryParent) {
  // A and B both lead to S, which has two leaves: A and B count two leaves each, C one.
  const auto shared = mindMapAutoLayout(mapOf({"R", "A", "B", "C", "S", "S1", "S2"},
                                              {{"R", "A"}, {"R", "B"}, {"R", "C"}, {"A", "S"}, {"B", "S"},
                                               {"S", "S1"}, {"S", "S2"}}));
  // A counts two of five leaves, a slice of 144 degrees from -90, so its middle is at -18 degrees.
  const double pi = std::acos(-1.0), aAngle = -pi / 2 + 2 * pi * 2 / 5 / 2;
  expectNear(shared.value("A"), 2500 + 220 * std::cos(aAngle), 2500 + 220 * std::sin(aAngle));
}

TEST(MindMapLayout, LayersOfSharedChildrenStayFast) {
  // Thirty layers of two nodes, each linked to both of the next layer: 2^30 paths through the map.
  MindMapContent content;
  content.nodes.push_back(MindMapNode{.id = "root"});
  QStringList previous{"root"};
  for (int layer = 0; layer < 30; ++layer) {
    QStringList current;
    for (int k = 0; k < 2; ++k) {
      const QString id = QStringLiteral("n%1_%2").arg(layer).arg(k);
      content.nodes.push_back(MindMapNode{.id = id});
      current.append(id);
      for (const QString& parent : previous) content.links.push_back({parent + id, parent, id});
    }
    previous = current;
  }
  const auto positions = mindMapAutoLayout(content);
  // The root plus 30 layers of 2 gives 61 nodes, and a node with two parents still gets one
  // position.
  EXPECT_EQ(positions.size(), qsizetype(content.nodes.size()));
}

TEST(MindMapSeparation, PushesAlongTheSmallerOverlap) {
  struct Case {
    const char* name;
    QPointF movable, anchored, expected;
  };
  // Boxes 184 apart do not overlap, and a push ends one unit beyond that: at 150 apart the box
  // moves 35 to the left, to 185. Downwards it takes 75 to clear a box at the same height, so from
  // (100, 50) the box moves 25. The push goes along the axis that needs less: for an offset of
  // (150, 10) that is 35 across against 65 vertically.
  const Case cases[] = {
      {"same place: down by 75", {0, 0}, {0, 0}, {0, 75}},
      {"vertical overlap smaller: down by 75", {0, 0}, {100, 0}, {0, 75}},
      {"horizontal overlap smaller: left by 35", {0, 0}, {150, 10}, {-35, 0}},
      {"touching edges stay", {0, 0}, {184, 0}, {0, 0}},
      {"below and right: pushed further", {100, 50}, {0, 0}, {100, 75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = mindMapSeparateOverlaps(ids({"anchor"}), {{"move", c.movable}, {"anchor", c.anchored}});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.front().first, QStringLiteral("move"));
    EXPECT_EQ(result.front().second, c.expected);
  }
}

TEST(MindMapSeparation, MovesApplyAtOnceAndEveryMovableIdIsReturned) {
  // The first box moves away from the second at once, so the second (checked later) stays.
  const auto result = mindMapSeparateOverlaps({}, {{"a", {0, 0}}, {"b", {0, 0}}});
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].second, QPointF(0, 75));
  EXPECT_EQ(result[1].second, QPointF(0, 0));

  // An anchor id without a box holds nothing in place: both boxes remain movable and are returned.
  const auto foreignAnchor = mindMapSeparateOverlaps(ids({"elsewhere"}), {{"x", {0, 0}}, {"y", {1000, 0}}});
  EXPECT_EQ(foreignAnchor.size(), 2u);
}

// The top box asks for 25 down and the bottom one for 25 up. The pushes are added up before the
// box moves; applied in turn, the first would bring it to 75, closer to the bottom box.
TEST(MindMapSeparation, OpposingPushesCancel) {
  const auto result = mindMapSeparateOverlaps(
      ids({"top", "bottom"}), {{"top", {0, 0}}, {"middle", {0, 50}}, {"bottom", {0, 100}}});
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result.front().second, QPointF(0, 50));
}

}  // namespace
}  // namespace qv
