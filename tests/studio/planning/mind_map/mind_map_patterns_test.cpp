/*
 * Checks the ready-made mind map patterns: their order, the nodes and links a build gives for a
 * root text, and the freshness of the ids. The root comes first in nodes and takes the text passed
 * in; in the ring patterns links[i] leads from it to nodes[i + 1]. Tests address nodes and links
 * by index, so the order in which a pattern adds them matters.
 */
#include "studio/planning/mind_map/mind_map_patterns.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

TEST(MindMapPatterns, EightPatternsBlankFirst) {
  const auto& all = MindMapPatternTemplate::all();
  QStringList ids;
  for (const auto& pattern : all) ids.append(pattern.id);
  // The comparison covers order as well as ids, so adding or moving a pattern means changing this
  // list.
  EXPECT_EQ(ids, (QStringList{"blank", "radial", "character_map", "plot_outline", "world_building",
                              "scene_breakdown", "pros_and_cons", "theme_exploration"}));
  EXPECT_EQ(MindMapPatternTemplate::prosAndCons().name, QStringLiteral("Pros & Cons"));
  const MindMapContent blank = MindMapPatternTemplate::blank().build(QStringLiteral("Saga"));
  ASSERT_EQ(blank.nodes.size(), 1u);
  EXPECT_TRUE(blank.links.empty());
  EXPECT_EQ(blank.nodes[0].colorKey, MindMapNodeColor::teal);
  EXPECT_EQ(blank.nodes[0].position, QPointF(2500, 2500));
}

// Child i of n sits at -90 + 360 i / n degrees, and as y grows downwards, rising angles go
// clockwise. In the radial pattern, with six children at a radius of 270, the second is at -30
// degrees: 2500 + 270 cos 30 = 2733.83 and 2500 - 135 = 2365. The five theme children at radius
// 280 stand 72 degrees apart, so the second is at -18.
TEST(MindMapPatterns, RingsStartAboveTheRootAndGoClockwise) {
  struct Case {
    const MindMapPatternTemplate* pattern;
    std::vector<QPointF> points;
    std::vector<MindMapNodeColor> colours;
  };
  using C = MindMapNodeColor;
  const std::vector<QPointF> six280 = {{2500, 2220},    {2742.49, 2360}, {2742.49, 2640},
                                       {2500, 2780},    {2257.51, 2640}, {2257.51, 2360}};
  const std::vector<C> sixColours = {C::sage, C::gold, C::red, C::teal, C::primary, C::grey};
  const Case cases[] = {
      {&MindMapPatternTemplate::radial(),
       {{2500, 2230}, {2733.83, 2365}, {2733.83, 2635}, {2500, 2770}, {2266.17, 2635}, {2266.17, 2365}},
       sixColours},
      {&MindMapPatternTemplate::characterMap(), six280, sixColours},
      {&MindMapPatternTemplate::worldBuilding(), six280, sixColours},
      {&MindMapPatternTemplate::sceneBreakdown(), six280, sixColours},
      {&MindMapPatternTemplate::themeExploration(),
       {{2500, 2220}, {2766.30, 2413.48}, {2664.58, 2726.52}, {2335.42, 2726.52}, {2233.70, 2413.48}},
       {C::sage, C::gold, C::red, C::teal, C::primary}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern->id.toStdString());
    const MindMapContent content = c.pattern->build(QStringLiteral("Novel"));
    ASSERT_EQ(content.nodes.size(), c.points.size() + 1);
    ASSERT_EQ(content.links.size(), c.points.size());
    EXPECT_EQ(content.nodes[0].text, QStringLiteral("Novel"));
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      // The node index is one ahead of the link index, because node 0 is the root and no link
      // leads to it.
      const MindMapNode& child = content.nodes[i + 1];
      EXPECT_NEAR(child.position.x(), c.points[i].x(), 0.005);
      EXPECT_NEAR(child.position.y(), c.points[i].y(), 0.005);
      EXPECT_EQ(child.colorKey, c.colours[i]);
      EXPECT_EQ(content.links[i].fromNodeId, content.nodes[0].id);
      EXPECT_EQ(content.links[i].toNodeId, child.id);
    }
  }
  EXPECT_EQ(MindMapPatternTemplate::radial().build("x").nodes[1].text, QStringLiteral("Idea 1"));
}

TEST(MindMapPatterns, FixedPatternsLinkEachNodeToItsParent) {
  const MindMapContent plot = MindMapPatternTemplate::plotOutline().build(QStringLiteral("Tale"));
  ASSERT_EQ(plot.nodes.size(), 11u);
  ASSERT_EQ(plot.links.size(), 10u);
  EXPECT_EQ(plot.nodes[5].text, QStringLiteral("Inciting Incident"));
  EXPECT_EQ(plot.nodes[5].position, QPointF(1980, 2640));
  EXPECT_EQ(plot.links[4].fromNodeId, plot.nodes[1].id);  // "Inciting Incident" under "Act I"
  EXPECT_EQ(plot.links[4].toNodeId, plot.nodes[5].id);
  EXPECT_EQ(plot.links[7].fromNodeId, plot.nodes[2].id);  // "Crisis" under "Act II"

  const MindMapContent pros = MindMapPatternTemplate::prosAndCons().build(QString());
  ASSERT_EQ(pros.nodes.size(), 9u);
  // An empty name is kept as an empty root label rather than replaced by a default.
  EXPECT_TRUE(pros.nodes[0].text.isEmpty());
  EXPECT_EQ(pros.nodes[2].colorKey, MindMapNodeColor::red);
  EXPECT_EQ(pros.nodes[7].position, QPointF(3000, 2500));
  EXPECT_EQ(pros.links[6].fromNodeId, pros.nodes[2].id);
}

TEST(MindMapPatterns, EveryBuildMakesFreshIds) {
  for (const auto& pattern : MindMapPatternTemplate::all()) {
    SCOPED_TRACE(pattern.id.toStdString());
    const MindMapContent first = pattern.build("Root"), second = pattern.build("Root");
    // Node and link ids go into one set, so a new id may not repeat either kind. Text and
    // position, by contrast, must be the same in both builds.
    QSet<QString> firstIds;
    for (const auto& node : first.nodes) firstIds.insert(node.id);
    for (const auto& link : first.links) firstIds.insert(link.id);
    for (std::size_t i = 0; i < second.nodes.size(); ++i) {
      EXPECT_FALSE(firstIds.contains(second.nodes[i].id));
      EXPECT_EQ(second.nodes[i].text, first.nodes[i].text);
      EXPECT_EQ(second.nodes[i].position, first.nodes[i].position);
    }
    for (const auto& link : second.links) EXPECT_FALSE(firstIds.contains(link.id));
  }
}

}  // namespace
}  // namespace qv
