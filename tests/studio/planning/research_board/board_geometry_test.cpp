/*
 * Checks the board's pure geometry: alignment guides, group frames, the group cycle test and grid
 * snapping. Elements are built in memory by two small helpers and passed straight to the
 * functions, so no canvas or widget is involved. Groups and members are tied together by id alone,
 * which lets the tests store nestings that loop.
 */
#include "studio/planning/research_board/board_geometry.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace qv {
namespace {

CanvasElement note(const char* id, QPointF at, QSizeF size = {200, 100}, const char* group = nullptr) {
  return CanvasElement(QString::fromLatin1(id), ElementType::text, at, size, {},
                       group ? std::optional<QString>(QString::fromLatin1(group)) : std::nullopt);
}

// Every group gets the same stored rectangle, so the differing frames expected below can come only
// from the members.
CanvasElement group(const char* id, const char* parent = nullptr) {
  return CanvasElement(QString::fromLatin1(id), ElementType::group, QPointF(5, 5), QSizeF(200, 150), {},
                       parent ? std::optional<QString>(QString::fromLatin1(parent)) : std::nullopt);
}

// The flag is true for a vertical guide, whose position is an x, and false for a horizontal one,
// whose position is a y.
AlignmentGuide v(double at) { return {true, at}; }
AlignmentGuide h(double at) { return {false, at}; }

TEST(BoardGeometry, GuidesFollowTheMovingBoxesEdgesInOrder) {
  struct Case {
    const char* name;
    QRectF moving;
    std::vector<QRectF> others;
    std::vector<AlignmentGuide> guides;
  };
  // Start, middle and end of the boxes are compared on each axis, and a gap of up to 6 counts.
  // Side by side, the right edge at 100 meets the left edge at 103, and the guide takes the moving
  // box's 100. Vertical guides come first, and two matches on one edge give two equal guides.
  const Case cases[] = {
      {"side by side", {0, 0, 100, 100}, {{103, 0, 100, 100}}, {v(100), h(0), h(50), h(100)}},
      {"exactly six apart", {0, 0, 100, 100}, {{106, 500, 10, 10}}, {v(100)}},
      {"just over six apart", {0, 0, 100, 100}, {{106.01, 500, 10, 10}}, {}},
      {"two others on the left edge", {0, 0, 100, 100}, {{-2, 500, 300, 1}, {3, 900, 300, 1}}, {v(0), v(0)}},
      // A box without width has one x value: it is compared once.
      {"zero width", {40, 0, 0, 10}, {{40, 500, 300, 1}}, {v(40)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(computeAlignmentGuides(c.moving, c.others), c.guides);
  }
}

TEST(BoardGeometry, GroupFramesWrapTheirMembersWithMarginAndTitleBand) {
  const std::vector<CanvasElement> elements{
      group("g"), note("a", {100, 100}, {200, 100}, "g"), note("b", {400, 300}, {200, 100}, "g"),
      group("small"), note("c", {0, 0}, {10, 10}, "small"),
      group("outer"), group("inner", "outer"), note("n", {1000, 1000}, {50, 50}, "inner"),
      group("empty"), group("hollow"), group("hollow-inner", "hollow"),
      note("loose", {-500, -500})};
  const auto bounds = computeGroupBounds(elements);
  // The members span (100, 100) to (600, 400). The frame adds 32 left, right and below and 72
  // above: the origin is (68, 28), the width 500 + 64 and the height 300 + 104.
  EXPECT_EQ(bounds.value("g"), (GroupFrame{{68, 28}, {564, 404}}));
  // The margins would make this frame 10 + 64 = 74 wide, so the 100 is a minimum width.
  EXPECT_EQ(bounds.value("small"), (GroupFrame{{-32, -72}, {100, 114}}));
  // A nested group adds no margin of its own: the outer frame wraps the same note and coincides
  // with the inner one.
  EXPECT_EQ(bounds.value("outer"), bounds.value("inner"));
  EXPECT_EQ(bounds.value("inner"), (GroupFrame{{968, 928}, {114, 154}}));
  EXPECT_FALSE(bounds.contains("empty"));
  // Holding another group is not enough for a frame; some note has to lie inside, at whatever
  // depth.
  EXPECT_FALSE(bounds.contains("hollow"));
  EXPECT_FALSE(bounds.contains("hollow-inner"));
  EXPECT_EQ(bounds.size(), 4);
}

TEST(BoardGeometry, FramesAreClampedToTheScene) {
  const std::vector<CanvasElement> elements{group("g"), note("a", {0, 0}, {40000, 40000}, "g")};
  // With margins the size would be 40064 by 40104. The size is cut to 40000, while the origin
  // keeps its negative offset.
  EXPECT_EQ(computeGroupBounds(elements).value("g"), (GroupFrame{{-32, -72}, {40000, 40000}}));
}

TEST(BoardGeometry, StoredGroupCyclesEndTheWalk) {
  // A inside B inside A, and a note in a group that names itself.
  const std::vector<CanvasElement> elements{group("A", "B"), group("B", "A"), group("S", "S"),
                                            note("n", {0, 0}, {10, 10}, "S")};
  const auto bounds = computeGroupBounds(elements);
  EXPECT_FALSE(bounds.contains("A"));
  EXPECT_FALSE(bounds.contains("B"));
  EXPECT_EQ(bounds.value("S"), (GroupFrame{{-32, -72}, {100, 114}}));
  // The walk up from A goes to B and back to A without meeting the note, so it has to stop by
  // itself and answer false.
  EXPECT_FALSE(boardWouldCreateGroupCycle(elements, note("x", {}, {}), elements[0]));
  EXPECT_TRUE(boardWouldCreateGroupCycle(elements, elements[1], elements[0]));
}

TEST(BoardGeometry, CycleTestIsTrueForTheGroupAndItsAncestors) {
  const std::vector<CanvasElement> elements{group("G1"), group("G2", "G1"), group("G3", "G2"), group("G4"),
                                            note("n", {0, 0})};
  struct Case {
    const char* element;
    const char* into;
    bool cycle;
  };
  // The parents of the target are followed upwards: G1 into G3 is a cycle because G3 lies in G2
  // and G2 in G1. The reverse, G3 into G1, is allowed.
  const Case cases[] = {{"G1", "G2", true},  {"G1", "G3", true},  {"G2", "G3", true}, {"G3", "G3", true},
                        {"G4", "G3", false}, {"G3", "G1", false}, {"n", "G3", false}, {"G2", "G4", false}};
  for (const Case& c : cases) {
    const auto find = [&](const char* id) {
      // The result of the search is dereferenced unchecked, so each id in the cases must exist in
      // elements.
      return *std::find_if(elements.begin(), elements.end(), [&](const CanvasElement& e) { return e.id == id; });
    };
    EXPECT_EQ(boardWouldCreateGroupCycle(elements, find(c.element), find(c.into)), c.cycle)
        << c.element << " into " << c.into;
  }
}

// With a step of 50, 75 is 1.5 steps and goes to 100, and -25 is half a step and goes to -50. The
// 1e300 case needs the rounding to stay in floating point, as no integer type could hold it.
TEST(BoardGeometry, SnappingRoundsHalvesAwayFromZero) {
  const std::pair<QPointF, QPointF> cases[] = {{{26, -25}, {50, -50}},  {{74.9, 124}, {50, 100}},
                                               {{75, 0}, {100, 0}},     {{-75, 24.99}, {-100, 0}},
                                               {{0, 0}, {0, 0}},        {{1e300, -1e300}, {1e300, -1e300}}};
  for (const auto& [in, out] : cases) EXPECT_EQ(snapToBoardGrid(in), out) << in.x() << "," << in.y();
}

}  // namespace
}  // namespace qv
