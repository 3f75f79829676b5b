// The plot editor's pure pieces: number format, templates, act grouping, status colours and labels, and
// the lists a plot is read through.

#include "studio/planning/plotting/plot_structure.h"
#include "studio/theme/theme.h"

#include <gtest/gtest.h>

namespace qv::plotting {
namespace {

// Checks the plot editor's plain functions on small hand-built values, without any widgets. The
// chapter helpers supply numbered chapters, which groupIntoActs either splits proportionally by
// template or, as soon as one has a label, gathers by label. Other tests cover stored names,
// descriptions, short counts and status colours. The last builds a whole plot and reads it through
// PlotLists, whose sorted lists then feed the helpers that divide chapters by part.
PlotChapter chapter(int n, std::optional<QString> actLabel = std::nullopt, std::int64_t sortOrder = 0) {
  PlotChapter c;
  c.title = QStringLiteral("Chapter %1").arg(n);
  c.chapterNumber = n;
  c.sortOrder = sortOrder;
  c.actLabel = std::move(actLabel);
  return c;
}

// The chapters are numbered from 1 and have no act label, which keeps groupIntoActs on its
// proportional path.
std::vector<PlotChapter> chapters(int n) {
  std::vector<PlotChapter> result;
  for (int i = 0; i < n; ++i) result.push_back(chapter(i + 1));
  return result;
}

// Empty groups stay in the result as zeros, so a dropped act shows up as a shorter list.
std::vector<std::size_t> sizes(const std::vector<ActGroup>& groups) {
  std::vector<std::size_t> result;
  for (const ActGroup& g : groups) result.push_back(g.chapters.size());
  return result;
}

TEST(PlotFormat, ShortCountsRoundTheExactBinaryValue) {
  // 1150 gives 1.15, which a double holds as slightly less, so it rounds to 1.1; 1250 gives
  // exactly 1.25, a tie that goes up to 1.3. The format is chosen from the count before rounding:
  // 9999 is below 10000 and keeps its decimal as 10.0k, while 10000 reads 10k.
  const std::vector<std::pair<std::int64_t, QString>> cases = {
      {0, "0"},         {999, "999"},     {1000, "1.0k"},   {1150, "1.1k"}, {1250, "1.3k"},
      {1500, "1.5k"},   {9999, "10.0k"},  {10000, "10k"},   {12345, "12k"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(fmt(n), text) << n;
}

TEST(PlotTemplates, StoredNamesMatchExactlyElseThreeAct) {
  EXPECT_EQ(templateFromString(QStringLiteral("saveTheCat")), StructureTemplate::saveTheCat);
  EXPECT_EQ(templateFromString(QStringLiteral("herosJourney")), StructureTemplate::herosJourney);
  EXPECT_EQ(templateFromString(QStringLiteral("custom")), StructureTemplate::custom);
  // "ThreeAct" arrives at the right template only through the fallback; "Custom" shows that case
  // is not ignored.
  for (const char* other : {"ThreeAct", "fiveAct", "", "Custom"}) {
    EXPECT_EQ(templateFromString(QString::fromUtf8(other)), StructureTemplate::threeAct) << other;
  }
  EXPECT_EQ(templateFromString(std::nullopt), StructureTemplate::threeAct);
  // Each template's stored name has to read back as the same template, or a saved choice would
  // turn into three acts.
  for (StructureTemplate t : allStructureTemplates()) EXPECT_EQ(templateFromString(templateName(t)), t);
  EXPECT_TRUE(templateActLabels(StructureTemplate::custom).isEmpty());
}

TEST(PlotTemplates, TheSelectorDescribesEachTemplateInItsOwnWords) {
  const std::pair<StructureTemplate, const char*> cases[] = {
      {StructureTemplate::threeAct,
       "The classic framework. Act I establishes your world and characters. Act II raises the stakes through "
       "escalating conflict and complications. Act III delivers the climax and resolves the story."},
      {StructureTemplate::saveTheCat,
       "The Save the Cat beat sheet, devised by a screenwriter for a guide to story structure. Act I sets up the "
       "ordinary world and breaks into a new one. Act IIA explores that new world with fun and games. Act IIB "
       "raises pressure toward an \"All Is Lost\" moment. Act III delivers the finale and closing image."},
      {StructureTemplate::herosJourney,
       "The monomyth, as a scholar of comparative mythology described it. Departure takes your hero from the "
       "ordinary world through the threshold of adventure. Initiation covers trials, allies, and transformation. "
       "Return shows the hero coming home changed, bearing a gift for their community."},
      {StructureTemplate::custom,
       "No predefined acts \u2014 label chapters however suits your story, or leave them ungrouped. Works well for "
       "non-linear narratives or any structure that doesn't fit a standard template."},
  };
  // The literals hold a dash outside ASCII, so they are decoded as UTF-8 before comparing.
  for (const auto& [t, text] : cases) EXPECT_EQ(templateDescription(t), QString::fromUtf8(text)) << templateName(t).toStdString();
}

TEST(PlotActs, ProportionalSplitKeepsEmptyActs) {
  using Sizes = std::vector<std::size_t>;
  struct Row {
    int n;
    Sizes threeAct, saveTheCat, herosJourney;
  };
  // The rows fit act boundaries taken as shares of n and rounded half up: a quarter and three
  // quarters for threeAct, each quarter for saveTheCat, each third for herosJourney. With n = 5,
  // threeAct has boundaries 1.25 and 3.75, rounded to 1 and 4, which gives 1, 3 and 1. Rounding
  // boundaries instead of sizes keeps each row's total at n.
  const std::vector<Row> rows = {
      {1, {0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0}}, {2, {1, 1, 0}, {1, 0, 1, 0}, {1, 0, 1}},
      {3, {1, 1, 1}, {1, 1, 0, 1}, {1, 1, 1}}, {4, {1, 2, 1}, {1, 1, 1, 1}, {1, 2, 1}},
      {5, {1, 3, 1}, {1, 2, 1, 1}, {2, 1, 2}}, {6, {2, 3, 1}, {2, 1, 2, 1}, {2, 2, 2}},
      {10, {3, 5, 2}, {3, 2, 3, 2}, {3, 4, 3}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(sizes(groupIntoActs(chapters(row.n), StructureTemplate::threeAct)), row.threeAct) << row.n;
    EXPECT_EQ(sizes(groupIntoActs(chapters(row.n), StructureTemplate::saveTheCat)), row.saveTheCat) << row.n;
    EXPECT_EQ(sizes(groupIntoActs(chapters(row.n), StructureTemplate::herosJourney)), row.herosJourney) << row.n;
  }
  const auto custom = groupIntoActs(chapters(3), StructureTemplate::custom);
  ASSERT_EQ(custom.size(), 1u);
  EXPECT_EQ(custom[0].label, QStringLiteral("All Chapters"));
  EXPECT_TRUE(custom[0].description.isEmpty());
  // No chapters means no groups at all, not three empty acts.
  EXPECT_TRUE(groupIntoActs({}, StructureTemplate::threeAct).empty());
  // A single chapter lands in the second act, and index 1 is valid only because the empty first
  // act is kept.
  EXPECT_EQ(groupIntoActs(chapters(1), StructureTemplate::threeAct)[1].description,
            QStringLiteral("Confrontation — rising stakes and complications"));
}

TEST(PlotActs, OneLabelSwitchesTheScopeToLabelledGroups) {
  // Six chapters make five groups. The missing label and the empty one share "Unassigned", which
  // comes first here; the others follow in order of first appearance, so Act II precedes Act I.
  // Labels are compared exactly, so "act i" and the two spaces each form their own group.
  const auto groups = groupIntoActs({chapter(1), chapter(2, QStringLiteral("Act II")), chapter(3, QString()),
                                     chapter(4, QStringLiteral("Act I")), chapter(5, QStringLiteral("act i")),
                                     chapter(6, QStringLiteral("  "))},
                                    StructureTemplate::custom);
  ASSERT_EQ(groups.size(), 5u);
  EXPECT_EQ(groups[0].label, QStringLiteral("Unassigned"));
  EXPECT_EQ(groups[0].chapters.size(), 2u);
  EXPECT_EQ(groups[0].chapters[1].chapterNumber, 3);
  EXPECT_EQ(groups[1].label, QStringLiteral("Act II"));
  EXPECT_EQ(groups[2].label, QStringLiteral("Act I"));
  EXPECT_EQ(groups[3].label, QStringLiteral("act i"));
  EXPECT_EQ(groups[4].label, QStringLiteral("  "));
  for (const ActGroup& g : groups) EXPECT_TRUE(g.description.isEmpty());
}

TEST(PlotStatus, ColoursIgnoreCaseAndLabelsCapitaliseTheFirstLetter) {
  // The palette's two roles come from the theme given, not from a fixed palette.
  Theme theme = Theme::classic();
  theme.info = QColor::fromRgba(0xFF123456);
  theme.mist = QColor::fromRgba(0xFF654321);
  EXPECT_EQ(statusColor(theme, QStringLiteral("Drafted")), theme.info);
  // "draft" shares the colour of "drafted" here, although the status menu does not accept it as
  // the same status.
  EXPECT_EQ(statusColor(theme, QStringLiteral("DRAFT")), theme.info);
  EXPECT_EQ(statusColor(theme, QStringLiteral("planned")), theme.mist);
  EXPECT_EQ(statusColor(theme, QStringLiteral("Revising")), QColor::fromRgba(0xFFB88A3B));
  EXPECT_EQ(statusColor(theme, QStringLiteral("completed")), QColor::fromRgba(0xFF5C8A64));
  // An unrecognised status and an empty one get the same fallback colour, which is fixed and not
  // taken from the theme.
  EXPECT_EQ(statusColor(theme, QStringLiteral("In progress")), QColor::fromRgba(0xFF9698B4));
  EXPECT_EQ(statusColor(theme, QString()), QColor::fromRgba(0xFF9698B4));
  EXPECT_EQ(statusLabel(QString()), QStringLiteral("—"));
  EXPECT_EQ(statusLabel(QStringLiteral("drafted")), QStringLiteral("Drafted"));
  // Only the first letter changes; the rest keeps its stored case.
  EXPECT_EQ(statusLabel(QStringLiteral("in PROGRESS")), QStringLiteral("In PROGRESS"));
}

TEST(PlotLists, SortsAndKeepsChaptersOfForeignPartsWithTheLoose) {
  Plot plot;
  PlotPart inBook;
  inBook.sortOrder = 2;
  PlotPart loose;
  loose.sortOrder = 1;
  PlotBook book;
  book.sortOrder = 0;
  // The link has to be set before the part is copied into plot.parts below, since the vector holds
  // copies.
  inBook.plotBookId = book.id;
  PlotChapter c1 = chapter(1, std::nullopt, 5);
  PlotChapter c2 = chapter(2, std::nullopt, 1);
  c2.plotPartId = loose.id;
  PlotChapter c3 = chapter(3, std::nullopt, 3);
  c3.plotPartId = inBook.id;  // names a part of another scope
  book.chapters = std::vector<PlotChapter>{chapter(4, std::nullopt, 2), chapter(5, std::nullopt, 1)};
  plot.chapters = std::vector<PlotChapter>{c1, c2, c3};
  plot.books = std::vector<PlotBook>{book};
  plot.parts = std::vector<PlotPart>{inBook, loose};

  const PlotLists lists(plot);
  std::vector<std::int64_t> order;
  for (const PlotChapter& c : lists.allChapters()) order.push_back(c.chapterNumber);
  // The plot's own chapters come first by sortOrder (1, 3, 5 give chapters 2, 3, 1), then the
  // book's (1, 2 give 5, 4). One sort across both would have mixed them.
  EXPECT_EQ(order, (std::vector<std::int64_t>{2, 3, 1, 5, 4}));
  // A part that names a book is left out of the ungrouped parts, so only the loose one remains.
  ASSERT_EQ(lists.ungroupedParts().size(), 1u);
  EXPECT_EQ(lists.ungroupedParts()[0].id, loose.id);
  EXPECT_EQ(lists.partsForBook(book.id).size(), 1u);
  EXPECT_TRUE(lists.chaptersForBook(Uuid::mint()).empty());

  // Chapter 3 names a part that is not in the list passed, so it is kept beside chapter 1, which
  // names none. Dropping it would make it vanish from the view. Their order still follows
  // sortOrder, 3 before 5.
  const auto rest = chaptersWithoutPart(lists.chapters(), lists.ungroupedParts());
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].chapterNumber, 3);
  EXPECT_EQ(rest[1].chapterNumber, 1);
  EXPECT_EQ(chaptersInPart(lists.chapters(), loose.id).size(), 1u);
}

}  // namespace
}  // namespace qv::plotting
