// The beat grid against the shared plot: POV columns, bands and rows, chips per exact POV, the message
// without POVs, and the stable POV colours.

#include "studio/planning/plotting/plot_beat_grid_view.h"
#include "platform/state/container.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"
#include "tests/studio/planning/plotting/plot_view_fixture.h"
#include "tests/studio/planning/plotting/plot_view_test_support.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace qv::plotting::test {
namespace {

// Tests the beat grid from its plain functions up to the scrolled view. povColumns and povHash are
// checked on small inputs, then Grid shows the fixture plot in a real view, and the tests compare
// its columns, lines, rows and chips with expected texts. After changing a plot, a test calls
// showPlot again and looks the widgets up by id through rowFor and chipFor. A long plot finally
// checks that rows get widgets only around the visible part.
QStringList titlesOf(const std::vector<GridSceneChip*>& chips) {
  QStringList titles;
  for (GridSceneChip* chip : chips) titles << chip->titleText();
  return titles;
}

TEST(PlotBeatGridColumns, PresentPovsInFirstOccurrenceOrder) {
  // Scene numbers restart at 1 in each chapter, and each chapter is number 1 too; the expected
  // columns depend only on the POV texts and their order.
  auto chapter = [](std::vector<std::optional<QString>> povs) {
    std::vector<PlotScene> scenes;
    int n = 0;
    for (auto& pov : povs) {
      ++n;  // the scene's id and sort order
      scenes.push_back(sceneOf(n, QStringLiteral("S"), n, pov));
    }
    return chapterOf(1, QStringLiteral("C"), std::nullopt, std::nullopt, scenes);
  };
  // A scene without a POV adds no column, while an empty text is a POV of its own. Texts are
  // compared exactly and repeats are dropped: Marek, then Anna, then Marek gives the columns
  // Marek, Anna.
  struct Case {
    const char* name;
    std::vector<PlotChapter> chapters;
    std::vector<QString> columns;
  };
  const Case cases[] = {
      {"none", {chapter({std::nullopt, std::nullopt})}, {}},
      {"empty text counts", {chapter({QString(), std::nullopt})}, {QString()}},
      {"case differs", {chapter({QStringLiteral("Anna"), QStringLiteral("anna"), QStringLiteral("Anna")})},
       {QStringLiteral("Anna"), QStringLiteral("anna")}},
      {"across chapters",
       {chapter({QStringLiteral("Marek")}), chapter({QStringLiteral("Anna"), QStringLiteral("Marek")})},
       {QStringLiteral("Marek"), QStringLiteral("Anna")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(povColumns(c.chapters), c.columns);
  }
}

TEST(PlotBeatGridColumns, PovColourComesFromAStableHash) {
  // FNV-1a over the UTF-16 code units, the same in every run (Qt's own hash is seeded per process).
  struct Case {
    const char* pov;
    std::uint32_t hash;
  };
  // The empty text mixes nothing in, so its hash is the FNV offset basis. "Ærø" is hashed as three
  // UTF-16 units, not as its five UTF-8 bytes, so hashing bytes would fail that row.
  const Case cases[] = {{"", 2166136261u}, {"Anna", 3658279357u}, {"anna", 4213963165u}, {"Marek", 3585003533u},
                        {"Ærø", 914235569u}};
  for (const Case& c : cases) EXPECT_EQ(povHash(QString::fromUtf8(c.pov)), c.hash) << c.pov;
  const QColor accent = QColor::fromRgba(0xFF123456);
  // The indices noted here match the hash modulo six: 3658279357 leaves 1 and 3585003533 leaves 5.
  // Index 5 is the accent itself, so that colour follows the theme while index 1 stays fixed.
  EXPECT_EQ(povColor(QStringLiteral("Anna"), accent), QColor::fromRgba(0xFFAD6D6D));  // index 1
  EXPECT_EQ(povColor(QStringLiteral("Marek"), accent), accent);                         // index 5
}

// Member order matters: the view is built from the recorder's handlers and the container's ref, so
// both must be declared above it.
struct Grid {
  RecordingHandlers recorder;
  Plot plot = fixturePlot();
  state::Container container;
  BeatGridView view{recorder.handlers(), container.ref()};

  explicit Grid(std::vector<state::Override> overrides = {}) : container(std::move(overrides)) {
    view.resize(1200, 900);
    view.show();
    view.showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  }

  // The shown bands and rows as their texts.
  QStringList items() const {
    // Read from the widgets actually made, whereas gridLines() also lists rows that have none.
    // Comparing both with one expected list shows that the widgets agree with the lines.
    QStringList lines;
    for (QWidget* item : view.gridItems()) {
      if (auto* band = dynamic_cast<BeatGridBand*>(item)) {
        lines << band->text();
      } else if (auto* row = dynamic_cast<BeatGridRow*>(item)) {
        lines << row->numberText();
      }
    }
    return lines;
  }
};

TEST(PlotBeatGrid, ColumnsBandsAndRowsInOrder) {
  Grid grid;
  EXPECT_EQ(grid.view.emptyMessage(), QString());
  // Plot-level chapters are walked first for the columns, then the books.
  EXPECT_EQ(grid.view.columns(), std::vector<QString>({"Anna", "anna", "", "Marek"}));
  // The chapter column comes first, so there is one title more than there are POV columns, and the
  // empty POV keeps an empty title.
  EXPECT_EQ(grid.view.columnTitles(), QStringList({"CHAPTER", "Anna", "anna", "", "Marek"}));
  const QStringList expected({"Book 1: The Salt Road", "PART · Crossing", "CH 1", "PART · Return", "CH 2", "CH 3",
                              "CH 4", "Book 2: Harbour of Glass", "PART · Coda", "CH 5", "Book 3: Unwritten",
                              "PART · Interlude", "CH 6", "CH 7"});
  EXPECT_EQ(grid.view.gridLines(), expected);
  EXPECT_EQ(grid.items(), expected);
}

TEST(PlotBeatGrid, ChipsSitUnderTheirExactPovInStoredOrder) {
  Grid grid;
  BeatGridRow* first = grid.view.rowFor(idOf(201));
  EXPECT_EQ(first->titleText(), QStringLiteral("Departure"));
  // The number given to chips() is the POV column: 0 is Anna, 1 is anna, 2 the empty text and 3
  // Marek.
  EXPECT_EQ(titlesOf(first->chips(0)), QStringList({"Lanterns at dusk"}));
  EXPECT_EQ(titlesOf(first->chips(1)), QStringList({"Salt in the ledger"}));
  EXPECT_TRUE(first->chips(2).empty());
  EXPECT_EQ(titlesOf(grid.view.rowFor(idOf(202))->chips(2)), QStringList({"The toll bridge"}));
  // Scenes without POV appear nowhere; the out-of-scope chapter keeps its chip.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(grid.view.rowFor(idOf(207))->chips(i).empty());
  EXPECT_EQ(titlesOf(grid.view.rowFor(idOf(204))->chips(3)), QStringList({"A letter from the coast"}));

  // The row stretches to its tallest cell.
  auto& scenes = *(*grid.plot.books)[0].chapters->at(0).scenes;
  const int before = grid.view.rowFor(idOf(201))->height();
  // Two scenes of one POV stack in the chapter's stored order, not by sortOrder.
  scenes[1].povCharacter = QStringLiteral("Anna");
  // Sorting by the order value of -5 would put "Ashore" first; it is expected last, where it was
  // appended. With the scene moved over from anna, the Anna cell grows from one chip to three,
  // which makes the row taller.
  scenes.push_back(sceneOf(11, QStringLiteral("Ashore"), -5, QStringLiteral("Anna")));
  grid.view.showPlot(grid.plot, StructureTemplate::threeAct, std::nullopt);
  EXPECT_EQ(titlesOf(grid.view.rowFor(idOf(201))->chips(0)),
            QStringList({"Lanterns at dusk", "Salt in the ledger", "Ashore"}));
  EXPECT_GT(grid.view.rowFor(idOf(201))->height(), before);
  EXPECT_EQ(grid.view.chipFor(idOf(301))->color(),
            povColor(QStringLiteral("Anna"), themeOf(grid.container.ref()).accent));
}

TEST(PlotBeatGrid, ChipsAndRowsTakeTheServedAccentAndScale) {
  Theme theme = Theme::classic();
  theme.scale = 1.15;
  theme.accent = QColor::fromRgba(0xFFE11D48);
  Grid grid({themeProvider.overrideWithValue(theme)});
  // Marek's colour is the accent's turn of the six.
  EXPECT_EQ(grid.view.chipFor(idOf(305))->color(), theme.accent);
  EXPECT_EQ(grid.view.chipFor(idOf(301))->color(), povColor(QStringLiteral("Anna"), theme.accent));
  BeatGridRow* row = grid.view.rowFor(idOf(201));
  ASSERT_TRUE(row);
  // Each cell is scaled by itself before the widths are added, so any rounding happens per cell
  // and not on the total.
  EXPECT_EQ(row->width(), theme.scaled(220) + 4 * theme.scaled(160)) << "a chapter cell and four POV cells";
}

TEST(PlotBeatGrid, ChipTapSelectsAndAReloadUpdatesTheChipInPlace) {
  Grid grid;
  GridSceneChip* chip = grid.view.chipFor(idOf(305));
  click(chip);
  EXPECT_EQ(grid.recorder.take(), std::vector<QString>({"selectScene:305"}));

  sceneIn(grid.plot, 5).status = QStringLiteral("final");
  grid.view.showPlot(grid.plot, StructureTemplate::threeAct, idOf(305));
  // The same pointer must come back: the reload has to update the existing chip, not replace it,
  // or the chip held since the tap would no longer be the shown one.
  EXPECT_EQ(grid.view.chipFor(idOf(305)), chip);
  EXPECT_EQ(chip->dotColor(), statusColor(Theme::classic(), QStringLiteral("final")));
  EXPECT_TRUE(chip->isSelected());
}

TEST(PlotBeatGrid, WithoutAnyPovOnlyTheMessageShows) {
  Grid grid;
  // A separate copy loses its POVs, so grid.plot still has them for the second half of the test.
  Plot plot = fixturePlot();
  for (int n = 1; n <= 9; ++n) sceneIn(plot, n).povCharacter.reset();
  grid.view.showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  EXPECT_EQ(grid.view.emptyMessage(), QStringLiteral("Assign POV characters to scenes to see them grouped here."));
  EXPECT_TRUE(grid.view.gridItems().empty());

  // A POV coming back brings the grid back.
  grid.view.showPlot(grid.plot, StructureTemplate::threeAct, std::nullopt);
  EXPECT_EQ(grid.view.emptyMessage(), QString());
  // Three books, four parts and seven chapters make 14.
  EXPECT_EQ(grid.items().size(), 14);
}

TEST(PlotBeatGridLong, RowsHaveWidgetsNearTheViewportAndAFarChipIsReachable) {
  RecordingHandlers recorder;
  state::Container container;
  BeatGridView view(recorder.handlers(), container.ref());
  view.resize(1000, 700);
  view.show();
  const Plot plot = longPlot(200, 5);
  view.showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  EXPECT_LT(view.area()->madeCount(), 60) << "200 rows, a viewport's worth of widgets";
  EXPECT_EQ(view.gridLines().size(), 200);
  // With five scenes to a chapter, scene 997 lies in the last of the 200 chapters, far below the
  // first screenful. chipFor gives null as long as its row has no widget.
  const Uuid far = idOf(10'000 + 997);
  EXPECT_FALSE(view.chipFor(far));

  QScrollBar* bar = view.area()->verticalScrollBar();
  // Steps of 300 are smaller than the 700-pixel view, so neighbouring positions overlap and the
  // rows in between pass through it. The loop stops short of the maximum, hence the extra call
  // after it.
  for (int value = 0; value < bar->maximum(); value += 300) bar->setValue(value);
  bar->setValue(bar->maximum());
  ASSERT_TRUE(view.chipFor(far));
  EXPECT_LT(view.area()->madeCount(), 80) << "rows are handed on while scrolling";

  bar->setValue(0);
  // The test scrolls back to the top and does not scroll again, so passing the far scene as the
  // selected one must be enough for it to have a chip.
  view.showPlot(plot, StructureTemplate::threeAct, far);
  ASSERT_TRUE(view.chipFor(far));
  EXPECT_TRUE(view.chipFor(far)->isSelected());
}

}  // namespace
}  // namespace qv::plotting::test
