// How panels and elements are drawn, checked as values: balloon outlines and tails, the look of
// lettering by kind, dashes, cropped artwork and the caches.

#include "platform/json/json.h"
#include "studio/comic_book/canvas/comic_canvas_scene.h"
#include "studio/comic_book/canvas/comic_element_painter.h"
#include "tests/studio/comic_book_canvas/comic_canvas_fixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Goes through a stored record and fromRecord, so the tests cover the reading of the payload text
// too. The element has no panel and by default fills its page.
ComicElementData elementOf(const char* type, const char* payload, const QString& geometry = comicGeometry(0, 0, 1, 1)) {
  const ComicBookPage page = comicPage(0);
  return ComicElementData::fromRecord(comicElement(page, nullptr, type, geometry, payload));
}

TEST(ComicBalloon, TailDefaultsToTheBottomCentreOfTheElementBox) {
  const ComicElementData balloon = elementOf("balloon", R"({"shape":"speech","text":"Hi"})");
  EXPECT_EQ(balloonTail(balloon, {200, 100}), QPointF(100, 100));
  const ComicElementData placed = elementOf("balloon", R"({"text":"Hi","tail":{"x":-0.5,"y":1.5}})");
  // The tail is a fraction of the box: -0.5 of 200 is -100 and 1.5 of 100 is 150. It is not
  // limited to the box.
  EXPECT_EQ(balloonTail(placed, {200, 100}), QPointF(-100, 150)) << "values outside 0..1 reach past the box";
  // The body ends at y = 79 of the 100-pixel box, which leaves room under it for the default tail.
  EXPECT_EQ(balloonBody({200, 100}), QRectF(1, 1, 198, 78));
  // The outline reaches the tail point below the body.
  const QPainterPath path = buildBalloonPath(balloonBody({200, 100}), ComicBalloonShape::speech, QPointF(100, 100));
  EXPECT_NEAR(path.boundingRect().bottom(), 100, 1e-6);
}

TEST(ComicBalloon, SpeechTailBaseStaysOverTheBodyWhileItsPointReachesFarOut) {
  const QRectF body(0, 0, 200, 100);
  const QPointF farLeft(-100, 160);
  for (const ComicBalloonShape shape : {ComicBalloonShape::speech, ComicBalloonShape::whisper}) {
    const QPainterPath path = buildBalloonPath(body, shape, farLeft);
    EXPECT_NEAR(path.boundingRect().left(), farLeft.x(), 1e-6);
    EXPECT_NEAR(path.boundingRect().bottom(), farLeft.y(), 1e-6);
    // Just below the body the tail's section is centred near its base at l + 0.2 w = 40, leaning
    // towards the point: 6 of its 65 pixels down.
    const double baseX = 40;
    // The tail's base lies 5 pixels above the body's bottom, at y = 95, and its point at 160,
    // hence 65 pixels in all. At y = 101 the middle has moved from 40 to 40 - 140 * 6 / 65, about
    // 27.1.
    const double centre = baseX + (farLeft.x() - baseX) * 6.0 / 65.0;
    EXPECT_TRUE(path.contains(QPointF(centre, body.bottom() + 1)));
    // 12 pixels to the right of the base is already outside at this depth, because the tail leans
    // left.
    EXPECT_FALSE(path.contains(QPointF(baseX + 12, body.bottom() + 1)));
  }
}

TEST(ComicBalloon, ShoutStarStartsAtTheTopCentreAndThoughtTailCirclesStaySeparate) {
  const QRectF body(10, 20, 200, 100);
  const QPolygonF star = comic_balloon::shoutStar(body);
  // 12 points and 12 notches in turn, 360 / 24 = 15 degrees apart.
  ASSERT_EQ(star.size(), 24);
  EXPECT_NEAR(star[0].x(), 110, 1e-9);
  EXPECT_NEAR(star[0].y(), 70 - 50, 1e-9) << "h / 2 above the centre";
  // One step on from the top at -90 degrees is -75. The notch lies at 0.78 of the half width of
  // 100, about 20.2 to the right of the centre.
  EXPECT_NEAR(star[1].x() - 110, std::cos(qDegreesToRadians(-75.0)) * 100 * 0.78, 1e-9) << "then clockwise, drawn in";
  const QPainterPath shout = buildBalloonPath(body, ComicBalloonShape::shout, QPointF(110, 160));
  EXPECT_NEAR(shout.boundingRect().top(), 20, 1e-6);

  const QPointF tail(110, 220);  // 150 below the centre
  // Each closed part of the path becomes its own polygon. The two tail circles are added last, so
  // they are read from the end, however many contours the body has.
  const QList<QPolygonF> contours = buildBalloonPath(body, ComicBalloonShape::thought, tail).toSubpathPolygons();
  ASSERT_GE(contours.size(), 3);
  const QRectF big = contours[contours.size() - 2].boundingRect();
  const QRectF small = contours.last().boundingRect();
  EXPECT_NEAR(big.width(), 16, 0.01);
  // The circles sit at 0.62 and 0.82 of the way from the body's centre to the tail point: 70 + 93
  // = 163 for the big one and 70 + 123 = 193 for the small one.
  EXPECT_NEAR(big.center().y(), 70 + 0.62 * 150, 0.01);
  EXPECT_NEAR(small.width(), 8, 0.01);
  EXPECT_NEAR(small.center().y(), 70 + 0.82 * 150, 0.01);
}

TEST(ComicBalloon, BodiesSmallerThanAPixelAreDrawnOnePixelWide) {
  const QPointF tail(0.25, 3);
  for (const ComicBalloonShape shape :
       {ComicBalloonShape::speech, ComicBalloonShape::thought, ComicBalloonShape::shout}) {
    // Width and height are raised to 1 separately and the origin stays, so both calls must give
    // exactly the same path.
    EXPECT_EQ(buildBalloonPath(QRectF(0, 0, 0.5, 0.2), shape, tail), buildBalloonPath(QRectF(0, 0, 1, 1), shape, tail))
        << int(shape);
  }
}

TEST(ComicElementLook, LetteringLooksFollowTheKindAndTheStyle) {
  // Size and weight have separate defaults: a sound effect given a size keeps weight 800, and one
  // with bold false keeps size 36. For other lettering the string "yes" does not count as true. In
  // page text the payload's own colour wins over the style's, inserts that are not strings are
  // skipped, and the line break at the end is dropped.
  const struct {
    const char* name;
    const char* type;
    const char* payload;
    double fontSize;
    int weight;
    Qt::Alignment alignment;
    QRgb color;
    QString text;
  } cases[] = {
      {"sound effect without style", "sfx", R"({"text":"BOOM"})", 36, 800, Qt::AlignHCenter, 0xFF000000,
       QStringLiteral("BOOM")},
      {"sound effect at size 20 stays bold", "sfx", R"({"text":"pop","style":{"fontSize":20}})", 20, 800,
       Qt::AlignHCenter, 0xFF000000, QStringLiteral("pop")},
      {"sound effect made light", "sfx", R"({"text":"tap","style":{"bold":false}})", 36, 400, Qt::AlignHCenter,
       0xFF000000, QStringLiteral("tap")},
      {"balloon defaults", "balloon", R"({"text":"Hello"})", 18, 400, Qt::AlignHCenter, 0xFF000000,
       QStringLiteral("Hello")},
      {"bold only when true", "caption", R"({"text":"Later","style":{"bold":"yes","alignment":"right","color":"#336699"}})",
       18, 400, Qt::AlignRight, 0xFF336699, QStringLiteral("Later")},
      {"page text: its own alignment and colour, joined inserts", "text",
       R"({"delta":"[{\"insert\":\"Chapter \"},{\"insert\":{\"image\":\"x\"}},{\"insert\":\"One\\n\"}]","color":"#FF0000","style":{"color":"#00FF00"}})",
       18, 400, Qt::AlignLeft, 0xFFFF0000, QStringLiteral("Chapter One")},
      {"page text justified", "text", R"({"delta":"[]","alignment":"justify"})", 18, 400, Qt::AlignJustify, 0xFF000000,
       QString()},
  };
  for (const auto& c : cases) {
    const ComicElementLook look = comicElementLook(elementOf(c.type, c.payload));
    EXPECT_EQ(look.textLook.fontSize, c.fontSize) << c.name;
    EXPECT_EQ(look.textLook.weight, c.weight) << c.name;
    EXPECT_EQ(look.textLook.alignment, c.alignment) << c.name;
    EXPECT_EQ(look.textLook.color.rgba(), c.color) << c.name;
    EXPECT_EQ(look.text, c.text) << c.name;
  }
}

TEST(ComicElementLook, FillsAndOutlinesReadStoredColours) {
  // A colour that cannot be read becomes opaque black, while a missing one leaves the caption
  // white. "#FFF" is taken as the number 0x000FFF with full opacity, not as the short form of
  // white.
  const struct {
    const char* payload;
    QRgb fill;
    bool dashed;
  } cases[] = {
      {R"({"text":"a","style":{"fill":"red"}})", 0xFF000000, false},
      {R"({"text":"a","style":{"fill":"#FFF"}})", 0xFF000FFF, false},
      {R"({"text":"a"})", 0xFFFFFFFF, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(comicElementLook(elementOf("caption", c.payload)).fill.rgba(), c.fill) << c.payload;
  }
  const ComicElementLook whisper = comicElementLook(elementOf("balloon", R"({"shape":"whisper","style":{"outlineWidth":4}})"));
  EXPECT_TRUE(whisper.dashed);
  EXPECT_EQ(whisper.outlineWidth, 4);
  EXPECT_FALSE(comicElementLook(elementOf("balloon", R"({"shape":"shout"})")).dashed);
  EXPECT_EQ(comicElementLook(elementOf("caption", "{}")).outlineWidth, 1);
}

TEST(ComicElementLook, WhisperDashesAreFiveAndThreePixelsAtAnyWidth) {
  // Qt counts dashes in pen widths, so a pen 4 wide needs 1.25 and 0.75 to draw 5 and 3 pixels.
  // Width 0 is included because Qt draws it one pixel wide and dividing by it would fail.
  for (const double width : {1.0, 2.0, 4.0, 0.0}) {
    const QPen pen = dashedPen(QPen(Qt::black, width));
    const double unit = width > 0 ? width : 1.0;
    ASSERT_EQ(pen.dashPattern().size(), 2) << width;
    EXPECT_NEAR(pen.dashPattern()[0] * unit, 5, 1e-9) << width;
    EXPECT_NEAR(pen.dashPattern()[1] * unit, 3, 1e-9) << width;
  }
}

// A canvas's element placed in a 200 x 100 box at the origin.
ComicSceneElement placed(const ComicElementData& data) {
  ComicSceneElement element;
  element.data = data;
  element.parentSize = {200, 100};
  // The box starts at the origin, so pixel positions in the test images are also positions inside
  // the element.
  element.box = QRectF(0, 0, 200, 100);
  return element;
}

TEST(ComicElementPainter, ArtworkShowsItsCropRegionCoveringTheBox) {
  // A picture whose left half is red and right half blue, 40 x 10.
  QImage picture(40, 10, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  for (int y = 0; y < 10; ++y)
    for (int x = 20; x < 40; ++x) picture.setPixel(x, y, qRgb(0, 0, 255));
  ComicElementPainter painter;
  // Three answers that the painter has to tell apart: a picture, a null image flagged true for
  // artwork that cannot be shown, and no value for an id the source does not know.
  painter.setArtworkSource([&](const QString& id, QSize) -> std::optional<ComicArtworkImage> {
    if (id == QLatin1String("moon")) return ComicArtworkImage{picture, false};
    if (id == QLatin1String("lost")) return ComicArtworkImage{QImage(), true};
    return std::nullopt;
  });
  const auto render = [&](const char* payload) {
    QImage out(200, 100, QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    painter.paintElement(p, placed(elementOf("artwork", payload)), 1);
    // Painting has to be finished before the image is handed back and its pixels are read.
    p.end();
    return out;
  };
  // The crop keeps columns 20 to 40, which are all blue. That region is 20 x 10, the same 2:1
  // shape as the box, so it fills the box with nothing cut away, and no red may show at the left
  // edge.
  const QImage right = render(R"({"assetId":"moon","crop":{"x":0.5,"y":0,"width":0.5,"height":1}})");
  EXPECT_EQ(QColor(right.pixel(5, 50)), QColor(Qt::blue)) << "the right half fills the whole box";
  EXPECT_EQ(QColor(right.pixel(195, 50)), QColor(Qt::blue));
  const QImage whole = render(R"({"assetId":"moon"})");
  EXPECT_EQ(QColor(whole.pixel(5, 50)), QColor(Qt::red));
  EXPECT_EQ(QColor(whole.pixel(195, 50)), QColor(Qt::blue));
  // With no answer from the source the box is filled, so even its corner has the placeholder
  // colour. The lost picture below leaves the corner as it was.
  EXPECT_EQ(QColor(render(R"({"assetId":"unknown"})").pixel(2, 2)), QColor::fromRgb(0xE4E1DD)) << "placeholder box";
  EXPECT_EQ(QColor(render(R"({"assetId":"lost"})").pixel(2, 2)), QColor(Qt::white)) << "only the broken-image icon";
}

TEST(ComicElementPainter, BalloonOutlinesAreMadeOncePerElementAndSize) {
  ComicElementPainter painter;
  QImage out(300, 300, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  const ComicSceneElement balloon = placed(elementOf("balloon", R"({"shape":"thought","text":"Hmm"})"));
  painter.paintElement(p, balloon, 1);
  painter.paintElement(p, balloon, 1);
  // The second paint of the same element at the same size finds the stored outline and adds none.
  EXPECT_EQ(painter.cachedOutlines(), 1);
  ComicSceneElement larger = balloon;
  // The size is part of what identifies an outline: the same element in a larger box gets a second
  // entry, and the first one stays in the cache.
  larger.box = QRectF(0, 0, 250, 120);
  painter.paintElement(p, larger, 1);
  EXPECT_EQ(painter.cachedOutlines(), 2);
}

TEST(ComicElementPainter, SelectedPanelBorderIsPrimaryAndAtLeastTwoPixels) {
  ComicElementPainter painter;
  painter.setColors({.primary = QColor(Qt::green), .outlineVariant = Qt::gray, .error = Qt::red});
  // A selected panel's border is the larger of its own width and 2: width 1 becomes 2 and width 5
  // stays 5. Unselected, the panel keeps its own width and black ink.
  const struct {
    double borderWidth;
    bool selected;
    int inkedColumns;
    QRgb ink;
  } cases[] = {{1, true, 2, 0xFF00FF00}, {5, true, 5, 0xFF00FF00}, {1, false, 1, 0xFF000000}};
  for (const auto& c : cases) {
    ComicScenePanel panel;
    panel.size = {100, 100};
    panel.borderWidth = c.borderWidth;
    panel.selected = c.selected;
    QImage out(100, 100, QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    // The empty callback stands for the panel's contents, so the border is the only ink on the
    // white image.
    painter.paintPanel(p, panel, 1, [] {});
    p.end();
    int inked = 0;
    while (inked < 50 && QColor(out.pixel(inked, 40)) == QColor::fromRgba(c.ink)) ++inked;
    EXPECT_EQ(inked, c.inkedColumns) << c.borderWidth << " " << c.selected;
  }
}

}  // namespace
}  // namespace qv::test
