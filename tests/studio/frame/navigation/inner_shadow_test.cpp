#include "studio/frame/navigation/inner_shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qv;

namespace {
int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }
}  // namespace

TEST(GaussianBlur, SpreadsAPointSymmetricallyAndKeepsItsWeight) {
  QImage dot(21, 21, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::transparent);
  dot.setPixel(10, 10, qRgba(0, 0, 0, 255));
  const QImage blurred = gaussianBlur(dot, 2.0);
  EXPECT_LT(alphaAt(blurred, 10, 10), 255);
  EXPECT_GT(alphaAt(blurred, 10, 10), alphaAt(blurred, 12, 10));
  EXPECT_EQ(alphaAt(blurred, 8, 10), alphaAt(blurred, 12, 10));
  EXPECT_EQ(alphaAt(blurred, 10, 8), alphaAt(blurred, 10, 12));
  EXPECT_EQ(gaussianBlur(dot, 0), dot);
}

TEST(GaussianBlur, AShapeMovedAcrossEmptyCanvasBlursTheSameWherever) {
  // The blur passes over empty runs without summing them: wherever a shape sits on the canvas (near
  // an edge, after a short or a long empty run, in a narrow gap), its blurred pixels are the same.
  const auto shape = [](QImage& image, QPoint at) {
    image.setPixel(at, qRgba(200, 40, 10, 255));
    image.setPixel(at + QPoint(1, 0), qRgba(3, 2, 1, 7));
    image.setPixel(at + QPoint(9, 2), qRgba(0, 90, 90, 128));
    image.setPixel(at + QPoint(4, 11), qRgba(255, 255, 255, 255));
  };
  struct Case { double sigma; QPoint first; QPoint second; };
  for (const Case c : {Case{1.0, {20, 20}, {101, 67}}, Case{3.0, {30, 25}, {31, 80}}, Case{6.0, {40, 40}, {90, 42}},
                       Case{0.6, {15, 15}, {160, 100}}}) {
    SCOPED_TRACE(c.sigma);
    const int reach = int(std::ceil(3 * c.sigma)) + 4;
    QImage a(200, 140, QImage::Format_ARGB32_Premultiplied);
    a.fill(Qt::transparent);
    QImage b = a;
    shape(a, c.first);
    shape(b, c.second);
    // A second shape a few pixels away, so that the runs between them are short.
    shape(a, c.first + QPoint(14, 3));
    shape(b, c.second + QPoint(14, 3));
    const QImage blurredA = gaussianBlur(a, c.sigma);
    const QImage blurredB = gaussianBlur(b, c.sigma);
    const QRect area(-reach, -reach, 14 + 10 + 2 * reach, 12 + 3 + 2 * reach);
    int visible = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb pa = blurredA.pixel(c.first + QPoint(x, y));
        ASSERT_EQ(pa, blurredB.pixel(c.second + QPoint(x, y))) << x << "," << y;
        visible += qAlpha(pa) > 0;
      }
    }
    EXPECT_GT(visible, 20);
  }
}

// Box passes summed afresh at every pixel (transparent beyond the edges, means rounded to the nearest):
// the blur's running sums and its shortcuts over empty runs and bands of one colour must give these
// pixels exactly. Three passes each way, as the blur takes them for `widths`.
namespace {
QImage naiveBoxBlur(QImage image, const std::vector<int>& widths) {
  const auto pass = [](QImage& img, int width, bool alongRows) {
    const QImage source = img;
    const int radius = width / 2;
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int sums[4] = {0, 0, 0, 0};
        for (int d = -radius; d <= radius; ++d) {
          const QPoint at = alongRows ? QPoint(x + d, y) : QPoint(x, y + d);
          if (!source.rect().contains(at)) continue;
          const QRgb p = source.pixel(at);
          sums[0] += qRed(p), sums[1] += qGreen(p), sums[2] += qBlue(p), sums[3] += qAlpha(p);
        }
        const auto mean = [width](int sum) { return (2 * sum + width) / (2 * width); };
        img.setPixel(x, y, qRgba(mean(sums[0]), mean(sums[1]), mean(sums[2]), mean(sums[3])));
      }
    }
  };
  for (int width : widths) pass(image, width, true);
  for (int width : widths) pass(image, width, false);
  return image;
}
}  // namespace

TEST(GaussianBlur, BandsOfOneColourAndScatteredPixelsBlurAsSummedAfresh) {
  QImage image(90, 70, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (int y = 10; y < 30; ++y) {
    for (int x = 0; x < 90; ++x) image.setPixel(x, y, qRgba(40, 20, 10, 200));  // a band across, to both edges
  }
  for (int y = 0; y < 70; ++y) {
    for (int x = 50; x < 64; ++x) image.setPixel(x, y, qRgba(0, 0, 90, 90));  // one down, crossing it
  }
  for (int i = 0; i < 40; ++i) image.setPixel((i * 37) % 90, (i * 53) % 70, qRgba(i, 2 * i, 255 - i, 255));
  // The box widths the blur takes for these sigmas.
  struct Case { double sigma; std::vector<int> widths; };
  for (const Case& c : {Case{2.0, {3, 3, 5}}, Case{5.0, {9, 9, 11}}}) {
    SCOPED_TRACE(c.sigma);
    const QImage expected = naiveBoxBlur(image, c.widths);
    const QImage blurred = gaussianBlur(image, c.sigma);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) ASSERT_EQ(blurred.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    }
  }
}

// Canvases like a shadow's (rows and columns that repeat, a hole, an edge one pixel off) and scattered
// colours, over sizes down to a single pixel and narrower than the box, whole or in part: every pixel
// as summed afresh.
TEST(GaussianBlur, RepeatedRowsAndColumnsBlurAsSummedAfresh) {
  enum class Pattern { ring, nearlyRepeated, scattered };
  const auto paint = [](QSize size, Pattern pattern) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        QRgb p = 0;
        switch (pattern) {
          case Pattern::ring:  // a frame with a hole off its centre, as the rail's shadow is drawn
            if (x >= w / 4 && y >= h / 4 && (y < h / 4 + 3 || x >= w - w / 4 - 5) && x < w - w / 4 && y < h - h / 4)
              p = qRgba(0, 0, 0, 0x77);
            if ((y == 0 && x == w / 2) || (y == h - 1 && x == w / 3)) p = qRgba(0, 0, 0, 40);  // lone specks
            break;
          case Pattern::nearlyRepeated:  // bands of equal rows, one pixel changed in a row now and then
            p = (y / 5) % 2 ? qRgba(30, 60, 90, 120) : qRgba(0, 0, 0, 0);
            if (x == w / 2 && y % 7 == 3) p = qRgba(255, 255, 255, 255);
            if (x == 0 && y % 11 == 6) p = qRgba(10, 0, 0, 10);
            break;
          case Pattern::scattered: {
            const unsigned v = unsigned(x * 7919 + y * 104729) * 2654435761u;
            const int alpha = int(v >> 24);
            if ((v >> 8) % 3 == 0) p = qRgba(alpha * int((v >> 4) & 15) / 15, alpha / 2, alpha * int(v & 15) / 15, alpha);
            break;
          }
        }
        image.setPixel(x, y, p);
      }
    }
    return image;
  };
  struct Case { QSize size; Pattern pattern; double sigma; std::vector<int> widths; };
  const std::vector<Case> cases = {
      {{60, 90}, Pattern::ring, 8.0, {15, 15, 17}},       {{48, 30}, Pattern::ring, 3.0, {5, 5, 7}},
      {{7, 50}, Pattern::ring, 8.0, {15, 15, 17}},        {{1, 1}, Pattern::ring, 2.0, {3, 3, 5}},
      {{120, 40}, Pattern::ring, 1.0, {1, 1, 3}},
      {{40, 66}, Pattern::nearlyRepeated, 2.0, {3, 3, 5}}, {{33, 70}, Pattern::nearlyRepeated, 12.0, {23, 23, 25}},
      {{1, 40}, Pattern::nearlyRepeated, 1.0, {1, 1, 3}}, {{40, 1}, Pattern::nearlyRepeated, 0.6, {1, 1, 3}},
      {{45, 37}, Pattern::scattered, 1.0, {1, 1, 3}},     {{45, 37}, Pattern::scattered, 5.0, {9, 9, 11}},
      {{9, 9}, Pattern::scattered, 12.0, {23, 23, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " pattern " << int(c.pattern)
                                    << " sigma " << c.sigma);
    const QImage image = paint(c.size, c.pattern);
    const QImage expected = naiveBoxBlur(image, c.widths);
    // The whole image, a part away from every edge, a part at the far corner, and one pixel.
    const QRect whole = image.rect();
    const QRect inner = whole.adjusted(c.size.width() / 5, c.size.height() / 7, -(c.size.width() / 4),
                                       -(c.size.height() / 6));
    const QRect corner(whole.center(), whole.bottomRight());
    for (const QRect& area : {QRect(), inner, corner, QRect(whole.center(), QSize(1, 1))}) {
      SCOPED_TRACE(testing::Message() << "area " << area.x() << "," << area.y() << " " << area.width() << "x"
                                      << area.height());
      const QRect part = area.isNull() ? whole : area;
      const QImage blurred = gaussianBlur(image, c.sigma, area);
      ASSERT_EQ(blurred.size(), part.size());
      for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
          ASSERT_EQ(blurred.pixel(x, y), expected.pixel(part.topLeft() + QPoint(x, y))) << x << "," << y;
        }
      }
    }
  }
}

TEST(InnerShadow, TransparentColourPaintsNothing) {
  EXPECT_TRUE(innerShadowImage(QSize(40, 40), {4, 4, 4, 4}, QColor(0, 0, 0, 0), 6, QPointF(0, 1.5)).isNull());
}

TEST(InnerShadow, ZeroOffsetShadowsAllSidesEvenlyAndNothingOutsideTheOutline) {
  const QImage image = innerShadowImage(QSize(60, 40), {12, 12, 12, 12}, QColor(0, 0, 0, 102), 6, QPointF(0, 0));
  ASSERT_EQ(image.size(), QSize(60, 40));
  EXPECT_GT(alphaAt(image, 30, 1), 0);
  EXPECT_EQ(alphaAt(image, 30, 1), alphaAt(image, 30, 38));
  EXPECT_EQ(alphaAt(image, 1, 20), alphaAt(image, 58, 20));
  EXPECT_LT(alphaAt(image, 30, 20), alphaAt(image, 30, 1));  // lighter towards the centre
  EXPECT_EQ(alphaAt(image, 0, 0), 0);                        // outside the rounded corner
}

TEST(InnerShadow, OffsetDownDeepensTheTopEdge) {
  const QImage image = innerShadowImage(QSize(60, 40), {4, 4, 4, 4}, QColor(0, 0, 0, 102), 6, QPointF(0, 3));
  EXPECT_GT(alphaAt(image, 30, 1), alphaAt(image, 30, 38));
}

TEST(InnerShadowContainer, FillsTheBackgroundAndShadowsTheRightAndTopEdges) {
  const QColor background(20, 40, 80);
  const QImage image =
      innerShadowContainerImage(QSize(200, 300), 0, background, QColor::fromRgba(0x77000000), 8, 2, QPointF(-6, 2));
  const QColor centre = image.pixelColor(100, 150);
  EXPECT_EQ(centre.alpha(), 255);
  const QColor right = image.pixelColor(198, 150);
  const QColor left = image.pixelColor(1, 150);
  EXPECT_LT(right.blue(), left.blue());  // darker on the right edge than on the left
  EXPECT_LT(image.pixelColor(100, 1).blue(), image.pixelColor(100, 298).blue());
}

TEST(InnerShadow, OverlayDrawsTheShadowOfItsPresentLookAndSize) {
  // The overlay keeps the image it drew; every change of look or size must show in the next paint.
  InnerShadow wrap(new QWidget, {4, 4, 4, 4}, QColor(0, 0, 0, 0), 6, QPointF(0, 1.5));
  struct Step { QSize size; CornerRadii radii; QColor color; double blur; QPointF offset; };
  const std::vector<Step> steps = {
      {{60, 40}, {4, 4, 4, 4}, QColor(0, 0, 0, 102), 6, {0, 1.5}},
      {{60, 40}, {4, 4, 4, 4}, QColor(20, 0, 60, 160), 6, {0, 1.5}},  // colour
      {{84, 40}, {4, 4, 4, 4}, QColor(20, 0, 60, 160), 6, {0, 1.5}},  // size
      {{84, 40}, {12, 12, 12, 12}, QColor(20, 0, 60, 160), 6, {0, 1.5}},  // corners
      {{84, 40}, {12, 12, 12, 12}, QColor(20, 0, 60, 160), 3, {0, 1.5}},  // blur
      {{84, 40}, {12, 12, 12, 12}, QColor(20, 0, 60, 160), 3, {2, -1}},   // offset
      {{60, 40}, {4, 4, 4, 4}, QColor(0, 0, 0, 102), 6, {0, 1.5}},    // back to the first look
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    wrap.resize(s.size);
    wrap.setShadow(s.radii, s.color, s.blur, s.offset);
    const QImage drawn = wrap.overlay()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage expected = innerShadowImage(s.size, s.radii, s.color, s.blur, s.offset);
    ASSERT_EQ(drawn.size(), expected.size());
    EXPECT_EQ(drawn, expected);
  }
  wrap.setShadow({4, 4, 4, 4}, QColor(0, 0, 0, 0), 6, QPointF(0, 1.5));
  const QImage cleared = wrap.overlay()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(cleared.pixel(30, 1), 0u);
}
