// The corkboard against one plot of two books with parts, plot-level chapters and a chapter filed under a
// part of another scope: what it shows, in which order, and which editor handler each control calls.

#include "studio/planning/plotting/plot_corkboard_view.h"
#include "studio/planning/plotting/plot_status_widgets.h"
#include "tests/studio/planning/plotting/plot_view_fixture.h"
#include "tests/studio/planning/plotting/plot_view_test_support.h"

#include "platform/async/fake_clock.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"

#include <QApplication>
#include <QScrollBar>

#include <QWidgetAction>

#include <gtest/gtest.h>

namespace qv::plotting::test {
namespace {

// The view takes its handlers and container reference from members declared above it, so their
// order must stay. The overrides go into the container before the view is built, and the view
// reads them from its first use.
struct Corkboard {
  RecordingHandlers recorder;
  Plot plot = fixturePlot();
  state::Container container;
  CorkboardView view{recorder.handlers(), container.ref()};

  // Wide enough for the whole fixture strip to have widgets.
  explicit Corkboard(std::vector<state::Override> overrides = {}) : container(std::move(overrides)) {
    view.resize(3200, 900);
    view.show();
    view.showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  }

  // Each shown strip item as its visible label: divider labels, "CHAPTER n" for columns, the tile's text.
  QStringList shownStrip() const {
    QStringList labels;
    // Reads the labels off the widgets actually on show, in strip order. This is a second source
    // beside stripLabels(), which describes the whole strip whether or not an item has a widget.
    for (QWidget* item : view.area()->shownWidgets()) {
      if (auto* divider = dynamic_cast<CorkboardDivider*>(item)) {
        labels << divider->labelText();
      } else if (auto* column = dynamic_cast<ChapterColumn*>(item)) {
        labels << column->numberText();
      } else if (item == view.addChapterTile()) {
        labels << item->accessibleName();
      }
    }
    return labels;
  }
};

TEST(PlotCorkboard, StripRunsBooksThenPlotLevelWithOutOfScopeChapterAmongThoseWithoutPart) {
  Corkboard board;
  const QStringList expected({"BOOK 1: The Salt Road", "PART · Crossing", "CHAPTER 1", "PART · Return",
                                        "CHAPTER 2", "CHAPTER 3", "CHAPTER 4", "BOOK 2: Harbour of Glass",
                                        "PART · Coda", "CHAPTER 5", "BOOK 3: Unwritten", "PART · Interlude",
                                        "CHAPTER 6", "CHAPTER 7", "New chapter"});
  // The two lists must agree only because this board is wide enough to show everything. Chapters
  // without a part come after the parts of their book, with no divider of their own.
  EXPECT_EQ(board.view.stripLabels(), expected);
  EXPECT_EQ(board.shownStrip(), expected);
  // The tooltip carries the bare title, while the divider's label puts a number or the word PART
  // in front of it.
  EXPECT_EQ(board.view.bookDivider(idOf(11))->menuButton()->toolTip(), QStringLiteral("The Salt Road"));
  EXPECT_EQ(board.view.partDivider(idOf(104))->menuButton()->toolTip(), QStringLiteral("Interlude"));
}

TEST(PlotCorkboard, ColumnsShowNumberPillTitleAndCountLine) {
  Corkboard board;
  struct Row {
    int chapter;
    const char* pill;
    const char* title;
    const char* count;
  };
  // Chapter n has the id 200 + n in this plot. The first row's target is the sum over its scenes,
  // 2.5k and 800 making 3.3k. A chapter may also show its scene count with no target behind it.
  const Row rows[] = {
      {1, "", "Departure", "2 scenes · 3.3k target"},
      {3, "", "Crossroads", "1 scene"},
      {5, "", "Quiet docks", "0 scenes"},
      {7, "ACT II", "The long night", "3 scenes · 1.5k target"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chapter);
    ChapterColumn* column = board.view.columnFor(idOf(200 + row.chapter));
    ASSERT_TRUE(column);
    EXPECT_EQ(column->numberText(), QStringLiteral("CHAPTER %1").arg(row.chapter));
    EXPECT_EQ(column->actPillText(), QString::fromUtf8(row.pill));
    EXPECT_EQ(column->titleText(), QString::fromUtf8(row.title));
    EXPECT_EQ(column->countText(), QString::fromUtf8(row.count));
  }
}

TEST(PlotCorkboard, CardsFollowSortOrderAndShowTheirFaces) {
  Corkboard board;
  const std::vector<SceneIndexCard*> cards = board.view.cardsOf(idOf(201));
  ASSERT_EQ(cards.size(), 2u);
  // Checks the places on screen and not just the order of the returned list: the first card ends
  // above the second.
  EXPECT_LT(cards[0]->geometry().bottom(), cards[1]->geometry().top());
  // Stored order is scene 1 then 2; sort order puts 2 first.
  EXPECT_EQ(cards[0]->numberText(), QStringLiteral("Scene 2"));
  EXPECT_EQ(cards[1]->numberText(), QStringLiteral("Scene 1"));

  const SceneIndexCard* full = cards[1];
  EXPECT_EQ(full->titleText(), QStringLiteral("Lanterns at dusk"));
  EXPECT_EQ(full->summaryText(), QStringLiteral("The ferry keeper counts the lamps twice."));
  EXPECT_EQ(full->povText(), QStringLiteral("Anna"));
  EXPECT_EQ(full->targetText(), QStringLiteral("2.5kw"));
  ASSERT_TRUE(full->beatTag());
  EXPECT_EQ(full->beatTag()->text(), QStringLiteral("Inciting incident"));  // as stored, not upper-cased
  // The dot takes its colour from the stored status through the theme, so the expected value is
  // computed the same way and not written out.
  EXPECT_EQ(full->dotColor(), statusColor(Theme::classic(), QStringLiteral("drafted")));

  // An empty summary and no beat tag hide both; 800 reads 800w.
  EXPECT_EQ(cards[0]->summaryText(), QString());
  EXPECT_FALSE(cards[0]->beatTag());
  EXPECT_EQ(cards[0]->targetText(), QStringLiteral("800w"));

  // No POV and no target leave the footer empty.
  const SceneIndexCard* bare = board.view.cardFor(idOf(304));
  EXPECT_EQ(bare->povText(), QString());
  EXPECT_EQ(bare->targetText(), QString());
}

TEST(PlotCorkboard, TapsCallTheEditorWithTheirRecord) {
  Corkboard board;
  click(board.view.cardFor(idOf(301)));
  click(board.view.addSceneTileFor(idOf(207)));
  // The tile at the end of the strip creates a chapter for no book, hence "none", even though the
  // plot has books.
  click(board.view.addChapterTile());
  // take() hands over the calls made so far and empties the record, so each later check sees only
  // what came after it.
  EXPECT_EQ(board.recorder.take(),
            std::vector<QString>({"selectScene:301", "createScene:The long night", "createChapter:none"}));

  // Enter on a focused card is a tap too.
  SceneIndexCard* card = board.view.cardFor(idOf(306));
  card->setFocus();
  QTest::keyClick(card, Qt::Key_Return);
  EXPECT_EQ(board.recorder.take(), std::vector<QString>({"selectScene:306"}));
}

// A scene card does not drag: pulling it onto another card moves nothing, writes nothing and, let go
// away from where it was pressed, is no tap either.
TEST(PlotCorkboard, ACardPulledOntoAnotherStaysWhereItIs) {
  Corkboard board;
  SceneIndexCard* card = board.view.cardFor(idOf(301));
  SceneIndexCard* other = board.view.cardFor(idOf(306));
  ASSERT_TRUE(card && other);
  pullOnto(card, other);
  EXPECT_TRUE(board.recorder.take().empty());
  // Both ids must still lead to the same widgets, so the pull neither rebuilt nor swapped the
  // cards.
  EXPECT_EQ(board.view.cardFor(idOf(301)), card);
  EXPECT_EQ(board.view.cardFor(idOf(306)), other);
}

// Entry texts depend on the record: a chapter with no act label offers to set one, and chapter 7,
// which has "ACT II", offers to change it. The flag beside Delete is part of the comparison, so a
// chapter's and a book's Delete must differ from a part's.
TEST(PlotCorkboard, MenusListTheirEntriesInOrderAndCallTheirHandlers) {
  Corkboard board;
  MenuButton* unlabelled = board.view.columnFor(idOf(201))->menuButton();
  EXPECT_EQ(unlabelled->toolTip(), QStringLiteral("Chapter options"));
  EXPECT_EQ(entriesOf(unlabelled), std::vector<ShownEntry>({{"Rename"},
                                                            {"Set act label"},
                                                            {"Move to part…"},
                                                            {"—"},
                                                            {"Delete", true}}));
  EXPECT_EQ(entriesOf(board.view.columnFor(idOf(207))->menuButton())[1].text, QStringLiteral("Change act label"));
  // The loop leaves out the separator, which is listed among the entries but has nothing to
  // choose.
  for (const char* entry : {"Rename", "Set act label", "Move to part…", "Delete"}) {
    choose(unlabelled, QString::fromUtf8(entry));
  }
  EXPECT_EQ(board.recorder.take(),
            std::vector<QString>({"renameChapter:Departure", "setChapterActLabel:Departure",
                                  "moveChapterToPart:Departure", "deleteChapter:Departure"}));

  MenuButton* book = board.view.bookDivider(idOf(11))->menuButton();
  EXPECT_EQ(entriesOf(book),
            std::vector<ShownEntry>({{"New Chapter"}, {"New Part"}, {"Rename"}, {"Delete", true}}));
  for (const char* entry : {"New Chapter", "New Part", "Rename", "Delete"}) choose(book, QString::fromUtf8(entry));
  EXPECT_EQ(board.recorder.take(), std::vector<QString>({"createChapter:11", "createPart:11",
                                                         "renameBook:The Salt Road", "deleteBook:The Salt Road"}));

  // The corkboard's part menu keeps its Delete plain.
  MenuButton* part = board.view.partDivider(idOf(104))->menuButton();
  EXPECT_EQ(entriesOf(part), std::vector<ShownEntry>({{"New Chapter"}, {"Rename"}, {"Delete", false}}));
  for (const char* entry : {"New Chapter", "Rename", "Delete"}) choose(part, QString::fromUtf8(entry));
  EXPECT_EQ(board.recorder.take(),
            std::vector<QString>({"addChapterToPart:Interlude", "renamePart:Interlude", "deletePart:Interlude"}));
}

// Goes through real clicks and the open popup, where the menu test above picks entries through a
// helper. The exact list at the end shows that the click on an entry is not handled twice.
TEST(PlotCorkboard, AClickOpensTheMenuAndAClickOnAnEntryRunsItOnce) {
  Corkboard board;
  MenuButton* button = board.view.columnFor(idOf(202))->menuButton();
  click(button);
  QMenu* menu = button->popupMenu();
  // The popup is not relied on to be visible straight after the click, so events are run until it
  // is.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return menu->isVisible(); }));
  QAction* remove = menu->actions().last();
  ASSERT_EQ(remove->text(), QStringLiteral("Delete"));
  // The entry is drawn by a widget of its own, so the click must go to that widget and not to the
  // menu.
  click(static_cast<QWidgetAction*>(remove)->defaultWidget());
  EXPECT_TRUE(qvtest::pumpUntil([&] { return !menu->isVisible(); }));
  EXPECT_EQ(board.recorder.take(), std::vector<QString>({"deleteChapter:Homeward"}));
}

// The button is kept across a reload, so its menu must not hold on to the record it was first made
// with. Both the entry text and the record passed to the handler have to come from the new plot.
TEST(PlotCorkboard, MenusActOnTheLatestRecordAfterAReload) {
  Corkboard board;
  MenuButton* menu = board.view.columnFor(idOf(203))->menuButton();
  (*board.plot.books)[0].chapters->at(2).title = QStringLiteral("Crossroads at noon");
  (*board.plot.books)[0].chapters->at(2).actLabel = QStringLiteral("Act I");
  board.view.showPlot(board.plot, StructureTemplate::threeAct, std::nullopt);
  ASSERT_EQ(board.view.columnFor(idOf(203))->menuButton(), menu);
  EXPECT_EQ(entriesOf(menu)[1].text, QStringLiteral("Change act label"));
  choose(menu, QStringLiteral("Rename"));
  EXPECT_EQ(board.recorder.take(), std::vector<QString>({"renameChapter:Crossroads at noon"}));
}

// Widgets are matched to records by id across reloads. Comparing the pointers shows that they are
// updated in place, so a change to one scene does not rebuild the strip.
TEST(PlotCorkboard, AReloadUpdatesTheChangedCardAndKeepsEveryWidget) {
  Corkboard board;
  const std::vector<QWidget*> before = board.view.area()->shownWidgets();
  SceneIndexCard* changed = board.view.cardFor(idOf(303));
  SceneIndexCard* other = board.view.cardFor(idOf(301));

  sceneIn(board.plot, 3).status = QStringLiteral("drafted");
  // Changes a status and the selected scene in the same reload; each must reach its own card and
  // leave the other alone.
  board.view.showPlot(board.plot, StructureTemplate::threeAct, idOf(301));

  EXPECT_EQ(board.view.area()->shownWidgets(), before);
  EXPECT_EQ(board.view.cardFor(idOf(303)), changed);
  EXPECT_EQ(board.view.cardFor(idOf(301)), other);
  EXPECT_EQ(changed->dotColor(), statusColor(Theme::classic(), QStringLiteral("drafted")));
  EXPECT_TRUE(other->isSelected());
  EXPECT_FALSE(changed->isSelected());

  // A deleted scene's card goes, a new one comes, the rest stay.
  auto& scenes = *(*board.plot.books)[0].chapters->at(0).scenes;
  scenes.erase(scenes.begin() + 1);  // scene 2
  // Sort order 5 puts the new scene behind scene 1, which therefore moves up to be the first card.
  scenes.push_back(sceneOf(10, QStringLiteral("Fog bank"), 5, std::nullopt));
  // Passing no selected scene must also clear the mark that the reload before had set.
  board.view.showPlot(board.plot, StructureTemplate::threeAct, std::nullopt);
  const std::vector<SceneIndexCard*> cards = board.view.cardsOf(idOf(201));
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0], other);
  EXPECT_EQ(cards[1]->titleText(), QStringLiteral("Fog bank"));
  EXPECT_FALSE(other->isSelected());
}

// The view is neither sized nor shown here, which is enough because stripLabels() does not depend
// on widgets.
TEST(PlotCorkboard, BooksWithoutPlotLevelChaptersEndWithTheNewChapterTile) {
  RecordingHandlers recorder;
  state::Container container;
  CorkboardView view(recorder.handlers(), container.ref());
  Plot plot = fixturePlot();
  // Takes away all that stands after the first book: the plot's own chapters, its last part and
  // the other books. Chapter 4 is then the last column before the tile.
  plot.chapters.reset();
  plot.parts->pop_back();  // Interlude
  plot.books->resize(1);
  view.showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  const QStringList labels = view.stripLabels();
  ASSERT_GE(labels.size(), 2);
  EXPECT_EQ(labels.back(), QStringLiteral("New chapter"));
  EXPECT_EQ(labels[labels.size() - 2], QStringLiteral("CHAPTER 4"));
}

TEST(PlotCorkboard, ColumnsStandTwentyApartAndDividersTwelveAtTheServedScale) {
  for (const double scale : {1.0, 1.15}) {
    SCOPED_TRACE(scale);
    Theme theme = Theme::classic();
    theme.scale = scale;
    // The theme reaches the view through the container, so it must be overridden before the board
    // is built.
    Corkboard board({themeProvider.overrideWithValue(theme)});
    const QRect divider = board.view.partDivider(idOf(101))->geometry();
    const QRect first = board.view.columnFor(idOf(201))->geometry();
    const QRect third = board.view.columnFor(idOf(203))->geometry();
    const QRect fourth = board.view.columnFor(idOf(204))->geometry();
    // QRect's right() is the last column inside the rectangle, so one more has to be taken off to
    // get the free space between two neighbours.
    EXPECT_EQ(first.left() - divider.right() - 1, theme.scaled(12));
    // Widths are compared after scaling: a column of 260 is 299 at scale 1.15, and the gap of 20
    // between columns becomes 23.
    EXPECT_EQ(first.width(), theme.scaled(260));
    EXPECT_EQ(fourth.left() - third.right() - 1, theme.scaled(20));
    EXPECT_EQ(divider.width(), theme.scaled(28));
  }
}

TEST(PlotCorkboard, CardsBrightenOverOneHundredFiftyMillisecondsOnHover) {
  FakeClock clock;
  RecordingHandlers recorder;
  // Puts the fake clock in the container, so the fade moves only when the test advances it. The
  // clock is declared first and so outlives the container and the view.
  state::Container container{{clockProvider.overrideWithValue(&clock)}};
  CorkboardView view(recorder.handlers(), container.ref());
  view.resize(1400, 900);
  view.show();
  view.showPlot(fixturePlot(), StructureTemplate::threeAct, std::nullopt);
  SceneIndexCard* card = view.cardFor(idOf(303));
  ASSERT_TRUE(card);
  const QColor plain = card->border();
  // The event is made by hand so that the test does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(card, &enter);
  EXPECT_EQ(card->border(), plain) << "nothing moves before the clock does";
  // The first 80 ms leave the fade a little over half way; the second 80 make 160 and pass its end
  // at 150. The further 100 ms must then change nothing.
  clock.advance(std::chrono::milliseconds(80));
  const QColor halfway = card->border();
  EXPECT_GT(halfway.alphaF(), plain.alphaF());
  clock.advance(std::chrono::milliseconds(80));
  EXPECT_GT(card->border().alphaF(), halfway.alphaF());
  const QColor hovered = card->border();
  clock.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(card->border(), hovered) << "the fade ends at 150 ms";

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(card, &leave);
  // Leaving takes the same 150 ms back, and the border must return exactly to its first colour,
  // not just close to it.
  clock.advance(std::chrono::milliseconds(160));
  EXPECT_EQ(card->border(), plain);
}

// A long plot: 60 chapters of 10 scenes in a board a few columns wide.
struct LongBoard {
  RecordingHandlers recorder;
  Plot plot = longPlot(60, 10);
  state::Container container;
  CorkboardView view{recorder.handlers(), container.ref()};

  LongBoard() {
    view.resize(1200, 800);
    view.show();
    view.showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  }
  // Scenes are numbered on through the chapters, ten to each: scene 12 is the second of chapter 2,
  // and 595 the fifth of chapter 60.
  static Uuid sceneId(int n) { return idOf(10'000 + n); }
};

// The board makes widgets only for what is near the viewport and reuses them for what scrolls in.
// A scene outside that range has no card, so cardFor() may return null for a scene that exists.
TEST(PlotCorkboardLong, OnlyCardsNearTheViewportHaveWidgetsAndScrollingHandsThemOn) {
  LongBoard board;
  EXPECT_TRUE(board.view.cardFor(LongBoard::sceneId(1)));
  EXPECT_FALSE(board.view.cardFor(LongBoard::sceneId(595)));
  const int made = board.view.area()->madeCount();
  EXPECT_LT(made, 150) << "600 scenes, a handful of columns in view";

  QScrollBar* bar = board.view.area()->horizontalScrollBar();
  // Scrolls in steps of 400 so that the columns between pass through the view and their widgets
  // get reused on the way. The last step can stop short of the end, so the maximum is set once
  // more afterwards.
  for (int value = 0; value <= bar->maximum(); value += 400) bar->setValue(value);
  bar->setValue(bar->maximum());
  SceneIndexCard* last = board.view.cardFor(LongBoard::sceneId(595));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->titleText(), QStringLiteral("Harbour watch 595"));
  EXPECT_FALSE(board.view.cardFor(LongBoard::sceneId(1)));
  // Allows a few more widgets than at the start, but far fewer than the columns passed on the way
  // would need if each made its own.
  EXPECT_LE(board.view.area()->madeCount(), made + 40) << "widgets are handed on, not made per column";
  // All 60 chapters and the closing tile are counted, though only a few of them have widgets.
  EXPECT_EQ(board.view.stripLabels().size(), 61);
}

TEST(PlotCorkboardLong, SelectingAFarSceneBringsItsCardIntoView) {
  LongBoard board;
  // Scene 432 is the second of chapter 44, far outside the first view. Showing the plot with it
  // selected must scroll there and give it a card.
  board.view.showPlot(board.plot, StructureTemplate::threeAct, LongBoard::sceneId(432));
  SceneIndexCard* card = board.view.cardFor(LongBoard::sceneId(432));
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->isSelected());
  const QRect inView(card->mapTo(board.view.area()->viewport(), QPoint()), card->size());
  // An overlap is enough: the card has to be in view but not necessarily whole.
  EXPECT_TRUE(board.view.area()->viewport()->rect().intersects(inView));
}

TEST(PlotCorkboardLong, KeyboardMovesAcrossCardsAndColumnsIntoTheUnbuiltPart) {
  LongBoard board;
  // Focus is only given within the active window, so the board has to be made active before the
  // card can take it.
  QApplication::setActiveWindow(&board.view);
  SceneIndexCard* first = board.view.cardFor(LongBoard::sceneId(1));
  first->setFocus();
  ASSERT_TRUE(first->hasFocus());
  // Asks for the focused widget afresh on each call, since widgets are handed on while the board
  // scrolls. Focus on something other than a card gives a readable text in the failure message.
  auto focusedScene = [&]() -> QString {
    auto* card = dynamic_cast<SceneIndexCard*>(QApplication::focusWidget());
    return card ? card->titleText() : QStringLiteral("(not a card)");
  };
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(focusedScene(), QStringLiteral("Harbour watch 2"));
  // Right keeps the row and goes to the next column, so with ten scenes to a chapter the number
  // grows by ten.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(focusedScene(), QStringLiteral("Harbour watch 12"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(focusedScene(), QStringLiteral("Harbour watch 2"));
  // Right from column to column, far past the columns that had widgets at the start.
  for (int i = 0; i < 40; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(focusedScene(), QStringLiteral("Harbour watch 402"));
  // Tab walks in reading order: the rest of the column, its "Add scene" tile, the next column's menu.
  for (int i = 0; i < 8; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(focusedScene(), QStringLiteral("Harbour watch 410"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // Scene 410 is the last of chapter 41, so the next stop is that chapter's tile. Chapter n has
  // the id 5000 + n here.
  EXPECT_EQ(QApplication::focusWidget(), board.view.addSceneTileFor(idOf(5'041)));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), board.view.columnFor(idOf(5'042))->menuButton());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(focusedScene(), QStringLiteral("Harbour watch 411"));
  // Going back one step must reach the same menu button, so the order holds in both directions.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), board.view.columnFor(idOf(5'042))->menuButton());
}

}  // namespace
}  // namespace qv::plotting::test
