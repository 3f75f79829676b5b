// The canvas widget: taps on node buttons, ports and scene nodes reach the editor's handlers, the floating
// panel opens beside its node and closes before edit and delete, drags move nodes, and the view's life
// follows the plot (canvas order, emptied plot, closing right after a drag).

#include "studio/planning/plotting/plot_canvas_view.h"
#include "studio/planning/plotting/plot_status_widgets.h"

#include "platform/async/fake_clock.h"
#include "platform/state/container.h"
#include "studio/planning/plotting/plot_scene_inspector.h"
#include "tests/studio/planning/plotting/plot_canvas_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/shown_frame.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv::plotting {
namespace {

using test::CountingPreferences;
using test::idOf;
using test::makeChapter;
using test::makeScene;

// Collects what the handlers were called with. The view pointer is filled in once the view exists,
// because the handlers have to be made before it.
struct Calls {
  std::vector<QString> log;  // "<handler> <record title>"
  PlotCanvasView* view = nullptr;
  std::vector<bool> panelOpenAtCall;  // for the scene handlers
  void notePanel() {
    if (view) panelOpenAtCall.push_back(view->canvasState().overlayScene().has_value());
  }
};

// The handlers hold the log by reference, so the Calls object must outlive the view they are given
// to.
PlotViewHandlers recording(Calls& calls) {
  PlotViewHandlers h;
  h.createScene = [&](const std::optional<PlotChapter>& c) { calls.log.push_back("createScene " + (c ? c->title : "-")); };
  h.createChapter = [&](const std::optional<Uuid>& book) { calls.log.push_back(book ? "createChapter book" : "createChapter"); };
  h.renameChapter = [&](const PlotChapter& c) { calls.log.push_back("renameChapter " + c.title); };
  h.setChapterActLabel = [&](const PlotChapter& c) { calls.log.push_back("setChapterActLabel " + c.title); };
  h.deleteChapter = [&](const PlotChapter& c) { calls.log.push_back("deleteChapter " + c.title); };
  h.editScene = [&](const PlotScene& s) {
    calls.notePanel();
    calls.log.push_back("editScene " + s.title);
  };
  h.deleteScene = [&](const PlotScene& s) {
    calls.notePanel();
    calls.log.push_back("deleteScene " + s.title);
  };
  h.updateSceneStatus = [&](const PlotScene& s, const QString& status) {
    calls.log.push_back("updateSceneStatus " + s.title + " " + status);
  };
  return h;
}

// All tests share this id and with it the preference key, but each test has its own store, so no
// positions pass from one test to another.
const Uuid kPlotId = Uuid::mint();

// The same plot (one id, so one set of stored positions) as each reload brings it.
Plot plotOf(std::vector<PlotChapter> chapters, std::vector<PlotBook> books = {}) {
  Plot plot;
  plot.id = kPlotId;
  plot.name = QStringLiteral("Tidewater");
  plot.chapters = std::move(chapters);
  plot.books = std::move(books);
  return plot;
}

// The view is declared after the container, clock, preferences and log that it uses, so it is
// destroyed while they still exist. It needs this because closing can write a save.
struct CanvasViewTest : ::testing::Test {
  state::Container container;
  FakeClock clock;
  CountingPreferences prefs;
  Calls calls;
  std::unique_ptr<PlotCanvasView> view;
  PlotScene s1 = makeScene(1, 1, QStringLiteral("Ferry at dawn"));
  PlotScene s2 = makeScene(2, 2, QStringLiteral("Lighthouse keeper"));
  PlotChapter c1 = makeChapter(1, {s1, s2});
  PlotChapter c2 = makeChapter(2);
  Plot plot;

  CanvasViewTest() {
    // makeChapter filled in the chapter id on its own copies of the scenes; reading them back
    // gives the members the same records that the view will show.
    s1 = (*c1.scenes)[0];
    s2 = (*c1.scenes)[1];
    // The titles must be set before plotOf copies the chapters, or the view would show the
    // fixture's default ones.
    c1.title = QStringLiteral("Arrival");
    c2.title = QStringLiteral("Storm");
    plot = plotOf({c1, c2});
    view = std::make_unique<PlotCanvasView>(recording(calls), container.ref(), &prefs, clock);
    calls.view = view.get();
    // The size is set before the plot is shown. The panel and control positions expected below
    // rest on 1200 by 800.
    view->resize(1200, 800);
    view->show();
    view->showPlot(plot, StructureTemplate::threeAct, std::nullopt);
  }

  QWidget* surface() { return view->surface(); }
  void tap(QPointF at) { QTest::mouseClick(surface(), Qt::LeftButton, Qt::NoModifier, at.toPoint()); }
  // Sends the event straight to the surface. The buttons argument is what is held during the
  // event, so a release and a plain hover pass none.
  void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, surface()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(surface(), &e);
  }
  // Moves in two steps, in viewport units. The node must end up moved by the whole offset,
  // including whatever part was covered before the press was taken for a drag.
  void drag(QPointF from, QPointF by) {
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + by / 2, Qt::LeftButton);
    send(QEvent::MouseMove, from + by, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
  }
  // A viewport point at `offset` canvas units from a node's corner.
  QPointF inside(const QString& id, QPointF offset) {
    // The corner is already in viewport units, so only the offset is scaled: at zoom 0.5 an offset
    // of (60, 40) lies 30 right of and 20 below the corner.
    return *view->nodeCorner(id) + offset * view->canvasState().transform().scale;
  }
};

TEST_F(CanvasViewTest, NodeButtonsAndThePortCallTheirHandlersWithTheirRecord) {
  struct Case {
    // A function and not a point, because the view member does not have its positions at hand
    // until the case is run.
    std::function<std::optional<QPointF>()> where;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {[&] { return view->chapterButtonCenter(idOf(c1), ChapterNodeButton::addScene); }, "createScene Arrival"},
      {[&] { return view->chapterButtonCenter(idOf(c2), ChapterNodeButton::rename); }, "renameChapter Storm"},
      {[&] { return view->chapterButtonCenter(idOf(c1), ChapterNodeButton::actLabel); }, "setChapterActLabel Arrival"},
      {[&] { return view->chapterButtonCenter(idOf(c2), ChapterNodeButton::remove); }, "deleteChapter Storm"},
      {[&] { return view->sceneButtonCenter(idOf(s2), SceneNodeButton::edit); }, "editScene Lighthouse keeper"},
      {[&] { return view->sceneButtonCenter(idOf(s1), SceneNodeButton::remove); }, "deleteScene Ferry at dawn"},
      {[&] { return view->outputPortCenter(idOf(c2)); }, "createChapter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Cleared for each case, so the comparison also shows that a tap calls exactly one handler.
    calls.log.clear();
    const auto at = c.where();
    ASSERT_TRUE(at.has_value());
    tap(*at);
    EXPECT_EQ(calls.log, std::vector<QString>{QString::fromUtf8(c.expected)});
    EXPECT_FALSE(view->canvasState().overlayScene().has_value()) << "a button's tap does not reach its node";
  }
  calls.log.clear();
  tap(inside(idOf(c1), QPointF(160, 120)));
  // This point is left of the first column, which starts at x 80, so it meets no node.
  tap(QPointF(40, 700));
  EXPECT_TRUE(calls.log.empty()) << "a chapter's body and the empty board do nothing on a tap";
  EXPECT_FALSE(view->canvasState().overlayScene().has_value());
}

TEST_F(CanvasViewTest, ASceneTapOpensThePanelBesideItsNodeAndEditAndDeleteCloseItFirst) {
  tap(inside(idOf(s1), QPointF(130, 70)));
  ASSERT_TRUE(view->overlay()->isVisible());
  EXPECT_EQ(view->overlay()->scene()->title, "Ferry at dawn");
  // At zoom 1 the scene's corner is (92, 304). Its width of 260 and the gap of 14 put the panel at
  // x 366, level with the node's top.
  EXPECT_EQ(view->overlay()->pos(), QPoint(92 + 260 + 14, 304));

  tap(inside(idOf(s2), QPointF(130, 70)));
  EXPECT_EQ(view->overlay()->scene()->title, "Lighthouse keeper") << "a tap on another scene switches the panel";

  auto* edit = view->overlay()->findChild<QPushButton*>(QStringLiteral("inspectorEdit"));
  ASSERT_NE(edit, nullptr);
  QTest::mouseClick(edit, Qt::LeftButton);
  EXPECT_EQ(calls.log, std::vector<QString>{"editScene Lighthouse keeper"});
  // notePanel ran inside the handler, so this is the panel's state at the moment of the call and
  // not after the click was over.
  EXPECT_EQ(calls.panelOpenAtCall, std::vector<bool>{false}) << "the panel closes before the dialog opens";
  EXPECT_FALSE(view->overlay()->isVisible());

  // The edit closed the panel, so it has to be opened again for the delete button. Only the log is
  // cleared here; panelOpenAtCall goes on growing, which is why two entries are expected at the
  // end.
  tap(inside(idOf(s1), QPointF(130, 70)));
  calls.log.clear();
  auto* remove = view->overlay()->findChild<QPushButton*>(QStringLiteral("inspectorDelete"));
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->text(), "Delete");
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_EQ(calls.log, std::vector<QString>{"deleteScene Ferry at dawn"});
  EXPECT_EQ(calls.panelOpenAtCall, (std::vector<bool>{false, false}));
  EXPECT_FALSE(view->canvasState().overlayScene().has_value());
}

TEST_F(CanvasViewTest, AStatusChangeKeepsThePanelOpenAndAReloadWithoutTheSceneClosesIt) {
  tap(inside(idOf(s1), QPointF(130, 70)));
  auto* status = view->overlay()->findChild<StatusDropdown*>();
  ASSERT_NE(status, nullptr);
  // Choosing a status only calls the handler. The view does not change the record itself, so the
  // new status arrives with the reload below.
  status->choose(QStringLiteral("drafted"));
  EXPECT_EQ(calls.log, std::vector<QString>{"updateSceneStatus Ferry at dawn drafted"});
  EXPECT_TRUE(view->overlay()->isVisible());

  (*c1.scenes)[0].status = QStringLiteral("drafted");
  // The reload has the same plot id, so the canvas goes on with its state and the open panel takes
  // over the new record.
  view->showPlot(plotOf({c1, c2}), StructureTemplate::threeAct, std::nullopt);
  ASSERT_TRUE(view->overlay()->isVisible());
  EXPECT_EQ(view->overlay()->scene()->status, "drafted");

  // Removes the scene the panel is showing; the other one stays on the board.
  c1.scenes->erase(c1.scenes->begin());
  view->showPlot(plotOf({c1, c2}), StructureTemplate::threeAct, std::nullopt);
  EXPECT_FALSE(view->overlay()->isVisible());
}

TEST_F(CanvasViewTest, ThePanelStaysInsideASmallViewport) {
  view->resize(300, 400);
  // The scene's corner stays at (92, 304), so the tap at (122, 334) is still inside the smaller
  // viewport.
  tap(inside(idOf(s1), QPointF(30, 30)));
  ASSERT_TRUE(view->overlay()->isVisible());
  // There is no room for the panel on either side of the node, so both coordinates fall back to
  // the margin. The height must give way too: 400 less 8 above and 8 below.
  EXPECT_EQ(view->overlay()->pos(), QPoint(8, 8));
  EXPECT_LE(view->overlay()->height(), 400 - 16);
}

TEST_F(CanvasViewTest, DraggingMovesTheNodeByPointerOverZoomAndSavesAfterTheDelay) {
  view->canvasState().setTransform(CanvasTransform{0.5, QPointF(0, 0)});
  // Ten units of pointer travel at zoom 0.5 are 20 on the board, so x goes from 92 to 112.
  drag(inside(idOf(s1), QPointF(60, 40)), QPointF(10, 0));
  EXPECT_EQ(view->canvasState().position(idOf(s1)), QPointF(112, 304));
  EXPECT_FALSE(view->canvasState().overlayScene().has_value()) << "a drag is not a tap";
  drag(inside(idOf(c1), QPointF(300, 20)), QPointF(0, 10));  // starting over a node button still drags
  EXPECT_EQ(view->canvasState().position(idOf(c1)), QPointF(80, 100));
  EXPECT_TRUE(calls.log.empty());
  // The clock has not moved during either drag, so both are still waiting, and the one write below
  // holds them together.
  EXPECT_EQ(prefs.writes, 0);
  clock.advance(400ms);
  EXPECT_EQ(prefs.writes, 1);

  // Dragging the empty board pans.
  drag(QPointF(1000, 700), QPointF(-50, -20));
  // A pan adds the pointer's travel to the translation as it is. Unlike a node's move it is not
  // divided by the zoom, which is still 0.5 here.
  EXPECT_EQ(view->canvasState().transform().translation, QPointF(-50, -20));
}

// During a drag the view repaints only part of itself, so an area that is too small would leave
// old pixels behind. After every step the shown picture is compared with one painted in full. A
// chapter and a scene are both tried, since each has other lines attached.
TEST_F(CanvasViewTest, ADragRepaintsOnlyTheNodeWithItsLinesAndLeavesNothingBehind) {
  for (const QString& id : {idOf(c1), idOf(s2)}) {
    SCOPED_TRACE(id.toStdString());
    QPointF at = inside(id, QPointF(40, 60));
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    // Across the other nodes and the lines between them, and back.
    for (const QPointF step : {QPointF(8, 4), QPointF(150, 90), QPointF(260, -40), QPointF(-500, 200)}) {
      // The steps add up: the pointer ends (-82, 254) from where it was pressed. The second round
      // starts on the board as the first one left it.
      at += step;
      send(QEvent::MouseMove, at, Qt::LeftButton);
      ASSERT_EQ(qvtest::pixelsUnlikeAFullPaint(*view), 0) << "after a step to " << at.x() << "," << at.y();
    }
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(qvtest::pixelsUnlikeAFullPaint(*view), 0);
  }
}

TEST_F(CanvasViewTest, ClosingTheEditorRightAfterADragKeepsIt) {
  drag(inside(idOf(c2), QPointF(160, 120)), QPointF(30, 0));
  clock.advance(100ms);
  // Closes the view 100 ms after the drag, well inside the 400 ms delay, so the text can only come
  // from the write made on closing.
  view.reset();
  const auto stored = prefs.getString(QStringLiteral("canvas_pos_") + plot.id.toString());
  ASSERT_TRUE(stored.has_value());
  // Searches for one entry, because the save holds the other nodes as well. The chapter went from
  // x 520 to 550.
  EXPECT_TRUE(stored->contains(QStringLiteral("\"%1\":[550.0,80.0]").arg(idOf(c2)))) << stored->toStdString();
}

TEST_F(CanvasViewTest, BookChaptersFollowThePlotsOwnAndAnEmptiedPlotStartsAfresh) {
  PlotBook book;
  book.title = QStringLiteral("Second Tide");
  book.bookNumber = 2;
  book.sortOrder = 0;
  // Its sort order 0 is lower than that of both plot chapters. Sorting across the whole plot would
  // therefore put it first, while the view must append it after the plot's own.
  PlotChapter inBook = makeChapter(9, {}, book.id, /*sortOrder=*/0);
  book.chapters = std::vector<PlotChapter>{inBook};
  view->showPlot(plotOf({c1, c2}, {book}), StructureTemplate::threeAct, std::nullopt);
  // The plot's own chapters stand at 80 and 520, so the book's chapter takes the next column at
  // 960.
  EXPECT_EQ(view->canvasState().position(idOf(inBook)), QPointF(960, 80));
  ASSERT_EQ(view->canvasState().chapters().size(), 3u);
  EXPECT_EQ(view->canvasState().chapters().back().id, inBook.id);

  drag(inside(idOf(c1), QPointF(160, 120)), QPointF(0, 40));
  view->showPlot(plotOf({}), StructureTemplate::threeAct, std::nullopt);
  EXPECT_FALSE(view->canvasState().isStarted());
  // The count of one also shows that the earlier reload with the book wrote nothing by itself.
  EXPECT_EQ(prefs.writes, 1) << "the pending save is written when the canvas ends";

  // The next chapter starts a new canvas: default layout, then the stored positions of known ids.
  view->showPlot(plotOf({c1}), StructureTemplate::threeAct, std::nullopt);
  // The drag by 40 at zoom 1 was saved when the canvas ended, so the new canvas finds y 120 where
  // the default layout would give 80.
  EXPECT_EQ(view->canvasState().position(idOf(c1)), QPointF(80, 120));
  // The three are the chapter and its two scenes. The stored text also names c2 and the book's
  // chapter, which this plot no longer has.
  EXPECT_EQ(view->canvasState().positions().size(), 3) << "stored entries of absent ids are not taken in";
}

TEST_F(CanvasViewTest, ControlsZoomAboutTheCornerAndFit) {
  QTest::mouseClick(view->controls()->zoomInButton(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(view->canvasState().transform().scale, 1.25);
  QTest::mouseClick(view->controls()->zoomOutButton(), Qt::LeftButton);
  // The zoom factors 1.25 and 0.8 cancel out, so one step in and one step out lead back to 1.
  EXPECT_DOUBLE_EQ(view->canvasState().transform().scale, 1.0);
  QTest::mouseClick(view->controls()->fitButton(), Qt::LeftButton);
  EXPECT_GT(view->canvasState().transform().scale, 1.0);
  // QRect's bottomRight is the last point inside the rectangle, hence the extra 1: the controls
  // end 20 short of the view's right and bottom edges.
  EXPECT_EQ(view->controls()->geometry().bottomRight(), QPoint(1200 - 20 - 1, 800 - 20 - 1));
}

TEST_F(CanvasViewTest, HoverFadesInOnTheClockAndThePortShowsItsMark) {
  const QPointF over = inside(idOf(c1), QPointF(160, 120));
  send(QEvent::MouseMove, over, Qt::NoButton);
  EXPECT_EQ(view->hover().nodeId, idOf(c1));
  // The hovered node is known at once, but its highlight starts at zero and grows only as the
  // clock advances.
  EXPECT_DOUBLE_EQ(view->hover().node, 0.0);
  clock.advance(70ms);
  // The tolerance leaves room for the tick length: the fade is about half done at 70 ms and must
  // be complete at 170 ms.
  EXPECT_NEAR(view->hover().node, 0.5, 0.15);
  clock.advance(100ms);
  EXPECT_DOUBLE_EQ(view->hover().node, 1.0);
  EXPECT_EQ(clock.pendingTimers(), 0) << "the fade stops ticking once done";

  // The port has a fade of its own, which starts from zero even though the chapter's is already
  // complete.
  send(QEvent::MouseMove, *view->outputPortCenter(idOf(c1)), Qt::NoButton);
  EXPECT_EQ(view->hover().portChapterId, idOf(c1));
  clock.advance(60ms);
  EXPECT_GT(view->hover().port, 0.0);
  EXPECT_LT(view->hover().port, 1.0);
  clock.advance(70ms);
  EXPECT_DOUBLE_EQ(view->hover().port, 1.0);

  // Painting with hover, an open panel and a selected scene draws without trouble.
  tap(inside(idOf(s1), QPointF(130, 70)));
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  view->paintCanvas(painter, QSizeF(1200, 800));
  painter.end();
  EXPECT_NE(image.pixel(5, 5), 0u);
}

}  // namespace
}  // namespace qv::plotting
