/*
 * Sends made-up mouse, wheel and key events to the gestures and checks what they ask of a canvas.
 * The gestures reach the view and the item only through hooks, which a small recording canvas
 * supplies. A press is undecided until the pointer has moved far enough; then it becomes a drag, a
 * pan or a band, depending on what lies under it, the settings and Shift, and otherwise the
 * release makes it a click. Pointer positions are in view pixels, while drags and bands are
 * reported in canvas units.
 */
#include "studio/components/canvas/canvas_gestures.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

// A canvas with one item at canvas (100, 100, 50, 50) that records what the gestures asked of it.
struct Canvas {
  CanvasView view{1, QPointF(0, 0)};
  QRectF item{100, 100, 50, 50};
  std::vector<QString> calls;
  QPointF dragged;
  QRectF band;

  // The hooks hold a pointer to this canvas, so it has to stay where it is and outlive the
  // gestures made from it.
  CanvasGestures gestures(CanvasGestureConfig config) {
    CanvasGestures::Hooks hooks;
    hooks.view = [this] { return view; };
    hooks.setView = [this](const CanvasView& v) { view = v; };
    hooks.viewportSize = [] { return QSizeF(800, 600); };
    hooks.fit = [this] { calls.push_back(QStringLiteral("fit")); };
    // The pointer comes in view pixels and the item lies in canvas units, so the position is
    // converted before the test.
    hooks.grabsItem = [this](QPointF p) { return item.contains(view.toCanvas(p)); };
    hooks.dragStarted = [this](QPointF) { calls.push_back(QStringLiteral("drag")); };
    // Each call brings only the movement since the last one, so the sum is the whole way the item
    // was dragged.
    hooks.dragged = [this](QPointF d) { dragged += d; };
    hooks.dragEnded = [this] { calls.push_back(QStringLiteral("dropped")); };
    hooks.bandStarted = [this](QPointF) { calls.push_back(QStringLiteral("band")); };
    hooks.banded = [this](QRectF r) { band = r; };
    hooks.bandEnded = [this](QRectF r) {
      band = r;
      calls.push_back(QStringLiteral("banded"));
    };
    hooks.clicked = [this](QPointF, Qt::KeyboardModifiers) { calls.push_back(QStringLiteral("click")); };
    return CanvasGestures(config, hooks);
  }
};

// Shift exchanges panning and bands on empty canvas, so both settings can be tested in both
// directions.
CanvasGestureConfig bands(bool on) {
  CanvasGestureConfig config;
  config.emptyDragBands = on;
  config.shiftSwapsEmptyDrag = true;
  return config;
}
CanvasGestureConfig panningWheel(bool on) {
  CanvasGestureConfig config;
  config.wheelPans = on;
  return config;
}
CanvasGestureConfig limitedTo(double low, double high) {
  CanvasGestureConfig config;
  config.limits.minScale = low;
  config.limits.maxScale = high;
  return config;
}

QMouseEvent mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // After the release the left button is no longer among those held, as in a real event.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  return QMouseEvent(type, at, at, at, Qt::LeftButton, held, mods);
}

// The angle comes before the pixels here, the other way round from the QWheelEvent constructor,
// because most cases give no pixel distance.
QWheelEvent wheel(QPointF at, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier, QPoint pixels = {}) {
  return QWheelEvent(at, at, pixels, angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
}

// Presses at `from`, moves through `path` and releases at its end.
void stroke(CanvasGestures& g, QPointF from, const std::vector<QPointF>& path, Qt::KeyboardModifiers mods = {}) {
  auto press = mouse(QEvent::MouseButtonPress, from, mods);
  g.press(&press);
  for (QPointF p : path) {
    auto move = mouse(QEvent::MouseMove, p, mods);
    g.move(&move);
  }
  auto release = mouse(QEvent::MouseButtonRelease, path.empty() ? from : path.back(), mods);
  g.release(&release);
}

TEST(CanvasGestures, PressesBecomeClicksDragsPansOrBands) {
  struct Case {
    const char* name;
    bool emptyDragBands;
    QPointF from;
    std::vector<QPointF> path;
    Qt::KeyboardModifiers mods;
    std::vector<QString> calls;
    QPointF dragged;
    QPointF translation;
  };
  // The totals include the way covered before the gesture was decided: a drag from (120, 120) to
  // (140, 130) reports (20, 10), and a pan from (10, 10) to (40, 30) moves the view by (30, 20). A
  // movement of one pixel each way is still a click.
  const Case cases[] = {
      {"a press that stays under the threshold clicks", false, {120, 120}, {{121, 121}}, {}, {"click"}, {}, {}},
      {"a press on the item drags it", false, {120, 120}, {{125, 120}, {140, 130}}, {}, {"drag", "dropped"},
       {20, 10}, {}},
      {"a press on empty canvas pans", false, {10, 10}, {{20, 10}, {40, 30}}, {}, {}, {}, {30, 20}},
      {"with bands, empty canvas draws a band", true, {10, 10}, {{20, 10}, {60, 50}}, {}, {"band", "banded"}, {}, {}},
      {"with bands, Shift pans", true, {10, 10}, {{20, 10}, {60, 50}}, Qt::ShiftModifier, {}, {}, {50, 40}},
      {"without bands, Shift draws one", false, {10, 10}, {{20, 10}}, Qt::ShiftModifier, {"band", "banded"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    CanvasGestures g = canvas.gestures(bands(c.emptyDragBands));
    stroke(g, c.from, c.path, c.mods);
    EXPECT_EQ(canvas.calls, c.calls);
    EXPECT_EQ(canvas.dragged, c.dragged);
    EXPECT_EQ(canvas.view.translation, c.translation);
    // After the release no gesture is left under way, whatever the press had become.
    EXPECT_EQ(g.phase(), CanvasGesture::idle);
  }
}

// At scale 2 the pointer travels (40, 20) pixels, which is (20, 10) in canvas units.
TEST(CanvasGestures, DragsAndBandsInCanvasUnitsAtAnyScale) {
  Canvas canvas;
  canvas.view = CanvasView{2, QPointF(-100, -100)};  // the item shows at (100, 100, 100, 100)
  CanvasGestures g = canvas.gestures(bands(true));
  stroke(g, {150, 150}, {{170, 150}, {190, 170}});
  EXPECT_EQ(canvas.dragged, QPointF(20, 10));

  auto press = mouse(QEvent::MouseButtonPress, {300, 300});
  g.press(&press);
  auto move = mouse(QEvent::MouseMove, {400, 360});
  g.move(&move);
  // The band is held in view pixels for drawing, but the hook gets it in canvas units: the corner
  // is (300 + 100) / 2 = 200 and the size 100 by 60 becomes 50 by 30.
  EXPECT_EQ(g.band(), QRectF(300, 300, 100, 60));
  EXPECT_EQ(g.cursor(false), Qt::CrossCursor);
  EXPECT_EQ(canvas.band, QRectF(200, 200, 50, 30));
  g.cancel();  // the widget lost the mouse: the band ends where it was
  EXPECT_EQ(canvas.calls.back(), QStringLiteral("banded"));
  EXPECT_FALSE(g.band());
}

// A notch is an angle of 120 and scales by 1.1, so two notches down give 1 / (1.1 * 1.1) = 1 /
// 1.21. When the wheel pans, an angle of -120 moves the view by -60, but a pixel distance is used
// as it is if the event has one.
TEST(CanvasGestures, TheWheelZoomsAboutThePointerOrPans) {
  struct Case {
    const char* name;
    bool wheelPans;
    QPoint angle, pixels;
    Qt::KeyboardModifiers mods;
    double scale;
    QPointF pan;  // for the panning cases
  };
  const Case cases[] = {
      {"a notch up zooms in", false, {0, 120}, {}, {}, 1.1, {}},
      {"two notches down zoom out", false, {0, -240}, {}, {}, 1 / 1.21, {}},
      {"panning wheel, Ctrl zooms", true, {0, 120}, {}, Qt::ControlModifier, 1.1, {}},
      {"panning wheel by angle", true, {0, -120}, {}, {}, 1, {0, -60}},
      {"panning wheel by pixels", true, {0, -120}, {5, -30}, {}, 1, {5, -30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    CanvasGestures g = canvas.gestures(panningWheel(c.wheelPans));
    const QPointF pointer(300, 200);
    const QPointF under = canvas.view.toCanvas(pointer);
    auto e = wheel(pointer, c.angle, c.mods, c.pixels);
    EXPECT_TRUE(g.wheel(&e));
    EXPECT_NEAR(canvas.view.scale, c.scale, 1e-12);
    // A zoom has to keep the canvas point under the pointer in its place. A pan keeps the scale,
    // so its translation is compared instead.
    if (c.scale != 1) {
      EXPECT_NEAR(canvas.view.toCanvas(pointer).x(), under.x(), 1e-9);
      EXPECT_NEAR(canvas.view.toCanvas(pointer).y(), under.y(), 1e-9);
    } else {
      EXPECT_EQ(canvas.view.translation, c.pan);
    }
  }
  Canvas limited;
  CanvasGestures g = limited.gestures(limitedTo(0.5, 1));
  // Ten notches at once, at the upper limit of 1. The translation must stay unchanged too, or the
  // canvas would slide without zooming.
  auto in = wheel({1, 1}, {0, 1200});
  g.wheel(&in);
  EXPECT_EQ(limited.view, (CanvasView{1, QPointF(0, 0)}));  // already at the top
}

// Keys have no pointer position, so they zoom about the middle of the 800 by 600 viewport, (400,
// 300). One step in is 1.25, and one step out undoes it. Ctrl and Meta both work; without them, or
// with Shift added, key answers false and the event is not taken.
TEST(CanvasGestures, KeysZoomAboutTheMiddleAndFit) {
  Canvas canvas;
  CanvasGestures g = canvas.gestures({});
  QKeyEvent in(QEvent::KeyPress, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_TRUE(g.key(&in));
  EXPECT_DOUBLE_EQ(canvas.view.scale, 1.25);
  EXPECT_EQ(canvas.view.toCanvas(QPointF(400, 300)), QPointF(400, 300));
  QKeyEvent out(QEvent::KeyPress, Qt::Key_Minus, Qt::MetaModifier);
  EXPECT_TRUE(g.key(&out));
  EXPECT_DOUBLE_EQ(canvas.view.scale, 1);
  QKeyEvent fit(QEvent::KeyPress, Qt::Key_0, Qt::ControlModifier);
  EXPECT_TRUE(g.key(&fit));
  EXPECT_EQ(canvas.calls, (std::vector<QString>{"fit"}));
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_Equal, Qt::NoModifier);
  EXPECT_FALSE(g.key(&plain));
  QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(g.key(&shifted));
}

// With no gesture under way, the argument chooses between the arrow and the open hand. Once the
// press on the item has moved 20 pixels it is a drag, and the closed hand takes over.
TEST(CanvasGestures, OneCursorPolicy) {
  Canvas canvas;
  CanvasGestures g = canvas.gestures({});
  EXPECT_EQ(g.cursor(false), Qt::ArrowCursor);
  EXPECT_EQ(g.cursor(true), Qt::OpenHandCursor);
  auto press = mouse(QEvent::MouseButtonPress, {120, 120});
  g.press(&press);
  auto move = mouse(QEvent::MouseMove, {140, 120});
  g.move(&move);
  EXPECT_EQ(g.cursor(true), Qt::ClosedHandCursor);
}

}  // namespace
}  // namespace qv
