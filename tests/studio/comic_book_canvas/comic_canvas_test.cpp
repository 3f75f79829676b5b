// The comic canvas driven by the pointer, with every callback recorded: selections, checkpoints,
// live updates and the end of each gesture, panel drags and resizes, element moves at every zoom,
// panel drawing and panning.

#include "platform/json/json.h"
#include "studio/comic_book/canvas/comic_canvas.h"
#include "tests/studio/comic_book_canvas/comic_canvas_fixture.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Holds what the canvas reports: the callbacks' names in the order they fire, and copies of the
// panels and elements passed along. The callbacks keep a reference to the object, so a test can
// clear it with `r = {}` between gestures without rebuilding the canvas.
struct Recorded {
  QStringList calls;
  std::vector<ComicPanel> panels;
  std::vector<ComicElementData> elements;
  // Filled by createPanel alone, so a newly drawn panel is not mistaken for an update of an
  // existing one in `panels`.
  std::vector<ComicPanel> created;
};

// The lambdas capture `r` by reference, so it must outlive the canvas that holds them. They write
// nothing back to the canvas: its state stays as the test set it, however many updates are
// reported.
ComicCanvasCallbacks recording(Recorded& r) {
  return {
      .selectPage = [&r](const ComicBookPage&) { r.calls << QStringLiteral("selectPage"); },
      .selectPanel = [&r](const ComicPanel&) { r.calls << QStringLiteral("selectPanel"); },
      .panelUpdated =
          [&r](const ComicPanel& panel) {
            r.calls << QStringLiteral("panelUpdated");
            r.panels.push_back(panel);
          },
      .createPanel =
          [&r](const ComicBookPage&, const ComicPanel& panel) {
            r.calls << QStringLiteral("createPanel");
            r.created.push_back(panel);
          },
      .checkpoint = [&r] { r.calls << QStringLiteral("checkpoint"); },
      .changed = [&r] { r.calls << QStringLiteral("changed"); },
      .selectElement = [&r](const ComicElement&) { r.calls << QStringLiteral("selectElement"); },
      .elementUpdated =
          [&r](const ComicElementData& element) {
            r.calls << QStringLiteral("elementUpdated");
            r.elements.push_back(element);
          },
      .removeElement = [&r](const ComicElement&) { r.calls << QStringLiteral("removeElement"); },
  };
}

// `held` is the set of buttons down after the event: the left button for a press or a move, none
// for a release. sendEvent delivers at once, so the callbacks have run by the time this returns.
void send(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

// A press, moves through `steps` (each relative to the press point) and a release at the last one.
void drag(QWidget& widget, QPointF from, std::initializer_list<QPointF> steps) {
  // With no steps the release follows at the press point, which is how the tests make a plain
  // click.
  send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
  QPointF at = from;
  for (const QPointF& step : steps) {
    // Steps are offsets from the press and do not add up: {10, 0} then {50, 20} ends 50 right and
    // 20 down, not 60 right.
    at = from + step;
    send(widget, QEvent::MouseMove, at, Qt::LeftButton);
  }
  send(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

double frameValue(const QString& geometryJson, const char* key) {
  return parseJson(geometryJson.toUtf8()).at(key).get<double>();
}

// One 400 x 400 page at (24, 24) of a 448-high canvas: panel A covers (100, 100)-(300, 300) of the
// page, 200 pixels square, and holds a caption at x 0.25 of it, 0.25 wide.
struct Book {
  ComicBookPage page = comicPage(0);
  ComicPanel panel;
  ComicElement caption;

  explicit Book(double panelTurn = 0) {
    panel = comicPanel(page, 0, comicGeometry(0.25, 0.25, 0.5, 0.5, panelTurn));
    // The page holds copies of the panel and the caption. A test that changes `caption` afterwards
    // has to assign `page.elements` again before it calls state().
    page.panels = std::vector<ComicPanel>{panel};
    caption = comicElement(page, &panel, "caption", comicGeometry(0.25, 0.25, 0.25, 0.25), R"({"text":"Dusk"})");
    page.elements = std::vector<ComicElement>{caption};
  }
  ComicCanvasState state() const { return comicState(comicDocument(), {page}); }
};

// The page's top-left corner in the canvas. Adding a page point to it gives a pointer position as
// long as the view is neither zoomed nor panned.
constexpr QPointF kPage(24, 24);

class ComicCanvasTest : public ::testing::Test {
 protected:
  void show(const ComicCanvasState& state) {
    canvas.resize(900, 448);
    canvas.setState(state);
  }
  // Declared before the canvas because members are built in this order and destroyed in reverse:
  // the callbacks refer to `r` for the canvas's whole life.
  Recorded r;
  ComicCanvas canvas{recording(r)};
};

TEST_F(ComicCanvasTest, DraggingAnUnselectedPanelSelectsItTakesOneCheckpointAndEndsOnce) {
  const Book book;
  show(book.state());
  // Page point (120, 250) lies in the panel but left of and below the caption, which covers (150,
  // 150)-(200, 200), so the press lands on the panel's own body.
  drag(canvas, kPage + QPointF(120, 250), {QPointF(10, 0), QPointF(50, 20)});
  // One panelUpdated for each of the two moves, while the checkpoint comes once before them and
  // changed once after them. That makes the whole drag a single step.
  EXPECT_EQ(r.calls, (QStringList{"selectPanel", "checkpoint", "panelUpdated", "panelUpdated", "changed"}));
  ASSERT_FALSE(r.panels.empty());
  // Page fractions: the last offset, 50 of 400 pixels, is 0.125, so x ends at 0.375. Adding both
  // offsets would give 0.4.
  EXPECT_DOUBLE_EQ(frameValue(r.panels.back().geometryJson, "x"), 0.25 + 50.0 / 400);
  EXPECT_DOUBLE_EQ(frameValue(r.panels.back().geometryJson, "y"), 0.25 + 20.0 / 400);
  EXPECT_EQ(r.panels.back().id, book.panel.id);
}

TEST_F(ComicCanvasTest, WithAnElementSelectedAPanelDoesNotMoveButAClickStillSelectsIt) {
  const Book book;
  ComicCanvasState state = book.state();
  state.selectedElementId = book.caption.id.toString();
  show(state);
  // The same spot that moves the panel in the test above. With the caption selected, the drag
  // reports nothing at all, not even a selection.
  drag(canvas, kPage + QPointF(120, 250), {QPointF(10, 0), QPointF(60, 0)});
  EXPECT_TRUE(r.calls.isEmpty()) << r.calls.join(QLatin1Char(' ')).toStdString();
  drag(canvas, kPage + QPointF(120, 250), {});
  EXPECT_EQ(r.calls, QStringList{"selectPanel"});
}

TEST_F(ComicCanvasTest, ElementMovesFollowThePointerInTheParentsPixelsAtAnyZoomAndTurn) {
  // `pointer` is in window pixels and x, y are fractions of the 200-pixel panel. At zoom 2, 100
  // window pixels are 50 panel pixels, or 0.25, taking x from 0.25 to 0.5. In the panel turned by
  // 90 degrees a move to the right runs against its y axis, so y falls from 0.25 to 0 and x stays.
  const struct {
    const char* name;
    double zoom;
    double panelTurn;
    QPointF pointer;  // window pixels
    double x, y;      // the caption's frame after the move
  } cases[] = {
      {"zoom 1: 50 px in a 200-px panel", 1, 0, {50, 0}, 0.5, 0.25},
      {"zoom 2: 100 window px are 50 of the panel", 2, 0, {100, 0}, 0.5, 0.25},
      {"zoom 0.5: 25 window px are 50", 0.5, 0, {25, 0}, 0.5, 0.25},
      {"past the panel's right edge x stops at 1 - width", 1, 0, {400, 0}, 0.75, 0.25},
      {"a panel turned 90 degrees: rightwards is down its own axes", 1, 90, {50, 0}, 0.25, 0.0},
  };
  for (const auto& c : cases) {
    r = {};
    const Book book(c.panelTurn);
    show(book.state());
    canvas.setView(CanvasView{c.zoom, QPointF(0, 0)});
    // Page point (175, 175) is the caption's centre while the panel is unturned. For a turned
    // panel the value is a placeholder that the branch below replaces.
    const QPointF press = canvas.view().toViewport(c.panelTurn == 0 ? kPage + QPointF(175, 175) : QPointF());
    QPointF at = press;
    if (c.panelTurn != 0) {
      // The caption's centre through the panel's turn.
      const ComicSceneElement& caption = canvas.scene().pages()[0].elements[0];
      // Two mappings in this order: from the parent's pixels to the canvas through the turn, then
      // from the canvas to the window through the zoom.
      at = canvas.view().toViewport(caption.parentToCanvas.map(caption.box.center()));
    }
    // The offsets are not scaled by the zoom, as they are already window pixels. The half-way step
    // makes the drag two moves long, so an error in adding up steps would show in the end frame.
    drag(canvas, at, {c.pointer * 0.5, c.pointer});
    ASSERT_FALSE(r.elements.empty()) << c.name;
    EXPECT_EQ(r.calls.first(), QStringLiteral("selectElement")) << c.name;
    EXPECT_EQ(r.calls[1], QStringLiteral("checkpoint")) << c.name;
    EXPECT_EQ(r.calls.last(), QStringLiteral("changed")) << c.name;
    EXPECT_NEAR(r.elements.back().frame.x, c.x, 1e-9) << c.name;
    EXPECT_NEAR(r.elements.back().frame.y, c.y, 1e-9) << c.name;
    EXPECT_EQ(r.elements.back().frame.width, 0.25) << c.name;
  }
}

TEST_F(ComicCanvasTest, ElementResizeHandleKeepsTheFrameInsideItsParentAndAtLeastOnePercent) {
  Book book;
  // The caption at x 0.5, 0.3 wide: its handle at the bottom-right corner of its box.
  book.caption.geometryJson = comicGeometry(0.5, 0.25, 0.3, 0.25);
  // Puts the changed caption into the page, which still holds the copy made by Book's constructor.
  book.page.elements = std::vector<ComicElement>{book.caption};
  ComicCanvasState state = book.state();
  state.selectedElementId = book.caption.id.toString();
  show(state);
  // The caption's right edge is at 0.5 + 0.3 = 0.8 of the panel and its bottom at 0.25 + 0.25 =
  // 0.5, so its corner is page point (260, 200). The press is 4 pixels inside it.
  const QPointF handle = kPage + QPointF(100 + 0.8 * 200 - 4, 100 + 0.5 * 200 - 4);
  drag(canvas, handle, {QPointF(40, 0), QPointF(80, 0)});
  EXPECT_EQ(r.calls.first(), QStringLiteral("selectElement"));
  ASSERT_FALSE(r.elements.empty());
  // 80 of 200 pixels add 0.4 to the width of 0.3. From x 0.5 the frame would end at 1.2, so x
  // gives way and becomes 1 - 0.7 = 0.3, while the width keeps its full growth.
  EXPECT_NEAR(r.elements.back().frame.width, 0.7, 1e-9);
  EXPECT_NEAR(r.elements.back().frame.x, 0.3, 1e-9) << "grown past the edge: the left edge moves back";

  r = {};
  // Sets the stored frame again, so that `handle` is once more over the caption's corner.
  show(state);
  drag(canvas, handle, {QPointF(-500, -500)});
  ASSERT_FALSE(r.elements.empty());
  // 500 pixels are 2.5 times the panel's side, so both sizes would turn negative. They stop at
  // 0.01 instead.
  EXPECT_EQ(r.elements.back().frame.width, 0.01);
  EXPECT_EQ(r.elements.back().frame.height, 0.01);
}

TEST_F(ComicCanvasTest, ClickOnAnElementIsAChangeAndItsDeleteButtonAsksTheStudio) {
  const Book book;
  show(book.state());
  drag(canvas, kPage + QPointF(175, 175), {});
  // A click on an element makes a checkpoint and a change although no elementUpdated comes between
  // them, and selectElement is reported a second time after changed.
  EXPECT_EQ(r.calls, (QStringList{"selectElement", "checkpoint", "changed", "selectElement"}));

  r = {};
  ComicCanvasState state = book.state();
  state.selectedElementId = book.caption.id.toString();
  show(state);
  // The caption covers (150, 150)-(200, 200) of the page; its delete button the top-right 28 px.
  drag(canvas, kPage + QPointF(195, 155), {});
  // The button wins over the element beneath it: the click neither selects the caption nor opens a
  // checkpoint. Removing the element is left to the receiver of the callback.
  EXPECT_EQ(r.calls, QStringList{"removeElement"});
}

TEST_F(ComicCanvasTest, PanelResizeAndDragKeepItsTurn) {
  const Book book(10);
  ComicCanvasState state = book.state();
  state.selectedPanelId = book.panel.id.toString();
  show(state);
  // Unturned, the panel's centre is page point (200, 200). The press is 20 left of it and 40
  // below, clear of the caption, which ends at the centre.
  drag(canvas, kPage + QPointF(200, 200) + QPointF(-20, 40), {QPointF(10, 0), QPointF(30, 0)});
  ASSERT_FALSE(r.panels.empty());
  EXPECT_EQ(frameValue(r.panels.back().geometryJson, "rotationDegrees"), 10);
  EXPECT_EQ(frameValue(r.panels.back().geometryJson, "width"), 0.5);

  // The handle of the selected panel: 22 px inside its bottom-right corner, through the turn.
  r = {};
  show(state);
  const ComicScenePanel& panel = canvas.scene().pages()[0].panels[0];
  // Computed before the drag, from the scene that `show` has just set, because the handle's place
  // depends on the panel's current frame and turn.
  const QPointF corner = panel.toCanvas.map(QPointF(200 - 8, 200 - 8));
  drag(canvas, corner, {QPointF(20, 0), QPointF(40, 0)});
  // Resizing by the handle of a panel that is already selected starts with the checkpoint, with no
  // selectPanel before it.
  EXPECT_EQ(r.calls.first(), QStringLiteral("checkpoint"));
  EXPECT_EQ(r.calls.last(), QStringLiteral("changed"));
  ASSERT_FALSE(r.panels.empty());
  EXPECT_EQ(frameValue(r.panels.back().geometryJson, "rotationDegrees"), 10);
  // The pointer moves along the window, not along the panel's turned side: 40 pixels to the right
  // are about 39.4 along it. The test therefore asks for growth, not for an exact width.
  EXPECT_GT(frameValue(r.panels.back().geometryJson, "width"), 0.5);
  EXPECT_EQ(frameValue(r.panels.back().geometryJson, "x"), 0.25);
}

TEST_F(ComicCanvasTest, EmptyCanvasPansOnlyWithoutSelectionWhileZoomAlwaysWorks) {
  const Book book;
  for (const bool selected : {false, true}) {
    ComicCanvasState state = book.state();
    if (selected) state.selectedPanelId = book.panel.id.toString();
    show(state);
    // Undoes the zoom and the pan left by the previous round, so that both rounds start from the
    // same view.
    canvas.setView(CanvasView{});
    // Page point (20, 20) is on the page but outside the panel, which begins at (100, 100), so the
    // drag has nothing to grab.
    drag(canvas, kPage + QPointF(20, 20), {QPointF(10, 10), QPointF(40, 30)});
    // The pan equals the last offset from the press, (40, 30), and not the sum of both steps.
    EXPECT_EQ(canvas.view().translation, selected ? QPointF(0, 0) : QPointF(40, 30)) << selected;
    QWheelEvent wheel(QPointF(100, 100), canvas.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &wheel);
    EXPECT_GT(canvas.view().scale, 1) << selected;
  }
  canvas.setView(CanvasView{100, QPointF()});
  // setView itself limits the scale to 0.25 to 4, so a caller can pass any zoom and read back the
  // one in force.
  EXPECT_EQ(canvas.view().scale, 4);
  canvas.setView(CanvasView{0.01, QPointF()});
  EXPECT_EQ(canvas.view().scale, 0.25);
}

TEST_F(ComicCanvasTest, DrawModeDrawsPanelsAndBlocksClicksOnPanelsAndElements) {
  const Book book;
  ComicCanvasState state = book.state();
  state.drawPanelMode = true;
  show(state);
  drag(canvas, kPage + QPointF(175, 175), {});
  drag(canvas, kPage + QPointF(120, 250), {QPointF(30, 0)});
  // Looks for these two names alone, so other callbacks may fire in draw mode without failing the
  // test.
  EXPECT_TRUE(std::find(r.calls.begin(), r.calls.end(), QStringLiteral("selectPanel")) == r.calls.end());
  EXPECT_TRUE(std::find(r.calls.begin(), r.calls.end(), QStringLiteral("selectElement")) == r.calls.end());
  EXPECT_TRUE(r.panels.empty());
  EXPECT_TRUE(r.created.empty()) << "a drag 30 px wide and 0 high draws nothing";

  r = {};
  // The drag ends at page point (500, 100), 100 pixels past the right edge. The drawn panel is cut
  // there: 300 to 400 across is x 0.75 and width 0.25, and 40 to 100 down is y 0.1 and height
  // 0.15.
  drag(canvas, kPage + QPointF(300, 40), {QPointF(20, 20), QPointF(200, 60)});
  ASSERT_EQ(r.calls, QStringList{"createPanel"});
  // Compared as text, so the order of the keys and the way numbers are written count as well as
  // the values.
  EXPECT_EQ(r.created[0].geometryJson,
            QStringLiteral(R"({"x":0.75,"y":0.1,"width":0.25,"height":0.15,"rotationDegrees":0})"));
  // The page already has one panel, and the new one is placed after it.
  EXPECT_EQ(r.created[0].sortOrder, 1);
  EXPECT_FALSE(canvas.drawnRect()) << "the points are cleared at the drag's end";
}

TEST_F(ComicCanvasTest, ClickOnThePageSelectsIt) {
  const Book book;
  show(book.state());
  drag(canvas, kPage + QPointF(20, 20), {});
  EXPECT_EQ(r.calls, QStringList{"selectPage"});
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The studio writes every step back and builds the canvas afresh, as it does after each change.
TEST(ComicCanvasWithStudio, DragsAddUpAcrossTheRebuildsThatFollowEveryStep) {
  const Book book;
  ComicCanvasState state = book.state();
  QStringList ends;
  // The callbacks need the canvas, and the canvas needs the callbacks to be built. The pointer
  // breaks the circle and must be set before the first event is sent.
  ComicCanvas* shown = nullptr;
  ComicCanvasCallbacks callbacks;
  callbacks.selectElement = [&](const ComicElement& element) {
    state.selectedElementId = element.id.toString();
    // Runs while the canvas is still handling the press, so the gesture has to survive a setState
    // made from inside its own callback.
    shown->setState(state);
  };
  callbacks.selectPanel = [&](const ComicPanel& panel) {
    state.selectedPanelId = panel.id.toString();
    // Selecting a panel drops the element selection, since a selected element would keep the panel
    // from moving.
    state.selectedElementId.reset();
    shown->setState(state);
  };
  callbacks.elementUpdated = [&](const ComicElementData& data) {
    for (ComicElement& element : *state.spread.pages->front().elements)
      if (element.id.toString() == data.id) element.geometryJson = data.geometryText();
    shown->setState(state);
  };
  callbacks.panelUpdated = [&](const ComicPanel& panel) {
    for (ComicPanel& record : *state.spread.pages->front().panels)
      if (record.id == panel.id) record = panel;
    shown->setState(state);
  };
  callbacks.checkpoint = [&] { ends << QStringLiteral("checkpoint"); };
  callbacks.changed = [&] { ends << QStringLiteral("changed"); };
  ComicCanvas canvas(callbacks);
  shown = &canvas;
  canvas.resize(900, 448);
  canvas.setState(state);

  // The caption moved in three steps of 10, 20 and 20 pixels of its 200-pixel panel.
  drag(canvas, kPage + QPointF(175, 175), {QPointF(10, 0), QPointF(30, 0), QPointF(50, 0)});
  const auto frameOf = [&] {
    return parseJson(state.spread.pages->front().elements->front().geometryJson.toUtf8());
  };
  // 50 of 200 pixels take x from 0.25 to 0.5. Were the offsets applied to the frame written back
  // after each step, 10 + 30 + 50 = 90 pixels would give 0.7.
  EXPECT_DOUBLE_EQ(frameOf().at("x").get<double>(), 0.5);
  EXPECT_EQ(ends, (QStringList{"checkpoint", "changed"}));

  // Then the panel, once the element selection is gone: from its body, 40 pixels down in 2 steps.
  state.selectedElementId.reset();
  canvas.setState(state);
  ends.clear();
  // Page point (120, 280) is still clear of the caption, which the first drag moved to the right,
  // to 200-250 across.
  drag(canvas, kPage + QPointF(120, 280), {QPointF(0, 20), QPointF(0, 40)});
  EXPECT_DOUBLE_EQ(parseJson(state.spread.pages->front().panels->front().geometryJson.toUtf8()).at("y").get<double>(),
                   0.25 + 40.0 / 400);
  EXPECT_EQ(ends, (QStringList{"checkpoint", "changed"}));
  EXPECT_EQ(state.selectedPanelId, book.panel.id.toString());
}

}  // namespace
}  // namespace qv::test
