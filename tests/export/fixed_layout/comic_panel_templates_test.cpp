// The fixed panel arrangements of a comic page, numbered in the book's reading order.

#include "export/fixed_layout/comic_panel_templates.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <set>

namespace qv::test {
namespace {

// Compares what ComicPanelTemplates::create returns with a hand-written table, then with rules
// that hold for every template it is asked for. The table test follows the index: panel i must
// have the i-th origin and carry i as both its sort order and its reading order. The second test
// creates each template twice and checks ids and page bounds over all the panels together.
TEST(ComicPanelTemplates, NumbersPanelsInTheBooksReadingOrder) {
  struct Case {
    const char* name;
    ComicPanelTemplate panelTemplate;
    ReadingDirection direction;
    std::vector<std::pair<double, double>> origins;  // (x, y) in reading order
  };
  const Case cases[] = {
      {"four grid, left to right", ComicPanelTemplate::fourGrid, ReadingDirection::leftToRight,
       {{0.03, 0.03}, {0.515, 0.03}, {0.03, 0.515}, {0.515, 0.515}}},
      {"four grid, right to left", ComicPanelTemplate::fourGrid, ReadingDirection::rightToLeft,
       {{0.515, 0.03}, {0.03, 0.03}, {0.515, 0.515}, {0.03, 0.515}}},
      {"splash with insets, left to right", ComicPanelTemplate::splashInsets, ReadingDirection::leftToRight,
       {{0.03, 0.03}, {0.08, 0.08}, {0.56, 0.67}}},
      {"splash with insets, right to left", ComicPanelTemplate::splashInsets, ReadingDirection::rightToLeft,
       {{0.03, 0.03}, {0.08, 0.08}, {0.56, 0.67}}},
      {"vertical thirds, right to left", ComicPanelTemplate::verticalThirds, ReadingDirection::rightToLeft,
       {{0.677, 0.03}, {0.353, 0.03}, {0.03, 0.03}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ComicPanelData> panels = ComicPanelTemplates::create(c.panelTemplate, c.direction);
    // Has to stop the case here, because the loop below indexes c.origins with the panel count.
    ASSERT_EQ(panels.size(), c.origins.size());
    for (std::size_t i = 0; i < panels.size(); ++i) {
      // Compared exactly, so create must yield the very doubles the literals give; a coordinate
      // that is off in its last bit fails.
      EXPECT_EQ(panels[i].frame.x, c.origins[i].first);
      EXPECT_EQ(panels[i].frame.y, c.origins[i].second);
      EXPECT_EQ(panels[i].sortOrder, std::int64_t(i));
      EXPECT_EQ(panels[i].readingOrder, std::int64_t(i));
      EXPECT_EQ(panels[i].style, ComicPanelStyle{});
      EXPECT_TRUE(panels[i].elements.empty());
    }
  }
}

TEST(ComicPanelTemplates, EveryTemplateKeepsItsPanelsOnThePageWithFreshIds) {
  const QRegularExpression v4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  std::set<QString> ids;
  std::size_t total = 0;
  // Visits the values from 0 up to splashInsets, so a template numbered after splashInsets would
  // not be visited.
  for (int t = 0; t <= int(ComicPanelTemplate::splashInsets); ++t) {
    // The second round catches ids that are fixed per template: they would repeat and leave the
    // set smaller than total.
    for (int round = 0; round < 2; ++round) {
      const auto panels = ComicPanelTemplates::create(ComicPanelTemplate(t), ReadingDirection::leftToRight);
      for (const ComicPanelData& panel : panels) {
        EXPECT_TRUE(v4.match(panel.id).hasMatch()) << panel.id.toStdString();
        EXPECT_EQ(panel.frame, panel.frame.clamp());
        EXPECT_GE(panel.frame.x, 0.03 - 1e-9);
        EXPECT_LE(panel.frame.x + panel.frame.width, 0.97 + 1e-9);
        ids.insert(panel.id);
        ++total;
      }
    }
  }
  EXPECT_EQ(ids.size(), total);
}

}  // namespace
}  // namespace qv::test
