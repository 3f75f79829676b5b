// The Cover Designer's board: the widened spine, snapping, resizing, turning and nudging, and the
// board's gestures and keys going through the controller as undo steps.

#include "studio/cover_designer/cover_composer_canvas.h"

#include "export/cover/cover_composition_pdf_generator.h"
#include "export/cover/cover_render_document.h"
#include "export/cover/cover_surface_rasterizer.h"
#include "export/format/folder_font_loader.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "tests/export/cover/cover_composition_support.h"
#include "tests/support/await_task.h"
#include "tests/support/picture_host.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Pads the number with zeros to the twelve digits of an id's last group: canvasId(7) ends in
// 000000000007. Tests can so name an element, or the handles named after it, by a small number.
QString canvasId(int n) { return QStringLiteral("c0c1c2c3-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

// The frame is given in fractions of the surface, not in points: x = 0.2 on a 432 pt wide front is
// 86.4 pt. The element has id 1 and lies on the front.
CoverTextElement framed(double x, double y, double width, double height) {
  CoverTextElement e = textElement(canvasId(1), CoverSurface::front, 0);
  e.x = x;
  e.y = y;
  e.width = width;
  e.height = height;
  return e;
}

// The wrap as printed, for 6 x 9 covers.
PrintCoverGeometry printed(const CoverComposition& c, std::int64_t pages, PrintCoverReadingDirection direction) {
  // Goes through the render document, so the board's geometry is compared with the one the export
  // side works out, not with a second call of the board's own function.
  CoverRenderDocument d;
  d.trimWidthPt = 432;
  d.trimHeightPt = 648;
  d.pageCount = pages;
  d.readingDirection = direction;
  d.composition = c;
  return d.geometry();
}

// Returns a copy, so the result of an edit can still be read after the temporary element it came
// from is gone.
CoverElementBase baseOf(const CoverElement& element) { return coverElementBase(element); }

TEST(CoverCanvasGeometry, AThinSpineIsShownWiderAndMovesTheSurfaceRightOfIt) {
  CoverComposition c;
  c.bleedPt = 9;
  const PrintCoverGeometry print = printed(c, 20, PrintCoverReadingDirection::leftToRight);
  // 20 pages at 0.162144 pt each. The same rate gives 32.4288 pt for the 200 pages used on the
  // board further down, and 64.8576 pt for 400.
  EXPECT_NEAR(print.spineWidthPt, 3.24288, 1e-9);

  const PrintCoverGeometry ltr = coverDisplayGeometry(c, 432, 648, 20, PrintCoverReadingDirection::leftToRight);
  // The least width shown is 0.15 x 432 = 64.8 pt. The 61.55712 pt checked below is what that adds
  // to the printed 3.24288 pt, and it moves whatever lies right of the spine and widens the whole
  // wrap.
  EXPECT_NEAR(ltr.spineWidthPt, 64.8, 1e-9);
  EXPECT_NEAR(ltr.spine.width, 64.8, 1e-9);
  EXPECT_NEAR(ltr.frontXPt - print.frontXPt, 61.55712, 1e-9);
  EXPECT_NEAR(ltr.front.x - print.front.x, 61.55712, 1e-9);
  EXPECT_NEAR(ltr.fullWidthPt - print.fullWidthPt, 61.55712, 1e-9);
  EXPECT_EQ(ltr.back, print.back);
  EXPECT_EQ(ltr.barcode, print.barcode);  // it goes with the back, which stays
  EXPECT_EQ(ltr.spineXPt, print.spineXPt);
  EXPECT_EQ(ltr.fullHeightPt, print.fullHeightPt);

  // Read right to left, the front lies left of the spine and stays, while the back moves by the
  // added width and takes its barcode along.
  const PrintCoverGeometry rtlPrint = printed(c, 20, PrintCoverReadingDirection::rightToLeft);
  const PrintCoverGeometry rtl = coverDisplayGeometry(c, 432, 648, 20, PrintCoverReadingDirection::rightToLeft);
  EXPECT_EQ(rtl.front, rtlPrint.front);
  EXPECT_NEAR(rtl.back.x - rtlPrint.back.x, 61.55712, 1e-9);
  EXPECT_NEAR(rtl.barcode.x - rtlPrint.barcode.x, 61.55712, 1e-9);

  // A spine at least 0.15 of the trim width is shown as printed.
  EXPECT_EQ(coverDisplayGeometry(c, 432, 648, 400, PrintCoverReadingDirection::leftToRight),
            printed(c, 400, PrintCoverReadingDirection::leftToRight));
}

TEST(CoverCanvasEdits, MovesSnapToEdgesSafeLinesAndTheMiddleUnlessFreed) {
  // A 432 x 648 pt front at 1 px per point: 6 px are 6/432 of the width; the safe line at 18/432.
  const QSizeF front(432, 648);
  struct Case {
    const char* name;
    CoverTextElement start;
    QPointF delta;
    bool free;
    double x, y;
  };
  const double safe = 18.0 / 432;
  // In the centre case the move reaches x = 0.348, so the centre is at 0.498, 0.86 px from the
  // middle, and x becomes 0.35. In the end case the right edge reaches 0.995, 2.16 px short of 1,
  // and x becomes 0.7. The oversized frame has no room across, and its whole move is refused: y
  // stays at 0.5 although there is room downwards.
  const Case cases[] = {
      {"left edge 4 px from the safe line", framed(0.2, 0.5, 0.2, 0.1), {(safe - 0.2) * 432 + 4, 0}, false, safe, 0.5},
      {"the same, freed with Alt", framed(0.2, 0.5, 0.2, 0.1), {(safe - 0.2) * 432 + 4, 0}, true, safe + 4.0 / 432,
       0.5},
      {"the centre onto the middle", framed(0.1, 0.6, 0.3, 0.1), {(0.348 - 0.1) * 432, 0}, false, 0.35, 0.6},
      {"the end onto the right edge", framed(0.5, 0.6, 0.3, 0.1), {(0.695 - 0.5) * 432, 0}, false, 0.7, 0.6},
      {"out of reach stays", framed(0.1, 0.6, 0.2, 0.1), {0.1 * 432, 0}, false, 0.2, 0.6},
      {"vertically onto the bottom safe line", framed(0.1, 0.5, 0.2, 0.1),
       {0, (1 - 18.0 / 648 - 0.1 - 0.5) * 648 - 3}, false, 0.1, 1 - 18.0 / 648 - 0.1},
      {"kept on the surface", framed(0.1, 0.5, 0.2, 0.1), {-500, 900}, false, 0, 0.9},
      {"a frame wider than its surface stays", framed(-0.1, 0.5, 1.2, 0.1), {50, 50}, false, -0.1, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CoverElementBase moved = baseOf(coverElementMoved(c.start, c.delta, front, 1, 18, c.free));
    EXPECT_NEAR(moved.x, c.x, 1e-9);
    EXPECT_NEAR(moved.y, c.y, 1e-9);
  }
  // Of two candidates in reach the nearer wins; a later one only when strictly nearer.
  EXPECT_DOUBLE_EQ(snappedCoverOrigin(0.497, 0.0, {0.5, 0.49}, 0.01), 0.5);
  // 0.495 is 0.005 from both candidates, and the first one, 0.5, is kept. At 0.492 the distances
  // are 0.008 and 0.002, so 0.49 takes over.
  EXPECT_DOUBLE_EQ(snappedCoverOrigin(0.495, 0.0, {0.5, 0.49}, 0.01), 0.5);
  EXPECT_DOUBLE_EQ(snappedCoverOrigin(0.492, 0.0, {0.5, 0.49}, 0.01), 0.49);
}

TEST(CoverCanvasEdits, ResizingKeepsTheFarEdgeAndTheSmallestFrame) {
  const QSizeF front(400, 600);
  struct Case {
    const char* name;
    CoverResizeDirection direction;
    QPointF delta;
    double x, y, width, height;
  };
  // The starting frame ends at 0.5 both across and down. Dragged west by 400 of 400 px, the left
  // edge stops at 0.48, which leaves the smallest width of 0.02 and the right edge at 0.5. Dragged
  // east, the width ends at 1 - 0.3 = 0.7. The south handle takes -30 / 600 = -0.05 off the height
  // and ignores the 999 px across.
  const Case cases[] = {
      {"west past the right edge", CoverResizeDirection::west, {400, 0}, 0.48, 0.2, 0.02, 0.3},
      {"west outwards", CoverResizeDirection::west, {-40, 0}, 0.2, 0.2, 0.3, 0.3},
      {"east to the surface edge", CoverResizeDirection::east, {400, 0}, 0.3, 0.2, 0.7, 0.3},
      {"north keeps the bottom", CoverResizeDirection::north, {0, 60}, 0.3, 0.3, 0.2, 0.2},
      {"south-east changes both", CoverResizeDirection::southEast, {40, 60}, 0.3, 0.2, 0.3, 0.4},
      {"north-west changes both", CoverResizeDirection::northWest, {-40, -60}, 0.2, 0.1, 0.3, 0.4},
      {"a middle handle leaves the other axis", CoverResizeDirection::south, {999, -30}, 0.3, 0.2, 0.2, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CoverElementBase r = baseOf(coverElementResized(framed(0.3, 0.2, 0.2, 0.3), c.direction, c.delta, front, 1));
    EXPECT_NEAR(r.x, c.x, 1e-9);
    EXPECT_NEAR(r.y, c.y, 1e-9);
    EXPECT_NEAR(r.width, c.width, 1e-9);
    EXPECT_NEAR(r.height, c.height, 1e-9);
  }
  // A frame already past the surface's right edge has no room to grow there.
  const CoverTextElement past = framed(0.995, 0.2, 0.2, 0.3);
  // Only 0.005 is left between its left edge and the surface's, less than the smallest width. The
  // element comes back unchanged instead of being cut to fit.
  EXPECT_EQ(coverElementResized(past, CoverResizeDirection::east, {10, 0}, front, 1), CoverElement(past));
}

TEST(CoverCanvasEdits, TurnsSnapToQuartersAndStayBelow360) {
  struct Case {
    double start;
    QPointF delta;
    bool free;
    double angle;
  };
  // A pixel to the right adds a degree and a pixel down takes one away: 200 with 75 px upwards is
  // 275. From 10, 7 px down gives 3, which snaps to 0, while 5 px down gives 5, which is too far
  // off. 45 - 60 = -15 is stored as 345, and 361 as 1 when freed.
  const Case cases[] = {
      {88, {1, 0}, false, 90},  {88, {1, 0}, true, 89},   {10, {0, 5}, false, 5},    {10, {0, 7}, false, 0},
      {358, {3, 0}, false, 0},  {358, {3, 0}, true, 1},   {45, {-60, 0}, false, 345}, {200, {0, -75}, false, 275},
      {30, {4, 0}, false, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    CoverTextElement e = framed(0.1, 0.1, 0.2, 0.2);
    e.rotationDegrees = c.start;
    EXPECT_NEAR(baseOf(coverElementTurned(e, c.delta, c.free)).rotationDegrees, c.angle, 1e-9);
  }
  // True for the turns that lay a frame on its side, in either direction; 180 leaves width and
  // height as they were. There is no tolerance, so 90.001 does not count.
  EXPECT_TRUE(isCoverQuarterTurn(90));
  EXPECT_TRUE(isCoverQuarterTurn(-270));
  EXPECT_FALSE(isCoverQuarterTurn(180));
  EXPECT_FALSE(isCoverQuarterTurn(90.001));
}

TEST(CoverCanvasEdits, ReadsColoursAsSixHexDigits) {
  // 0xFF123456 is the fallback passed in, returned whenever the text is not six hex digits after
  // at most one #. The short form #FFF is not expanded. A colour that is read comes back fully
  // opaque.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"#1A2b3C", 0xFF1A2B3C}, {"1A2B3C", 0xFF1A2B3C}, {"#FFF", 0xFF123456},
      {"#12345G", 0xFF123456}, {"", 0xFF123456},      {"##1A2B3C", 0xFF123456},
  };
  for (const auto& [text, argb] : cases) EXPECT_EQ(coverColorArgb(QString::fromLatin1(text), 0xFF123456), argb) << text;
}

// A board of 6 x 9 covers, 200 pages, with a text on the front and a locked text on the back.
struct Board {
  // The canvas is given the controller's address, so the controller is declared first: it is built
  // before the canvas and destroyed after it.
  CoverComposerController controller{composition(), false, [] { return canvasId(99); }};
  CoverComposerCanvas canvas{&controller, 432, 648, 200, PrintCoverReadingDirection::leftToRight, {}};

  static CoverComposition composition() {
    CoverComposition c;
    CoverTextElement title = framed(0.2, 0.3, 0.4, 0.1);
    CoverTextElement blurb = textElement(canvasId(2), CoverSurface::back, 0, QStringLiteral("A quiet blurb"));
    // The blurb keeps the frame that textElement() gives it; the locked checks rely on its x being
    // 0.1.
    blurb.locked = true;
    c.elements = {title, blurb};
    return c;
  }
  Board() {
    // The size fixes the scale, from which the tests turn pixels into fractions of a surface.
    canvas.resize(1200, 800);
    canvas.show();
  }
  // Read from the controller, where edits end up, and not from what the canvas draws. The id must
  // exist, as the lookup is dereferenced unchecked.
  CoverElementBase element(int n) const { return coverElementBase(*controller.element(canvasId(n))); }
  // Rounded to a whole pixel for the mouse events. That costs no accuracy, as expected positions
  // are worked out from the distance moved and not from this point.
  QPoint centreOf(int n) const { return canvas.elementBox(*controller.element(canvasId(n))).center().toPoint(); }
  // Null when there is no such child, which is how the tests see that handles and knob are absent.
  QWidget* child(const QString& name) const { return canvas.findChild<QWidget*>(name); }
};

TEST(CoverComposerCanvasTest, DragsAreOneUndoStepAndTapsSelect) {
  Board b;
  ASSERT_TRUE(b.canvas.displayGeometry());
  // 1200 x 800 px for a wrap shown 946.8 x 666 pt (its 32.4288 pt spine widened to 64.8): the height
  // decides, and the board is centred across.
  EXPECT_NEAR(b.canvas.scale(), 800.0 / 666, 1e-9);
  // 1200 / 946.8 would be 1.267 px per point and 800 / 666 is 1.201; the smaller one is taken so
  // that the whole wrap fits. It is then 1137.3 px wide, which leaves 31.4 px on either side.
  EXPECT_NEAR(b.canvas.boardOrigin().x(), (1200 - 946.8 * 800.0 / 666) / 2, 1e-9);
  EXPECT_NEAR(b.canvas.boardOrigin().y(), 0, 1e-9);
  ASSERT_TRUE(b.child(QStringLiteral("cover-element-") + canvasId(1)));
  EXPECT_FALSE(b.child(QStringLiteral("cover-rotate-") + canvasId(1)));

  // A tap selects and shows the handles and the knob.
  QTest::mouseClick(&b.canvas, Qt::LeftButton, {}, b.centreOf(1));
  EXPECT_EQ(b.controller.selectedElementId(), canvasId(1));
  for (const CoverResizeDirection d : kCoverResizeDirections) {
    EXPECT_TRUE(b.child(QStringLiteral("cover-resize-%1-%2").arg(canvasId(1), coverResizeDirectionName(d))));
  }
  EXPECT_TRUE(b.child(QStringLiteral("cover-rotate-") + canvasId(1)));

  // A drag in three movements: far from every snap line, one undo step back to the start.
  const double s = b.canvas.scale();
  const QPoint start = b.centreOf(1);
  QTest::mousePress(&b.canvas, Qt::LeftButton, {}, start);
  // Each position is given from the press point, not from the one before, so the drag ends 30 px
  // across and 15 px down.
  for (int i = 1; i <= 3; ++i) QTest::mouseMove(&b.canvas, start + QPoint(10 * i, 5 * i));
  QTest::mouseRelease(&b.canvas, Qt::LeftButton, {}, start + QPoint(30, 15));
  // 30 px over 432 x 1.2012 px is 0.0578, so x ends near 0.2578. Adding up the three movements, 10
  // + 20 + 30, would give twice the shift.
  EXPECT_NEAR(b.element(1).x, 0.2 + 30 / (432 * s), 1e-9);
  EXPECT_NEAR(b.element(1).y, 0.3 + 15 / (648 * s), 1e-9);
  EXPECT_FALSE(b.controller.gesturePending());
  b.controller.undo();
  EXPECT_NEAR(b.element(1).x, 0.2, 1e-12);
  // Nothing is left to undo after one step, so neither the single movements nor the tap that
  // selected the element made a step of their own.
  EXPECT_FALSE(b.controller.canUndo());

  // The locked element is selected by a tap, shows no handles and does not move.
  QTest::mouseClick(&b.canvas, Qt::LeftButton, {}, b.centreOf(2));
  EXPECT_EQ(b.controller.selectedElementId(), canvasId(2));
  EXPECT_FALSE(b.child(QStringLiteral("cover-rotate-") + canvasId(2)));
  const QPoint locked = b.centreOf(2);
  QTest::mousePress(&b.canvas, Qt::LeftButton, {}, locked);
  QTest::mouseMove(&b.canvas, locked + QPoint(40, 0));
  QTest::mouseRelease(&b.canvas, Qt::LeftButton, {}, locked + QPoint(40, 0));
  // Compared exactly: a locked element's position must not be touched at all, not even by
  // rounding.
  EXPECT_EQ(b.element(2).x, 0.1);

  // A tap on the board outside every element selects nothing.
  QTest::mouseClick(&b.canvas, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(b.controller.selectedElementId(), std::nullopt);
}

TEST(CoverComposerCanvasTest, TheKnobTurnsAndAHandleResizes) {
  Board b;
  b.controller.selectElement(canvasId(1));
  // Selecting through the controller has to bring up the knob at once, since the child is looked
  // up and dereferenced without any event processing in between.
  const QPoint knob = b.child(QStringLiteral("cover-rotate-") + canvasId(1))->geometry().center();
  QTest::mousePress(&b.canvas, Qt::LeftButton, {}, knob);
  QTest::mouseMove(&b.canvas, knob + QPoint(20, 0));
  QTest::mouseMove(&b.canvas, knob + QPoint(30, -5));
  QTest::mouseRelease(&b.canvas, Qt::LeftButton, {}, knob + QPoint(30, -5));
  // 30 px right and 5 px up from the press add 30 + 5 degrees to the upright start. The 20 px
  // movement in between is not added on top, and the scale plays no part in a turn.
  EXPECT_NEAR(b.element(1).rotationDegrees, 35, 1e-9);

  b.controller.updateElement(framed(0.2, 0.3, 0.4, 0.1));  // upright again
  // Looked up after the update, because the handle's place follows the element's frame.
  const QPoint east =
      b.child(QStringLiteral("cover-resize-%1-east").arg(canvasId(1)))->geometry().center();
  QTest::mousePress(&b.canvas, Qt::LeftButton, {}, east);
  QTest::mouseMove(&b.canvas, east + QPoint(20, 0));
  QTest::mouseRelease(&b.canvas, Qt::LeftButton, {}, east + QPoint(20, 0));
  EXPECT_NEAR(b.element(1).width, 0.4 + 20 / (432 * b.canvas.scale()), 1e-9);
  EXPECT_NEAR(b.element(1).x, 0.2, 1e-12);
}

TEST(CoverComposerCanvasTest, AResizeEndsItsGestureWhereverItIsReleasedOrWhenCancelled) {
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled);
    Board b;
    b.controller.selectElement(canvasId(1));
    const QPoint east = b.child(QStringLiteral("cover-resize-%1-east").arg(canvasId(1)))->geometry().center();
    // The canvas needs the focus first, so that the cancelled case has one to lose.
    b.canvas.setFocus();
    QTest::mousePress(&b.canvas, Qt::LeftButton, {}, east);
    QTest::mouseMove(&b.canvas, east + QPoint(3, 0));  // no threshold: the first pixels count
    EXPECT_NEAR(b.element(1).width, 0.4 + 3 / (432 * b.canvas.scale()), 1e-9);
    // The canvas is 1200 px wide. The gesture has to stay open out here, or the release or the
    // loss of focus below would find nothing to end.
    QTest::mouseMove(&b.canvas, QPoint(1300, east.y()));  // beyond the canvas's right edge
    EXPECT_TRUE(b.controller.gesturePending());
    if (cancelled) {
      // In a window that was not activated, clearFocus() need not deliver a focus-out event, so
      // one is also sent by hand.
      b.canvas.clearFocus();
      QFocusEvent out(QEvent::FocusOut);
      QApplication::sendEvent(&b.canvas, &out);
    } else {
      QTest::mouseRelease(&b.canvas, Qt::LeftButton, {}, QPoint(1300, east.y()));
    }
    EXPECT_FALSE(b.controller.gesturePending());
    b.controller.undo();
    EXPECT_NEAR(b.element(1).width, 0.4, 1e-12) << "the resize was one step";
  }
}

TEST(CoverComposerCanvasTest, ArtworkFillsItsFrameWithTheCropOrShowsWholeInside) {
  const QString artId = canvasId(7);
  // Four upright stripes: red, green, blue, yellow.
  QImage stripes(400, 100, QImage::Format_ARGB32);
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  // The painter is a temporary that ends with its statement, which frees the image for the next
  // round; two painters may not be active on one image.
  for (int i = 0; i < 4; ++i) QPainter(&stripes).fillRect(i * 100, 0, 100, 100, colours[i]);
  IllustrationAsset asset{};
  asset.id = Uuid::parse(kFrontArt);
  struct Case {
    const char* name;
    CoverImageFit fit;
    bool loaded;
    QColor left, right;  // a quarter in from each side of the frame, on its middle line
  };
  // With the crop, green and blue each fill half of the frame, so a point a quarter in from either
  // side lies in the middle of its stripe, well away from blended edges.
  const Case cases[] = {
      {"the crop's middle half fills the frame", CoverImageFit::cover, true, Qt::green, Qt::blue},
      {"contain ignores the crop", CoverImageFit::contain, true, Qt::green, Qt::blue},
      {"a failed load shows the broken-image box", CoverImageFit::cover, false, QColor(), QColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoverComposition composition;
    CoverImageElement art = imageElement(artId, CoverSurface::front, 0, kFrontArt);
    // Left, top, width and height as parts of the picture: pixels 100 to 300 of 400, which are the
    // green and the blue stripe.
    art.crop = PrintCoverCrop{0.25, 0, 0.5, 1};
    art.fit = c.fit;
    art.width = 0.5;
    art.height = 0.2;
    composition.elements = {art};
    CoverComposerController controller{composition, false, [] { return QString(); }};
    CoverComposerCanvas canvas{&controller, 432, 648, 200, PrintCoverReadingDirection::leftToRight, {asset}};
    canvas.resize(1200, 800);
    canvas.show();
    // A null image tells the canvas that the load failed. Handing the picture over here keeps the
    // test free of any real loading.
    canvas.setAssetImage(kFrontArt, c.loaded ? stripes : QImage());
    const QRectF box = canvas.elementBox(*controller.element(artId));
    QImage shot(canvas.size(), QImage::Format_ARGB32);
    // Draws the canvas into the image at once, so the pixels can be read without waiting for a
    // paint on screen.
    canvas.render(&shot);
    const int y = int(box.center().y());
    const QColor left = shot.pixelColor(int(box.left() + box.width() / 4), y);
    const QColor right = shot.pixelColor(int(box.right() - box.width() / 4), y);
    if (!c.loaded) {
      // One plain ground across the box, neither the front's white nor any of the picture.
      EXPECT_EQ(left, right);
      for (const QColor& other : {QColor(Qt::white), QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
        EXPECT_NE(left, other);
      continue;
    }
    if (c.fit == CoverImageFit::cover) {
      EXPECT_EQ(left, c.left);
      EXPECT_EQ(right, c.right);
      // The image is drawn twice the frame's width and shifted left by half the frame: its red and
      // yellow quarters lie outside and are clipped away.
      EXPECT_EQ(shot.pixelColor(int(box.left()) + 2, y), QColor(Qt::green));
      EXPECT_EQ(shot.pixelColor(int(box.right()) - 2, y), QColor(Qt::blue));
    } else {
      // Whole and proportional: 4 : 1 inside a frame wider than it is tall, all four stripes seen.
      const double shown = std::min(box.width(), box.height() * 4);
      const double left0 = box.center().x() - shown / 2;
      EXPECT_EQ(shot.pixelColor(int(left0 + shown / 8), y), QColor(Qt::red));
      EXPECT_EQ(shot.pixelColor(int(left0 + shown * 7 / 8), y), QColor(Qt::yellow));
    }
  }
}

TEST(CoverComposerCanvasTest, ArtworkLoadsOnlyFromAllowedWebAddresses) {
  qvtest::PictureHost host(qvtest::pngBytes(Qt::darkGreen));
  AvatarImageLoader loader;
  loader.setAllowedHosts({QStringLiteral("127.0.0.1")});
  struct Case {
    const char* name;
    QString address;
    bool drawn;
  };
  // The last two addresses must be turned down before anything is fetched. Names under .invalid
  // are reserved and do not resolve, so no real host is involved either way.
  const Case cases[] = {
      {"an allowed web address", host.url("meadow.png"), true},
      {"a file on this machine", QStringLiteral("file:///tmp/meadow.png"), false},
      {"a host not allowed", QStringLiteral("http://pictures.invalid/meadow.png"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IllustrationAsset asset{};
    asset.id = Uuid::parse(kFrontArt);
    asset.storagePath = c.address;
    CoverComposition composition;
    composition.elements = {imageElement(canvasId(7), CoverSurface::front, 0, kFrontArt)};
    CoverComposerController controller{composition, false, [] { return QString(); }};
    CoverComposerCanvas canvas{&controller, 432, 648, 200, PrintCoverReadingDirection::leftToRight, {asset}};
    canvas.resize(1200, 800);
    canvas.show();
    canvas.setImageLoader(&loader);
    const QPoint middle = canvas.elementBox(*controller.element(canvasId(7))).center().toPoint();
    // Renders afresh on each call, so that waiting on it notices the moment the loaded picture is
    // drawn.
    const auto shown = [&] {
      QImage shot(canvas.size(), QImage::Format_ARGB32);
      canvas.render(&shot);
      return shot.pixelColor(middle);
    };
    if (c.drawn) {
      // The picture arrives over HTTP, so events have to run until it shows. The refused addresses
      // are checked without waiting, since no answer is due for them.
      ASSERT_TRUE(qvtest::pumpUntil([&] { return shown() == QColor(Qt::darkGreen); }));
    } else {
      EXPECT_NE(shown(), QColor(Qt::white)) << "the broken-picture box, at once";
    }
  }
  // The loader and the host are shared by the three cases, so this also shows that the repeated
  // renders while waiting did not ask for the picture again.
  EXPECT_EQ(host.requests, 1) << "nothing else was fetched";
}

TEST(CoverComposerCanvasTest, ArrowKeysNudgeOneStepEachUnlessLocked) {
  Board b;
  b.controller.selectElement(canvasId(1));
  b.canvas.setFocus();
  QTest::keyClick(&b.canvas, Qt::Key_Right, Qt::ShiftModifier);
  // A nudge is measured in points of the cover, not in screen pixels: 1 pt, or 10 with Shift,
  // whatever the board's scale.
  EXPECT_NEAR(b.element(1).x, 0.2 + 10.0 / 432, 1e-12);
  QTest::keyClick(&b.canvas, Qt::Key_Down);
  EXPECT_NEAR(b.element(1).y, 0.3 + 1.0 / 648, 1e-12);
  // A held key repeats: one step per repeat.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
  // Built and sent by hand because QTest::keyClick makes no auto-repeat events. It must be
  // accepted and move the element like a first press.
  QCoreApplication::sendEvent(&b.canvas, &repeat);
  EXPECT_TRUE(repeat.isAccepted());
  // 10 pt to the right and 1 pt back leave 9 / 432 across.
  EXPECT_NEAR(b.element(1).x, 0.2 + 9.0 / 432, 1e-12);
  // Three presses take three undos: nudges are not gathered into one step as the movements of a
  // drag are.
  for (int undo = 0; undo < 3; ++undo) b.controller.undo();
  EXPECT_NEAR(b.element(1).x, 0.2, 1e-12);
  EXPECT_NEAR(b.element(1).y, 0.3, 1e-12);

  // Locked or nothing selected: the key passes on.
  b.controller.selectElement(canvasId(2));
  // A key event starts out accepted, so finding it not accepted shows that the canvas itself
  // declined it, which lets a parent widget or a shortcut have the key.
  QKeyEvent onLocked(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QCoreApplication::sendEvent(&b.canvas, &onLocked);
  EXPECT_FALSE(onLocked.isAccepted());
  EXPECT_EQ(b.element(2).x, 0.1);
  b.controller.selectElement(std::nullopt);
  QKeyEvent unselected(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QCoreApplication::sendEvent(&b.canvas, &unselected);
  EXPECT_FALSE(unselected.isAccepted());
}

// The centre of the pixels `matches` accepts, as fractions of `area`; none when no pixel does.
template <typename Match>
std::optional<QPointF> inkCentre(const QImage& image, const QRect& area, Match&& matches) {
  // Sums pixel centres, hence the added 0.5: a fully inked area gives exactly (0.5, 0.5). The
  // bounds use <= because a QRect's right and bottom are its last pixels. Dividing by the area's
  // size lets pictures of different resolution be compared.
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!matches(image.pixel(x, y))) continue;
      sx += x + 0.5;
      sy += y + 0.5;
      ++n;
    }
  }
  // Keeps the division below from dividing by zero, and lets the caller tell missing ink from ink
  // at the corner.
  if (n == 0) return std::nullopt;
  return QPointF((sx / n - area.left()) / area.width(), (sy / n - area.top()) / area.height());
}

// Artwork turned 30 degrees is inked in the same place, the same way round, on the board and in the
// front cover's picture made from its PDF.
TEST(CoverComposerCanvasTest, ATurnedElementLiesWhereThePrintedCoverHasIt) {
  // With one quarter red and the rest blue the picture has no symmetry, so a mirrored drawing or a
  // turn the wrong way moves the centres.
  QImage picture(400, 240, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  {
    // The block ends the painter before the picture is saved.
    QPainter painter(&picture);
    painter.fillRect(0, 0, 200, 120, Qt::red);  // the top-left quarter
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");

  CoverComposition c;
  CoverImageElement art = imageElement(canvasId(7), CoverSurface::front, 0, kFrontArt);
  art.x = 0.25;
  art.y = 0.3;
  // On a 432 x 648 pt front the frame is 216 x 194.4 pt. A quarter of each is the 54 and 48.6 pt
  // used in the last check for the distance from the frame's centre to the red quarter's.
  art.width = 0.5;
  art.height = 0.3;
  art.rotationDegrees = 30;
  c.elements = {art};

  CoverRenderDocument document;
  document.id = QStringLiteral("turned");
  document.title = QStringLiteral("Turned");
  document.trimWidthPt = 432;
  document.trimHeightPt = 648;
  document.pageCount = 200;
  // Both sides are fed the same composition, so a difference between the pictures can only come
  // from how each one draws it.
  document.composition = c;
  document.assets = {{kFrontArt, QStringLiteral("Red and blue"), png}};
  // The fonts are read from the source tree, so QV_SOURCE_DIR has to name it when the test runs.
  const auto fonts = std::make_shared<FolderFontLoader>(qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts"));
  const QByteArray pdf = qvtest::await(CoverCompositionPdfGenerator::generateSurface(document, CoverSurface::front, fonts),
                                       std::chrono::seconds(60));
  const QImage printed =
      QImage::fromData(qvtest::await(CoverSurfaceRasterizer().rasterize(pdf), std::chrono::seconds(60)), "PNG");
  // 432 x 648 pt is 6 x 9 inches, and 300 pixels to the inch make 1800 x 2700: the surface alone,
  // without bleed. A failed step would leave a null image and stop the test here.
  ASSERT_EQ(printed.size(), QSize(1800, 2700));

  IllustrationAsset asset{};
  asset.id = Uuid::parse(kFrontArt);
  CoverComposerController controller{c, false, [] { return canvasId(99); }};
  CoverComposerCanvas canvas{&controller, 432, 648, 200, PrintCoverReadingDirection::leftToRight, {asset}};
  canvas.setAssetImage(kFrontArt, picture);
  canvas.resize(1400, 900);
  canvas.show();
  const QImage shown = canvas.grab().toImage();
  const PrintCoverRect front = canvas.displayGeometry()->front;
  // The front's place is taken from the display geometry, because the widened spine pushes the
  // front further right than the printed geometry has it. Points become pixels by the scale,
  // counted from the board's origin.
  const QRect frontOnScreen = QRectF(canvas.boardOrigin() + QPointF(front.x, front.y) * canvas.scale(),
                                     QSizeF(front.width, front.height) * canvas.scale())
                                  .toRect();

  // Thresholds instead of exact colours: scaling and turning blend the pixels along the edges, and
  // those are left out on both sides.
  const auto red = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90; };
  const auto blue = [](QRgb p) { return qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 90; };
  for (const auto& [name, match] : {std::pair<const char*, std::function<bool(QRgb)>>{"red", red}, {"blue", blue}}) {
    SCOPED_TRACE(name);
    const auto onPaper = inkCentre(printed, printed.rect(), match);
    const auto onBoard = inkCentre(shown, frontOnScreen, match);
    ASSERT_TRUE(onPaper && onBoard);
    // Both centres are fractions of the front, so the differing resolutions do not matter. The
    // 0.01 allowed is about 4.3 pt across and 6.5 pt down.
    EXPECT_NEAR(onBoard->x(), onPaper->x(), 0.01);
    EXPECT_NEAR(onBoard->y(), onPaper->y(), 0.01);
  }
  // Clockwise: the red quarter's centre, 54 pt left of and 48.6 pt above the element's centre (0.5,
  // 0.45 of the surface) when upright, lies 22.46 pt left and 69.09 pt above it; turned the other way
  // it would lie at 0.336 across.
  const auto redOnPaper = inkCentre(printed, printed.rect(), red);
  // With y pointing down, a clockwise turn takes (-54, -48.6) to (-54 cos 30 + 48.6 sin 30, -54
  // sin 30 - 48.6 cos 30), which is (-22.46, -69.09). The expected centre is therefore about
  // (0.448, 0.343). Reading it unchecked is fine because the loop has already asserted that there
  // is red on the paper.
  EXPECT_NEAR(redOnPaper->x(), 0.5 - 22.46 / 432, 0.005);
  EXPECT_NEAR(redOnPaper->y(), 0.45 - 69.09 / 648, 0.005);
}

}  // namespace
}  // namespace qv::test
