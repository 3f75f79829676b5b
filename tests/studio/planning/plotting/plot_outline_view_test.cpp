// The outline against the shared plot: the scope blocks, their texts and empty states, the open and closed
// blocks, the scene rows and the handlers each control calls.

#include "studio/planning/plotting/plot_outline_view.h"
#include "platform/state/container.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"
#include "tests/studio/planning/plotting/plot_view_fixture.h"
#include "tests/studio/planning/plotting/plot_view_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace qv::plotting::test {
namespace {

// Shows the shared plot in a view whose handler calls are recorded. Member order matters: view is
// built from recorder and container, so both must be declared before it, and they are then also
// destroyed after it.
struct Outline {
  RecordingHandlers recorder;
  // A copy belonging to this test, which can be changed and shown again to imitate a reload.
  Plot plot = fixturePlot();
  state::Container container;
  OutlineView view{recorder.handlers(), container.ref()};

  explicit Outline(std::vector<state::Override> overrides = {}) : container(std::move(overrides)) {
    view.resize(1000, 1600);
    view.show();
    view.showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  }
  // Finds a line by the start of its text, brings it into view and returns its widget, or null if
  // the widget is not a W. The prefix leaves out the indent and the arrow that outlineLines()
  // prints. A missing line is reported with EXPECT, since ASSERT needs a function returning void.
  template <typename W>
  W* header(const QString& prefix) {
    const int line = view.lineOf(prefix);
    EXPECT_GE(line, 0) << prefix.toStdString();
    return dynamic_cast<W*>(view.revealLine(line));
  }
};

// Checks the grouping alone, without a view. Book 1 has two parts and chapters outside them, which
// gives five sections: Crossing, Return and then the three acts for the remaining chapters.
TEST(PlotOutlineScope, PartsFirstThenActsOfTheRestIncludingOutOfScopeChapters) {
  const Plot plot = fixturePlot();
  const PlotLists lists(plot);
  const auto sections = outlineScopeSections(lists.chaptersForBook(idOf(11)), lists.partsForBook(idOf(11)),
                                             StructureTemplate::threeAct);
  ASSERT_EQ(sections.size(), 5u);
  EXPECT_EQ(sections[0].part->title, QStringLiteral("Crossing"));
  EXPECT_EQ(sections[0].chapterCount, 1);
  // A part with a chapter lists all three acts, the empty ones too; its single chapter sits in the
  // middle one.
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
  // Without chapters there are no act sections at all, neither inside the parts nor after them.
  // Compare the five sections above, where empty acts are kept because the scope has chapters.
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_TRUE(empty[0].acts.empty());
  EXPECT_EQ(empty[1].chapterCount, 0);
}

// Compares the whole outline as text. It pins several rules at once: chapter numbers run on from 1
// to 7 across books and the plot level, a part without chapters shows a hint instead of acts, and
// targets from a thousand up are shortened, as in 2.5k beside 800.
TEST(PlotOutline, ShowsHeaderBooksAndThePlotLevelScope) {
  Outline outline;
  EXPECT_EQ(outline.view.columnTitles(), QStringList({"SCENE", "BEAT", "POV", "STATUS", "TARGET"}));
  // Both sides are joined into one string, so a mismatch is reported as a difference between lines
  // and not as two long lists.
  EXPECT_EQ(outline.view.outlineLines().join(QLatin1Char('\n')).toStdString(),
            QStringList({
                "SCENE | BEAT | POV | STATUS | TARGET",
                "▾ Book 1: The Salt Road · 4 ch",
                "  ▾ PART Crossing · The long winter · 1 ch",
                "    ▾ ACT I · Setup — the world before the change · 0 chapters",
                "    ▾ ACT II · Confrontation — rising stakes and complications · 1 chapter",
                "      ▾ 1. Departure",
                "        Salt in the ledger /  |  | anna | Revising | 800",
                "        Lanterns at dusk / The ferry keeper counts the lamps twice. | Inciting incident | Anna | "
                "Drafted | 2.5k",
                "    ▾ ACT III · Resolution — climax and aftermath · 0 chapters",
                "  ▾ PART Return · 1 ch",
                "    ▾ ACT I · Setup — the world before the change · 0 chapters",
                "    ▾ ACT II · Confrontation — rising stakes and complications · 1 chapter",
                "      ▾ 2. Homeward",
                "        The toll bridge |  |  | Final | 2.4k",
                "    ▾ ACT III · Resolution — climax and aftermath · 0 chapters",
                "  ▾ ACT I · Setup — the world before the change · 1 chapter",
                "    ▾ 3. Crossroads",
                "      Nobody's watch |  | — | Outlined | —",
                "  ▾ ACT II · Confrontation — rising stakes and complications · 1 chapter",
                "    ▾ 4. Stray pages",
                "      A letter from the coast |  | Marek | Outlined | —",
                "  ▾ ACT III · Resolution — climax and aftermath · 0 chapters",
                "▾ Book 2: Harbour of Glass · 1 ch",
                "  ▾ PART Coda · 0 ch",
                "    No chapters in this part yet.",
                "  ▾ ACT I · Setup — the world before the change · 0 chapters",
                "  ▾ ACT II · Confrontation — rising stakes and complications · 1 chapter",
                "    ▾ 5. Quiet docks",
                "  ▾ ACT III · Resolution — climax and aftermath · 0 chapters",
                "▾ Book 3: Unwritten · 0 ch",
                "  No chapters yet. Use the menu above to add one.",
                "UNGROUPED · New Part",
                "▾ PART Interlude · 1 ch",
                "  ▾ ACT I · Setup — the world before the change · 0 chapters",
                "  ▾ ACT II · Confrontation — rising stakes and complications · 1 chapter",
                "    ▾ 6. Between books",
                "      <b>Glass</b> harbour |  | Anna | Outlined | —",
                "  ▾ ACT III · Resolution — climax and aftermath · 0 chapters",
                "▾ ACT II · 1 chapter",
                "  ▾ 7. The long night",
                "    Low tide |  | — | Planned | 1.2k",
                "    High tide |  | — | Outlined | —",
                "    Slack water |  | — | Planned | 300",
            }).join(QLatin1Char('\n')).toStdString());
}

TEST(PlotOutline, RowsShowTheirRecordsInTheirWidgets) {
  Outline outline;
  auto* book = outline.header<OutlineBookSection>(QStringLiteral("Book 1:"));
  ASSERT_TRUE(book);
  EXPECT_EQ(book->titleText(), QStringLiteral("Book 1: The Salt Road"));
  EXPECT_EQ(book->countText(), QStringLiteral("4 ch"));
  auto* crossing = outline.header<PartSection>(QStringLiteral("PART Crossing"));
  ASSERT_TRUE(crossing);
  EXPECT_EQ(crossing->subtitleText(), std::optional<QString>(QStringLiteral("The long winter")));
  // No subtitle is nullopt, which is distinct from a subtitle that is present but empty.
  EXPECT_EQ(outline.header<PartSection>(QStringLiteral("PART Return"))->subtitleText(), std::nullopt);
  // The "1" in the prefix matters. Acts with a description continue with its text after the dot,
  // as in "ACT II · Confrontation", so this prefix matches just the plot-level group, whose count
  // follows directly.
  auto* act = outline.header<ActSection>(QStringLiteral("ACT II · 1"));
  ASSERT_TRUE(act);
  EXPECT_EQ(act->descriptionText(), QString()) << "a labelled group has no description";
  EXPECT_EQ(act->countText(), QStringLiteral("1 chapter"));
  auto* chapter = outline.header<OutlineChapterRow>(QStringLiteral("7. The long night"));
  ASSERT_TRUE(chapter);
  EXPECT_EQ(chapter->headerText(), QStringLiteral("7. The long night"));
  EXPECT_TRUE(outline.view.area()->shownWidget(QStringLiteral("u")));
}

// The heading needs both books and plot-level chapters, so each is removed in turn from a fresh
// copy of the plot. One view shows both copies, which also checks that showPlot() replaces what
// was there.
TEST(PlotOutline, UngroupedHeadingOnlyWithBooksAndPlotLevelChapters) {
  RecordingHandlers recorder;
  state::Container container;
  OutlineView view(recorder.handlers(), container.ref());
  Plot noBooks = fixturePlot();
  noBooks.books.reset();
  view.showPlot(noBooks, StructureTemplate::threeAct, std::nullopt);
  EXPECT_EQ(view.lineOf(QStringLiteral("UNGROUPED")), -1);
  EXPECT_EQ(view.outlineLines().at(1), QStringLiteral("▾ PART Interlude · 1 ch"));

  Plot noOwnChapters = fixturePlot();
  noOwnChapters.chapters.reset();
  view.showPlot(noOwnChapters, StructureTemplate::threeAct, std::nullopt);
  EXPECT_EQ(view.lineOf(QStringLiteral("UNGROUPED")), -1);
  EXPECT_EQ(view.lineOf(QStringLiteral("PART Interlude")), -1) << "parts without a book need plot-level chapters";
}

TEST(PlotOutline, SceneRowsShowTheirCells) {
  Outline outline;
  struct Row {
    // Short number of the scene; its id is idOf(300 + scene).
    int scene;
    // nullopt means the row has no summary line, while an empty text still takes up the line.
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
    // Revealing scrolls to the scene first, because a row outside the viewport may have no widget.
    OutlineSceneRow* shown = outline.view.revealSceneRow(idOf(300 + row.scene));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->summaryText(), row.summary);
    EXPECT_EQ(shown->beatText(), QString::fromUtf8(row.beat));
    EXPECT_EQ(shown->povText(), QString::fromUtf8(row.pov));
    EXPECT_EQ(shown->statusText(), QString::fromUtf8(row.status));
    EXPECT_EQ(shown->targetText(), QString::fromUtf8(row.target));
  }
  // Scene 2 has an empty summary and scene 3 has none, so the reserved line makes the first row
  // taller.
  EXPECT_GT(outline.view.revealSceneRow(idOf(302))->height(), outline.view.revealSceneRow(idOf(303))->height());
  // Markup in a title is shown as typed.
  EXPECT_EQ(outline.view.revealSceneRow(idOf(306))->titleText(), QStringLiteral("<b>Glass</b> harbour"));
}

// Closes a chapter, then the act around it, reloads, and finally closes and reopens the whole
// book. A reload must keep closed blocks closed, whereas reopening an outer block opens everything
// inside it.
TEST(PlotOutline, ClosingABlockHidesItsRowsAndReopeningOpensEveryInnerBlock) {
  Outline outline;
  auto* chapter = outline.header<OutlineChapterRow>(QStringLiteral("3. Crossroads"));
  click(chapter);
  EXPECT_FALSE(chapter->isExpanded());
  EXPECT_EQ(outline.view.lineOf(QStringLiteral("Nobody's watch")), -1);
  // sceneRowFor() only looks the row up and does not scroll to it, so null is the right answer for
  // a hidden scene.
  EXPECT_FALSE(outline.view.sceneRowFor(idOf(304)));
  auto* act = outline.header<ActSection>(QStringLiteral("ACT I · Setup — the world before the change · 1"));
  click(act);
  EXPECT_FALSE(act->isExpanded());
  EXPECT_EQ(outline.view.lineOf(QStringLiteral("3. Crossroads")), -1);

  // A reload keeps the state of blocks that stay.
  outline.view.showPlot(outline.plot, StructureTemplate::threeAct, std::nullopt);
  EXPECT_TRUE(outline.view.outlineLines().contains(
      QStringLiteral("  ▸ ACT I · Setup — the world before the change · 1 chapter")));

  auto* book = outline.header<OutlineBookSection>(QStringLiteral("Book 1:"));
  click(book);
  EXPECT_FALSE(book->isExpanded());
  EXPECT_EQ(outline.view.lineOf(QStringLiteral("PART Crossing")), -1);
  click(book);
  EXPECT_TRUE(book->isExpanded());
  // This act was closed on its own before the book was. Its open arrow shows that reopening the
  // book does not bring back the earlier state.
  EXPECT_TRUE(outline.view.outlineLines().contains(
      QStringLiteral("  ▾ ACT I · Setup — the world before the change · 1 chapter")));
  // The chapter was closed first of all and is open again too, two levels below the block that was
  // clicked.
  EXPECT_TRUE(outline.view.outlineLines().contains(QStringLiteral("    ▾ 3. Crossroads")));
  EXPECT_TRUE(outline.view.revealSceneRow(idOf(304)));
}

// Scene rows do not drag either: a row pulled onto another moves nothing and is no tap.
TEST(PlotOutline, ARowPulledOntoAnotherStaysWhereItIs) {
  Outline outline;
  OutlineSceneRow* row = outline.view.revealSceneRow(idOf(302));
  OutlineSceneRow* other = outline.view.revealSceneRow(idOf(303));
  ASSERT_TRUE(row && other);
  pullOnto(row, other);
  // One check covers both claims: neither a move nor a selection reached the handlers.
  EXPECT_TRUE(outline.recorder.take().empty());
  // Getting the same widget back shows that the pull did not rebuild the row either.
  EXPECT_EQ(outline.view.revealSceneRow(idOf(302)), row);
  EXPECT_EQ(row->scene().id, idOf(302));
}

// Each control is used as a user would, and the recorder's texts show which handler ran and with
// what argument.
TEST(PlotOutline, TapsAndMenusCallTheEditor) {
  Outline outline;
  click(outline.view.revealSceneRow(idOf(303)));
  // The button in the UNGROUPED row creates a part outside any book, hence "none" where a book's
  // menu passes the book.
  click(outline.view.revealLine(outline.view.lineOf(QStringLiteral("UNGROUPED")))->findChild<QAbstractButton*>());
  // take() also empties the recorder, so each later check lists just the calls made since the
  // previous one.
  EXPECT_EQ(outline.recorder.take(), std::vector<QString>({"selectScene:303", "createPart:none"}));

  MenuButton* book = outline.header<OutlineBookSection>(QStringLiteral("Book 2:"))->menuButton();
  EXPECT_EQ(book->toolTip(), QStringLiteral("Book options"));
  // The true beside "Delete" marks the entry shown in the danger colour.
  EXPECT_EQ(entriesOf(book),
            std::vector<ShownEntry>({{"New Chapter"}, {"New Part"}, {"Rename"}, {"Delete", true}}));
  for (const char* entry : {"New Chapter", "New Part", "Rename", "Delete"}) choose(book, QString::fromUtf8(entry));
  // The two create entries are recorded with the number of the book's id, 12, and rename and
  // delete with its title.
  EXPECT_EQ(outline.recorder.take(),
            std::vector<QString>({"createChapter:12", "createPart:12", "renameBook:Harbour of Glass",
                                  "deleteBook:Harbour of Glass"}));

  // The outline's part menu shows Delete in the danger colour.
  auto* part = outline.header<PartSection>(QStringLiteral("PART Interlude"));
  EXPECT_EQ(part->menuButton()->toolTip(), QStringLiteral("Part options"));
  // Unlike the book menu, there is no "New Part" here, as parts do not nest.
  EXPECT_EQ(entriesOf(part->menuButton()), std::vector<ShownEntry>({{"New Chapter"}, {"Rename"}, {"Delete", true}}));
  for (const char* entry : {"New Chapter", "Rename", "Delete"}) choose(part->menuButton(), QString::fromUtf8(entry));
  EXPECT_EQ(outline.recorder.take(),
            std::vector<QString>({"addChapterToPart:Interlude", "renamePart:Interlude", "deletePart:Interlude"}));
}

TEST(PlotOutline, AReloadUpdatesRowsInPlaceAndFollowsTheSelection) {
  Outline outline;
  OutlineSceneRow* row = outline.view.revealSceneRow(idOf(301));
  // Changes the test's own plot; the row is checked after the next showPlot() hands it to the
  // view.
  sceneIn(outline.plot, 1).status = QStringLiteral("final");
  outline.view.showPlot(outline.plot, StructureTemplate::threeAct, idOf(301));
  // The widget must be the same object, not an equal one. The two checks below go through the old
  // pointer and would be invalid if the reload had replaced the row.
  EXPECT_EQ(outline.view.sceneRowFor(idOf(301)), row);
  EXPECT_EQ(row->statusText(), QStringLiteral("Final"));
  EXPECT_TRUE(row->isSelected());

  // A template change regroups at once.
  outline.view.showPlot(outline.plot, StructureTemplate::custom, std::nullopt);
  const QStringList lines = outline.view.outlineLines();
  // Book 1 has two chapters outside its parts, Crossroads and Stray pages, so its single remaining
  // group reads "2 chapters". The second condition also accepts an outline with exactly three such
  // groups.
  EXPECT_TRUE(lines.contains(QStringLiteral("  ▾ ALL CHAPTERS · 2 chapters")) ||
              lines.filter(QStringLiteral("ALL CHAPTERS")).size() == 3)
      << lines.join('\n').toStdString();
  // Passing nullopt as the selected scene clears the selection made by the earlier call.
  EXPECT_FALSE(outline.view.revealSceneRow(idOf(301))->isSelected());
}

TEST(PlotOutline, RowsTakeTheServedScaleAndAccent) {
  // A fixed pixel height would still pass at 1.0; the run at 1.15 is what tells a scaled size from
  // a hard-coded one.
  for (const double scale : {1.0, 1.15}) {
    SCOPED_TRACE(scale);
    Theme theme = Theme::classic();
    theme.scale = scale;
    theme.accent = QColor::fromRgba(0xFFE11D48);
    // The theme goes in through the constructor because the override has to be in the container
    // before the view is built from it.
    Outline outline({themeProvider.overrideWithValue(theme)});
    for (const int scene : {301, 303}) {  // with and without a summary line
      OutlineSceneRow* row = outline.view.revealSceneRow(idOf(scene));
      ASSERT_TRUE(row);
      // The actual height is compared with the row's own static calculation, so the two must
      // change together when the row's layout changes.
      EXPECT_EQ(row->height(), OutlineSceneRow::heightFor(theme, row->scene())) << scene;
    }
    auto* book = outline.header<OutlineBookSection>(QStringLiteral("Book 1"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->height(), theme.scaled(40));
    QWidget* ungrouped = outline.view.revealLine(outline.view.lineOf(QStringLiteral("UNGROUPED")));
    ASSERT_TRUE(ungrouped);
    // The button is found by its object name, and the colour is read from its "accent" property,
    // so renaming either breaks this check.
    EXPECT_EQ(ungrouped->findChild<QAbstractButton*>(QStringLiteral("outlineNewPart"))->property("accent").value<QColor>(),
              theme.accent);
  }
}

// Uses a plot far taller than the window: 60 chapters of 10 scenes make 600 scene rows and 60
// chapter headers. Widgets must exist only near the viewport, and a scene near the end must still
// be reachable by scrolling, by selection and by keyboard.
TEST(PlotOutlineLong, RowsHaveWidgetsNearTheViewportAndAFarSceneIsReachable) {
  RecordingHandlers recorder;
  state::Container container;
  OutlineView view(recorder.handlers(), container.ref());
  view.resize(1000, 700);
  view.show();
  const Plot plot = longPlot(60, 10);
  view.showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  EXPECT_LT(view.area()->madeCount(), 120) << "660 rows, a viewport's worth of widgets";
  const Uuid far = idOf(10'000 + 590);
  // The far scene is in the plot but has no widget yet, which the three ways below have to change.
  EXPECT_FALSE(view.sceneRowFor(far));

  // By scrolling.
  QScrollBar* bar = view.area()->verticalScrollBar();
  // Steps of 300 are shorter than the 700 pixel window, so no stretch of rows is jumped over. The
  // loop stops short of the maximum, which is why the bar is set to it afterwards.
  for (int value = 0; value < bar->maximum(); value += 300) bar->setValue(value);
  bar->setValue(bar->maximum());
  ASSERT_TRUE(view.sceneRowFor(far));
  EXPECT_EQ(view.sceneRowFor(far)->titleText(), QStringLiteral("Harbour watch 590"));
  // The whole outline has passed through the viewport by now, so a widget for every row would have
  // pushed the count far beyond this limit.
  EXPECT_LT(view.area()->madeCount(), 160) << "rows are handed on while scrolling";

  // By selecting it from the top.
  bar->setValue(0);
  // Back at the top the row has lost its widget, so the selection below cannot succeed on what the
  // scrolling left behind.
  EXPECT_FALSE(view.sceneRowFor(far));
  // The plot is unchanged; the selected scene alone makes the view scroll to the row.
  view.showPlot(plot, StructureTemplate::threeAct, far);
  ASSERT_TRUE(view.sceneRowFor(far));
  EXPECT_TRUE(view.sceneRowFor(far)->isSelected());

  // And by the keyboard, row after row.
  QApplication::setActiveWindow(&view);
  bar->setValue(0);
  view.revealSceneRow(idOf(10'001))->setFocus();
  // Focus starts on scene 1. Thirty steps down cross two chapter headers, one after scene 10 and
  // one after scene 20, which leaves 28 steps from scene to scene and ends on scene 29.
  for (int i = 0; i < 30; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  // The cast gives null if the focus stopped on a chapter header, so a change in the number of
  // rows per chapter shows up here or in the title.
  auto* focused = dynamic_cast<OutlineSceneRow*>(QApplication::focusWidget());
  ASSERT_TRUE(focused);
  // Ten scenes, then each next chapter's header row before its scenes.
  EXPECT_EQ(focused->titleText(), QStringLiteral("Harbour watch 29"));
}

}  // namespace
}  // namespace qv::plotting::test
