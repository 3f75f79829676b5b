// The outline against the shared plot: the scope blocks, their texts and empty states, the open and closed
// blocks, the scene rows and the handlers each control calls.

#include "studio/planning/plotting/plot_outline_view.h"
#include "studio/theme/quorvanta_colors.h"
#include "tests/studio/planning/plotting/plot_view_fixture.h"
#include "tests/studio/planning/plotting/plot_view_test_support.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace qv::plotting::test {
namespace {

// A block as one line: "PART Crossing (1 ch)" or "ACT II: 1 chapters".
QString describe(QWidget* block) {
  if (auto* part = dynamic_cast<PartSection*>(block)) {
    return QStringLiteral("PART %1 (%2)").arg(part->titleText(), part->countText());
  }
  auto* act = dynamic_cast<ActSection*>(block);
  return act ? act->labelText() + QStringLiteral(": ") + act->countText() : QStringLiteral("?");
}

QStringList describeAll(const ScopeSections* sections) {
  QStringList lines;
  if (!sections) return lines;
  for (QWidget* block : sections->blocks()) lines << describe(block);
  return lines;
}

QStringList chapterRows(const ActSection* act) {
  QStringList rows;
  for (OutlineChapterRow* row : act->chapterRows()) rows << row->headerText();
  return rows;
}

struct Outline {
  RecordingHandlers recorder;
  Plot plot = fixturePlot();
  OutlineView view{recorder.handlers()};

  Outline() {
    view.resize(1000, 900);
    view.show();
    view.showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  }
  OutlineBookSection* book(int n) const { return view.bookSections().at(static_cast<std::size_t>(n - 1)); }
  ActSection* actOf(const ScopeSections* sections, const QString& label) const {
    for (QWidget* block : sections->blocks()) {
      auto* act = dynamic_cast<ActSection*>(block);
      if (act && act->labelText() == label) return act;
    }
    return nullptr;
  }
};

TEST(PlotOutlineScope, PartsFirstThenActsOfTheRestIncludingOutOfScopeChapters) {
  const Plot plot = fixturePlot();
  const PlotLists lists(plot);
  const auto sections = outlineScopeSections(lists.chaptersForBook(idOf(11)), lists.partsForBook(idOf(11)),
                                             StructureTemplate::threeAct);
  ASSERT_EQ(sections.size(), 5u);
  EXPECT_EQ(sections[0].part->title, QStringLiteral("Crossing"));
  EXPECT_EQ(sections[0].chapterCount, 1);
  ASSERT_EQ(sections[0].acts.size(), 3u);
  EXPECT_EQ(sections[0].acts[1].chapters.at(0).title, QStringLiteral("Departure"));
  EXPECT_EQ(sections[1].part->title, QStringLiteral("Return"));
  // Chapter 4 names a part of the plot level: it is grouped with chapter 3 instead of vanishing.
  EXPECT_EQ(sections[2].act.label, QStringLiteral("Act I"));
  EXPECT_EQ(sections[2].act.chapters.size(), 1u);
  EXPECT_EQ(sections[3].act.chapters.at(0).title, QStringLiteral("Stray pages"));
  EXPECT_FALSE(sections[4].part);

  // A scope with parts and no chapters gives only empty part blocks.
  const auto empty = outlineScopeSections({}, lists.partsForBook(idOf(11)), StructureTemplate::threeAct);
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_TRUE(empty[0].acts.empty());
  EXPECT_EQ(empty[1].chapterCount, 0);
}

TEST(PlotOutline, ShowsHeaderBooksAndThePlotLevelScope) {
  Outline outline;
  EXPECT_EQ(outline.view.columnTitles(), QStringList({"SCENE", "BEAT", "POV", "STATUS", "TARGET"}));
  ASSERT_EQ(outline.view.bookSections().size(), 3u);
  EXPECT_EQ(outline.book(1)->titleText(), QStringLiteral("Book 1: The Salt Road"));
  EXPECT_EQ(outline.book(1)->countText(), QStringLiteral("4 ch"));
  EXPECT_EQ(describeAll(outline.book(1)->sections()),
            QStringList({"PART Crossing (1 ch)", "PART Return (1 ch)", "ACT I: 1 chapters", "ACT II: 1 chapters",
                         "ACT III: 0 chapters"}));
  EXPECT_EQ(chapterRows(outline.actOf(outline.book(1)->sections(), "ACT II")), QStringList({"4. Stray pages"}));
  EXPECT_EQ(describeAll(outline.book(2)->sections()),
            QStringList({"PART Coda (0 ch)", "ACT I: 0 chapters", "ACT II: 1 chapters", "ACT III: 0 chapters"}));

  // Empty book and empty part.
  EXPECT_EQ(outline.book(3)->emptyText(), QStringLiteral("No chapters yet. Use the menu above to add one."));
  auto* coda = dynamic_cast<PartSection*>(outline.book(2)->sections()->blocks().at(0));
  EXPECT_EQ(coda->emptyText(), QStringLiteral("No chapters in this part yet."));

  // Part subtitle: shown when set and not empty.
  auto* crossing = dynamic_cast<PartSection*>(outline.book(1)->sections()->blocks().at(0));
  auto* ret = dynamic_cast<PartSection*>(outline.book(1)->sections()->blocks().at(1));
  EXPECT_EQ(crossing->subtitleText(), std::optional<QString>(QStringLiteral("The long winter")));
  EXPECT_EQ(ret->subtitleText(), std::nullopt);

  // The plot has books, so its own chapters come under "UNGROUPED" with a "New Part" button.
  EXPECT_TRUE(outline.view.ungroupedRow()->isVisibleTo(&outline.view));
  EXPECT_EQ(describeAll(outline.view.plotSections()), QStringList({"PART Interlude (1 ch)", "ACT II: 1 chapters"}));
  auto* act = outline.actOf(outline.view.plotSections(), "ACT II");
  EXPECT_EQ(act->descriptionText(), QString());  // a labelled group has no description
}

TEST(PlotOutline, UngroupedHeadingOnlyWithBooksAndPlotLevelChapters) {
  RecordingHandlers recorder;
  OutlineView view(recorder.handlers());
  Plot noBooks = fixturePlot();
  noBooks.books.reset();
  view.showPlot(noBooks, StructureTemplate::threeAct, std::nullopt);
  EXPECT_FALSE(view.ungroupedRow()->isVisibleTo(&view));
  EXPECT_EQ(describeAll(view.plotSections()), QStringList({"PART Interlude (1 ch)", "ACT II: 1 chapters"}));

  Plot noOwnChapters = fixturePlot();
  noOwnChapters.chapters.reset();
  view.showPlot(noOwnChapters, StructureTemplate::threeAct, std::nullopt);
  EXPECT_FALSE(view.ungroupedRow()->isVisibleTo(&view));
  EXPECT_FALSE(view.plotSections()->isVisibleTo(&view));
  EXPECT_TRUE(view.plotSections()->blocks().empty());
}

TEST(PlotOutline, SceneRowsShowTheirCells) {
  Outline outline;
  struct Row {
    int scene;
    std::optional<QString> summary;
    const char* beat;
    const char* pov;
    const char* status;
    const char* target;
  };
  const Row rows[] = {
      {1, QStringLiteral("The ferry keeper counts the lamps twice."), "Inciting incident", "Anna", "Drafted", "2.5k"},
      {2, QString(), "", "anna", "Revising", "800"},  // an empty summary keeps its line
      {3, std::nullopt, "", "", "Final", "2.4k"},
      {4, std::nullopt, "", "—", "Outlined", "—"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scene);
    OutlineSceneRow* shown = outline.view.sceneRowFor(idOf(300 + row.scene));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->summaryText(), row.summary);
    EXPECT_EQ(shown->beatText(), QString::fromUtf8(row.beat));
    EXPECT_EQ(shown->povText(), QString::fromUtf8(row.pov));
    EXPECT_EQ(shown->statusText(), QString::fromUtf8(row.status));
    EXPECT_EQ(shown->targetText(), QString::fromUtf8(row.target));
  }
  // Markup in a title is shown as typed.
  EXPECT_EQ(outline.view.sceneRowFor(idOf(306))->titleText(), QStringLiteral("<b>Glass</b> harbour"));
}

TEST(PlotOutline, ClosingABlockHidesItsRowsAndReopeningOpensEveryInnerBlock) {
  Outline outline;
  OutlineBookSection* book = outline.book(1);
  ActSection* act = outline.actOf(book->sections(), "ACT I");
  OutlineChapterRow* chapter = act->chapterRows().at(0);
  click(chapter->header());
  EXPECT_FALSE(chapter->isExpanded());
  EXPECT_FALSE(outline.view.sceneRowFor(idOf(304)));
  click(act->header());
  EXPECT_FALSE(act->isExpanded());

  // A reload keeps the state of blocks that stay.
  outline.view.showPlot(outline.plot, StructureTemplate::threeAct, std::nullopt);
  EXPECT_FALSE(act->isExpanded());

  click(book->header());
  EXPECT_FALSE(book->isExpanded());
  EXPECT_FALSE(book->sections());
  click(book->header());
  ASSERT_TRUE(book->sections());
  ActSection* reopened = outline.actOf(book->sections(), "ACT I");
  ASSERT_TRUE(reopened);
  EXPECT_TRUE(reopened->isExpanded());
  EXPECT_TRUE(reopened->chapterRows().at(0)->isExpanded());
  EXPECT_TRUE(outline.view.sceneRowFor(idOf(304)));
}

TEST(PlotOutline, TapsAndMenusCallTheEditor) {
  Outline outline;
  click(outline.view.sceneRowFor(idOf(303)));
  click(outline.view.newPartButton());
  EXPECT_EQ(outline.recorder.take(), std::vector<QString>({"selectScene:303", "createPart:none"}));

  MenuButton* book = outline.book(2)->menuButton();
  EXPECT_EQ(book->toolTip(), QStringLiteral("Book options"));
  EXPECT_EQ(entriesOf(book),
            std::vector<ShownEntry>({{"New Chapter"}, {"New Part"}, {"Rename"}, {"Delete", true}}));
  for (const char* entry : {"New Chapter", "New Part", "Rename", "Delete"}) choose(book, QString::fromUtf8(entry));
  EXPECT_EQ(outline.recorder.take(),
            std::vector<QString>({"createChapter:12", "createPart:12", "renameBook:Harbour of Glass",
                                  "deleteBook:Harbour of Glass"}));

  // The outline's part menu shows Delete in the danger colour.
  auto* part = dynamic_cast<PartSection*>(outline.view.plotSections()->blocks().at(0));
  EXPECT_EQ(part->menuButton()->toolTip(), QStringLiteral("Part options"));
  EXPECT_EQ(entriesOf(part->menuButton()), std::vector<ShownEntry>({{"New Chapter"}, {"Rename"}, {"Delete", true}}));
  for (const char* entry : {"New Chapter", "Rename", "Delete"}) choose(part->menuButton(), QString::fromUtf8(entry));
  EXPECT_EQ(outline.recorder.take(),
            std::vector<QString>({"addChapterToPart:Interlude", "renamePart:Interlude", "deletePart:Interlude"}));
}

TEST(PlotOutline, AReloadUpdatesRowsInPlaceAndFollowsTheSelection) {
  Outline outline;
  OutlineSceneRow* row = outline.view.sceneRowFor(idOf(301));
  sceneIn(outline.plot, 1).status = QStringLiteral("final");
  outline.view.showPlot(outline.plot, StructureTemplate::threeAct, idOf(301));
  EXPECT_EQ(outline.view.sceneRowFor(idOf(301)), row);
  EXPECT_EQ(row->statusText(), QStringLiteral("Final"));
  EXPECT_TRUE(row->isSelected());

  // A template change regroups at once.
  outline.view.showPlot(outline.plot, StructureTemplate::custom, std::nullopt);
  EXPECT_EQ(describeAll(outline.book(1)->sections()),
            QStringList({"PART Crossing (1 ch)", "PART Return (1 ch)", "ALL CHAPTERS: 2 chapters"}));
  EXPECT_FALSE(outline.view.sceneRowFor(idOf(301))->isSelected());
}

}  // namespace
}  // namespace qv::plotting::test
