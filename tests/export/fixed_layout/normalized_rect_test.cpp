// Frames and crops read from JSON, clamped into the unit square and moved between a parent box and the
// box that holds it.

#include "export/fixed_layout/normalized_rect.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void expectNear(const NormalizedRect& actual, const NormalizedRect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12);
  EXPECT_NEAR(actual.y, expected.y, 1e-12);
  EXPECT_NEAR(actual.width, expected.width, 1e-12);
  EXPECT_NEAR(actual.height, expected.height, 1e-12);
}

TEST(NormalizedRect, ReadsOnlyJsonNumbersAndFallsBackToEachFieldsDefault) {
  struct Case {
    const char* json;
    NormalizedRect rect;
    NormalizedCrop crop;
  };
  const Case cases[] = {
      {"{}", {0, 0, 0.01, 0.01}, {0, 0, 1, 1}},
      {"null", {0, 0, 0.01, 0.01}, {0, 0, 1, 1}},
      {"[0.5]", {0, 0, 0.01, 0.01}, {0, 0, 1, 1}},
      // A number written as text, a bool and null are not numbers.
      {R"({"x": "0.5", "y": true, "width": null, "height": "1"})", {0, 0, 0.01, 0.01}, {0, 0, 1, 1}},
      {R"({"x": 0.2, "y": 0.3, "width": 0.4, "height": 0.5})", {0.2, 0.3, 0.4, 0.5}, {0.2, 0.3, 0.4, 0.5}},
      // Integers are numbers too, and the result is clamped.
      {R"({"x": 1, "y": 0, "width": 2, "height": 0})", {0, 0, 1, 0.01}, {0, 0, 1, 0.01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Json json = parseJson(QByteArray(c.json));
    expectNear(NormalizedRect::fromJson(json), c.rect);
    const NormalizedCrop crop = NormalizedCrop::fromJson(json);
    expectNear(NormalizedRect{crop.x, crop.y, crop.width, crop.height},
               NormalizedRect{c.crop.x, c.crop.y, c.crop.width, c.crop.height});
  }
}

TEST(NormalizedRect, NonFiniteNumbersInJsonTakeTheDefault) {
  Json json = Json::object();
  json["x"] = kNaN;
  json["y"] = kInf;
  json["width"] = -kInf;
  json["height"] = kNaN;
  EXPECT_EQ(NormalizedRect::fromJson(json), (NormalizedRect{0, 0, 0.01, 0.01}));
  EXPECT_EQ(NormalizedCrop::fromJson(json), (NormalizedCrop{0, 0, 1, 1}));
}

TEST(NormalizedRect, ClampsTheSizeFirstAndThenKeepsTheOriginInsideTheSquare) {
  struct Case {
    NormalizedRect in;
    NormalizedRect out;
  };
  const Case cases[] = {
      {{0.5, 0, 2, 0.5}, {0, 0, 1, 0.5}},          // the width is clamped first, so x must be 0
      {{0.2, 0.2, 0, -1}, {0.2, 0.2, 0.01, 0.01}},  // too small sizes become 0.01
      {{-0.3, 0.1, 0.5, 0.5}, {0, 0.1, 0.5, 0.5}},
      {{0.995, 0.5, 0.01, 0.01}, {0.99, 0.5, 0.01, 0.01}},
      {{0.9, 0.9, 0.5, 0.25}, {0.5, 0.75, 0.5, 0.25}},
      {{kNaN, kInf, kNaN, kInf}, {0, 0, 0.01, 0.01}},  // non-finite sizes 0.01, origins 0
      {{-kInf, 0.5, 0.5, -kInf}, {0, 0.5, 0.5, 0.01}},
      {{0, 0, 1, 1}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << ' ' << c.in.y << ' ' << c.in.width << ' ' << c.in.height);
    expectNear(c.in.clamp(), c.out);
    const NormalizedCrop crop = NormalizedCrop{c.in.x, c.in.y, c.in.width, c.in.height}.clamp();
    expectNear(NormalizedRect{crop.x, crop.y, crop.width, crop.height}, c.out);
  }
}

TEST(NormalizedRect, WritesItsFieldsInOrderWithoutClamping) {
  const NormalizedRect rect{0.995, -0.5, 2, 0};
  EXPECT_EQ(dumpJson(rect.toJson()), QByteArray(R"({"x":0.995,"y":-0.5,"width":2.0,"height":0.0})"));
  EXPECT_EQ(dumpJson(NormalizedCrop{}.toJson()), QByteArray(R"({"x":0.0,"y":0.0,"width":1.0,"height":1.0})"));
  // What was written reads back as the same frame once it is inside the square.
  const NormalizedRect inside{0.125, 0.25, 0.5, 0.75};
  EXPECT_EQ(NormalizedRect::fromJson(parseJson(dumpJson(inside.toJson()))), inside);
}

TEST(NormalizedRect, MovesAFrameIntoAndOutOfItsParent) {
  const NormalizedRect parent{0.2, 0.2, 0.4, 0.4};
  const NormalizedRect child{0.5, 0.5, 0.5, 0.5};
  const NormalizedRect outer = child.toParent(parent);
  expectNear(outer, {0.4, 0.4, 0.2, 0.2});
  expectNear(outer.fromParent(parent), child);

  // Moving from one parent into another is toParent then fromParent.
  const NormalizedRect other{0.4, 0.4, 0.5, 0.5};
  expectNear(child.toParent(parent).fromParent(other), {0, 0, 0.4, 0.4});
}

TEST(NormalizedRect, ClampsInputsAndResultsWhenMovingBetweenBoxes) {
  // The child is clamped into the square first: it can never reach past its parent.
  const NormalizedRect parent{0.5, 0.5, 0.5, 0.5};
  const NormalizedRect outer = NormalizedRect{0.8, 0.8, 0.9, 0.9}.toParent(parent);
  expectNear(outer, {0.55, 0.55, 0.45, 0.45});
  expectNear(outer.fromParent(parent), {0.1, 0.1, 0.9, 0.9});

  // A child too small for the outer box grows to 0.01 there and is pulled back inside it, so the
  // round trip does not give the child back.
  const NormalizedRect corner{0.99, 0.99, 0.01, 0.01};
  const NormalizedRect tiny = NormalizedRect{0.5, 0.5, 0.5, 0.5}.toParent(corner);
  expectNear(tiny, {0.99, 0.99, 0.01, 0.01});
  expectNear(tiny.fromParent(corner), {0, 0, 1, 1});

  // A degenerate parent is clamped to 0.01 before dividing: the result stays finite and inside.
  const NormalizedRect inside = NormalizedRect{0.5, 0.5, 0.2, 0.2}.fromParent({kNaN, 0, 0, -3});
  expectNear(inside, {0, 0, 1, 1});
  // A frame above and left of its parent ends at its parent's top-left corner.
  expectNear(NormalizedRect{0, 0, 0.1, 0.1}.fromParent(parent), {0, 0, 0.2, 0.2});
}

}  // namespace
}  // namespace qv::test

namespace qv {
namespace {

TEST(FramedPicture, TheCropFillsTheFrameStretchedOrCoveringWithItsProportionsKept) {
  using Fit = FramedPictureFit;
  struct Case {
    const char* what;
    QSizeF picture;
    NormalizedCrop crop;
    QRectF box;
    Fit fit;
    QRectF whole;  // where the whole picture is drawn
  };
  const std::vector<Case> cases{
      {"the whole picture stretched into its frame", {400, 100}, {}, {10, 20, 100, 100}, Fit::stretch, {10, 20, 100, 100}},
      {"a crop stretched: the picture grows by the crop's share", {400, 100}, {0.25, 0, 0.5, 1}, {0, 0, 100, 100},
       Fit::stretch, {-50, 0, 200, 100}},
      {"a wide picture covering a square frame is cut left and right", {400, 100}, {}, {0, 0, 100, 100}, Fit::cover,
       {-150, 0, 400, 100}},
      {"a tall picture covering a wide frame is cut top and bottom", {100, 400}, {}, {0, 0, 200, 100}, Fit::cover,
       {0, -350, 200, 800}},
      {"a crop covers the frame centred on the crop", {400, 400}, {0.5, 0.5, 0.5, 0.25}, {0, 0, 100, 100}, Fit::cover,
       {-250, -200, 400, 400}},
      {"a picture of the frame's proportions fits exactly either way", {300, 150}, {}, {5, 5, 60, 30}, Fit::cover,
       {5, 5, 60, 30}},
      // A crop reaching past the picture is clamped first, keeping its size: (0.8, 0, 0.5, 1) shows
      // the right half.
      {"a crop past the right edge, stretched", {400, 100}, {0.8, 0, 0.5, 1}, {0, 0, 100, 100}, Fit::stretch,
       {-100, 0, 200, 100}},
      {"a crop past the bottom edge, covering", {400, 400}, {0, 0.9, 1, 0.5}, {0, 0, 200, 100}, Fit::cover,
       {0, -100, 200, 200}},
      {"a crop of no size, stretched, shows a hundredth of the picture", {100, 100}, {0, 0, 0, -1}, {0, 0, 10, 10},
       Fit::stretch, {0, 0, 1000, 1000}},
  };
  for (const Case& c : cases) {
    const QRectF placed = placeFramedPicture(c.picture, c.crop, c.box, c.fit);
    EXPECT_NEAR(placed.x(), c.whole.x(), 1e-9) << c.what;
    EXPECT_NEAR(placed.y(), c.whole.y(), 1e-9) << c.what;
    EXPECT_NEAR(placed.width(), c.whole.width(), 1e-9) << c.what;
    EXPECT_NEAR(placed.height(), c.whole.height(), 1e-9) << c.what;
    if (c.fit == Fit::cover) {
      // The crop itself always covers the frame with the picture's proportions.
      const double scale = placed.width() / c.picture.width();
      EXPECT_NEAR(placed.height() / c.picture.height(), scale, 1e-9) << c.what;
      const NormalizedCrop shown = c.crop.clamp();
      const QRectF crop(placed.x() + shown.x * placed.width(), placed.y() + shown.y * placed.height(),
                        shown.width * placed.width(), shown.height * placed.height());
      EXPECT_TRUE(crop.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(c.box)) << c.what;
    }
  }
  EXPECT_TRUE(placeFramedPicture({}, {}, {0, 0, 10, 10}, Fit::cover).isNull()) << "no picture, nothing to place";
}

}  // namespace
}  // namespace qv
