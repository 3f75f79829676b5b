// The comic canvas's layout as values: page sizes, the row's order, the safe-area guide, the panel a
// drag draws (with its exact stored texts), stored colours and what a point hits.

#include "platform/json/json.h"
#include "studio/comic_book/canvas/comic_canvas_scene.h"
#include "tests/studio/comic_book_canvas/comic_canvas_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(ComicCanvasScene, PageHeightFollowsTheCanvasAreaWithinItsLimitsAndWidthFollowsTheTrim) {
  const struct {
    double available, trimWidth, trimHeight;
    QSizeF page;
  } cases[] = {
      {300, 400, 400, {252, 252}},
      {200, 400, 400, {180, 180}},   // the smallest page
      {2000, 400, 400, {900, 900}},  // the largest
      {786, 477, 738, {477, 738}},   // 738 high: the trim's own proportions
      {448, 600, 0, {400, 400}},     // a trim without a height is drawn square
  };
  for (const auto& c : cases) {
    EXPECT_EQ(comic_canvas::pageSize(c.available, c.trimWidth, c.trimHeight), c.page) << c.available;
  }
}

TEST(ComicCanvasScene, PagesStandBySortOrderInOneRowReversedForRightToLeft) {
  ComicBookPage second = comicPage(1);
  ComicBookPage first = comicPage(0);
  for (const bool rightToLeft : {false, true}) {
    ComicBookDocument document = comicDocument();
    if (rightToLeft) document.readingDirection = QStringLiteral("rightToLeft");
    const ComicCanvasScene scene(comicState(document, {second, first}), 448);
    ASSERT_EQ(scene.pages().size(), 2u);
    EXPECT_EQ(scene.pages()[0].record.id, first.id) << "sorted by sortOrder";
    const QRectF left(24, 24, 400, 400), right(24 + 400 + 20, 24, 400, 400);
    EXPECT_EQ(scene.pages()[0].box, rightToLeft ? right : left) << rightToLeft;
    EXPECT_EQ(scene.pages()[1].box, rightToLeft ? left : right) << rightToLeft;
    // Every page is followed by its gap, the last one too, inside 24 pixels of padding.
    EXPECT_EQ(scene.rowBox(), QRectF(0, 0, 24 + 2 * (400 + 20) + 24, 24 + 400 + 24));
  }
  const ComicCanvasScene empty(comicState(comicDocument(), {}), 448);
  EXPECT_TRUE(empty.pages().empty());
  EXPECT_EQ(empty.rowBox(), QRectF(0, 0, 48, 48));
}

TEST(ComicCanvasScene, SafeAreaGuideShowsOnlyWithGuidesOnAndAMargin) {
  const struct {
    bool guides;
    double margin;
    std::optional<QRectF> guide;
  } cases[] = {
      {true, 0, std::nullopt},
      {false, 18, std::nullopt},
      // 18 pt of a 400 x 800 pt trim on a page of 200 x 400 pixels: 9 pixels at every side.
      {true, 18, QRectF(24 + 9, 24 + 9, 200 - 18, 400 - 18)},
  };
  for (const auto& c : cases) {
    ComicBookDocument document = comicDocument(400, 800);
    document.safeMarginPt = c.margin;
    ComicCanvasState state = comicState(document, {comicPage(0)});
    state.showGuides = c.guides;
    EXPECT_EQ(ComicCanvasScene(state, 448).pages()[0].safeArea, c.guide) << c.guides << " " << c.margin;
  }
}

TEST(ComicCanvasScene, DrawnRectangleBecomesAPanelWithExactTextsOrNothingWhenTooSmall) {
  const QSizeF page(400, 400);
  const struct {
    const char* name;
    QRectF drawn;
    std::optional<QString> geometry;
  } cases[] = {
      {"11.9 wide", QRectF(10, 10, 11.9, 300), std::nullopt},
      {"11.9 high, drawn upwards", QRectF(10, 300, 300, -11.9), std::nullopt},
      {"12 by 12", QRectF(100, 40, 12, 12),
       QStringLiteral(R"({"x":0.25,"y":0.1,"width":0.03,"height":0.03,"rotationDegrees":0})")},
      {"past the right edge ends at the edge", QRectF(300, 100, 250, 100),
       QStringLiteral(R"({"x":0.75,"y":0.25,"width":0.25,"height":0.25,"rotationDegrees":0})")},
      {"from above the page", QRectF(0, -50, 200, 150),
       QStringLiteral(R"({"x":0.0,"y":0.0,"width":0.5,"height":0.25,"rotationDegrees":0})")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(comic_canvas::drawnPanelGeometry(c.drawn, page), c.geometry) << c.name;
  }
  EXPECT_EQ(comic_canvas::drawnPanelStyle(),
            QStringLiteral(R"({"borderColor":"#000000","borderWidth":2,"cornerRadius":0,"gutter":8,"clipContent":true})"));
}

TEST(ComicCanvasScene, DrawnPanelTakesTheNextOrdersOfItsPage) {
  ComicBookPage page = comicPage(0);
  const std::optional<ComicPanel> first = comic_canvas::drawnPanel(page, QRectF(0, 0, 40, 40), {400, 400}, kComicMade);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->sortOrder, 0);
  EXPECT_EQ(first->readingOrder, 0);
  EXPECT_EQ(first->pageId, page.id);
  for (int i = 0; i < 3; ++i) page.panels->push_back(comicPanel(page, i, comicGeometry(0, 0, 0.2, 0.2)));
  const std::optional<ComicPanel> fourth = comic_canvas::drawnPanel(page, QRectF(0, 0, 40, 40), {400, 400}, kComicMade);
  ASSERT_TRUE(fourth);
  EXPECT_EQ(fourth->sortOrder, 3);
  EXPECT_EQ(fourth->readingOrder, 3);
  EXPECT_NE(fourth->id, first->id);
}

TEST(ComicCanvasScene, StoredColoursReadTheLow24BitsAndFallBack) {
  const struct {
    const char* text;
    QRgb ink;   // an element's colour: black when unreadable
    QRgb page;  // a page's: white when unreadable
  } cases[] = {
      {"#1A2B3C", 0xFF1A2B3C, 0xFF1A2B3C},
      {"#fff", 0xFF000FFF, 0xFF000FFF},          // fewer digits: one smaller number
      {"#80112233", 0xFF112233, 0xFF112233},     // an alpha byte in front is ignored
      {"123456", 0xFF123456, 0xFF123456},        // no hash: the digits alone
      {"red", 0xFF000000, 0xFFFFFFFF},
      {"", 0xFF000000, 0xFFFFFFFF},
      {"#", 0xFF000000, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(comic_canvas::inkColor(QString::fromLatin1(c.text)).rgba(), c.ink) << c.text;
    EXPECT_EQ(comic_canvas::pageColor(QString::fromLatin1(c.text)).rgba(), c.page) << c.text;
  }
}

TEST(ComicCanvasScene, PanelsReadTheirStyleLeniently) {
  ComicBookPage page = comicPage(0);
  page.panels->push_back(comicPanel(page, 0, comicGeometry(0, 0, 0.5, 0.5), QStringLiteral("not json")));
  page.panels->push_back(comicPanel(page, 1, QStringLiteral("[1]"),
                                    QStringLiteral(R"({"clipContent":false,"borderWidth":"5","backgroundColor":"#FF0000"})")));
  const ComicCanvasScene scene(comicState(comicDocument(), {page}), 448);
  const ComicScenePanel& broken = scene.pages()[0].panels[0];
  EXPECT_TRUE(broken.clipContent);
  EXPECT_EQ(broken.borderWidth, 2);
  EXPECT_FALSE(broken.backgroundColor);
  const ComicScenePanel& second = scene.pages()[0].panels[1];
  EXPECT_FALSE(second.clipContent);
  EXPECT_EQ(second.borderWidth, 2) << "a number stored as text takes the default";
  EXPECT_EQ(second.backgroundColor, QStringLiteral("#FF0000"));
  EXPECT_EQ(second.geometry.frame, NormalizedRect{}) << "unreadable geometry: the defaults";
}

TEST(ComicCanvasScene, PointsHitTheTopmostThingWithTurnsAndClippingTakenIntoAccount) {
  ComicBookPage page = comicPage(0);
  // A panel turned by 45 degrees in the page's middle, 200 pixels square, with a caption in its
  // upper half and one reaching out of it.
  const ComicPanel turned = comicPanel(page, 0, comicGeometry(0.25, 0.25, 0.5, 0.5, 45));
  const ComicPanel plain = comicPanel(page, 1, comicGeometry(0, 0, 0.1, 0.1));
  page.panels = std::vector<ComicPanel>{turned, plain};
  page.elements = std::vector<ComicElement>{
      comicElement(page, &turned, "caption", comicGeometry(0.25, 0.25, 0.5, 0.25), R"({"text":"Dawn"})"),
      comicElement(page, nullptr, "caption", comicGeometry(0.9, 0.9, 0.1, 0.1), R"({"text":"End"})"),
  };
  ComicCanvasState state = comicState(comicDocument(), {page});
  const ComicCanvasScene scene(state, 448);
  const QPointF origin(24, 24);
  const QPointF centre = origin + QPointF(200, 200);
  const auto kindAt = [&](QPointF p) { return scene.hitAt(p).kind; };
  EXPECT_EQ(kindAt(centre + QPointF(0, 40)), ComicHitKind::panel);
  // The corner of the unturned box lies outside the turned one.
  EXPECT_EQ(kindAt(origin + QPointF(104, 104)), ComicHitKind::page);
  // Straight above the centre by 130 px: outside the unturned box, inside the turned one (its corner).
  EXPECT_EQ(kindAt(centre + QPointF(0, -130)), ComicHitKind::panel);
  // The caption turns with its panel: 40 px above the centre in the panel's own axes.
  QTransform turn;
  turn.rotate(45);
  EXPECT_EQ(kindAt(centre + turn.map(QPointF(40, -40))), ComicHitKind::element);
  EXPECT_EQ(kindAt(centre + QPointF(40, -40)), ComicHitKind::panel) << "not where the unturned caption would be";
  EXPECT_EQ(kindAt(origin + QPointF(380, 380)), ComicHitKind::element) << "a page-level element";
  EXPECT_EQ(kindAt(origin + QPointF(20, 20)), ComicHitKind::panel);
  EXPECT_EQ(kindAt(QPointF(10, 10)), ComicHitKind::none);

  // In draw-panel mode the page's drawing layer takes every point of the page.
  state.drawPanelMode = true;
  const ComicCanvasScene drawing(state, 448);
  EXPECT_EQ(drawing.hitAt(centre).kind, ComicHitKind::drawLayer);
  EXPECT_EQ(drawing.hitAt(origin + QPointF(380, 380)).kind, ComicHitKind::drawLayer);
}

TEST(ComicCanvasScene, HandlesAreHitOnlyOnTheSelection) {
  ComicBookPage page = comicPage(0);
  page.panels = std::vector<ComicPanel>{comicPanel(page, 0, comicGeometry(0, 0, 0.5, 0.5))};
  page.elements = std::vector<ComicElement>{
      comicElement(page, &page.panels->front(), "caption", comicGeometry(0.5, 0.5, 0.5, 0.5), R"({"text":"x"})")};
  ComicCanvasState state = comicState(comicDocument(), {page});
  // The element covers 100..200 of the panel (page pixels), shifted by the 24 of padding.
  const QPointF resizeCorner(24 + 195, 24 + 195), deleteCorner(24 + 195, 24 + 105), panelCorner(24 + 190, 24 + 190);
  EXPECT_EQ(ComicCanvasScene(state, 448).hitAt(resizeCorner).kind, ComicHitKind::element);
  EXPECT_EQ(ComicCanvasScene(state, 448).hitAt(deleteCorner).kind, ComicHitKind::element);
  state.selectedElementId = page.elements->front().id.toString();
  EXPECT_EQ(ComicCanvasScene(state, 448).hitAt(resizeCorner).kind, ComicHitKind::elementResize);
  EXPECT_EQ(ComicCanvasScene(state, 448).hitAt(deleteCorner).kind, ComicHitKind::elementDelete);
  state.selectedElementId.reset();
  state.selectedPanelId = page.panels->front().id.toString();
  EXPECT_EQ(ComicCanvasScene(state, 448).hitAt(panelCorner).kind, ComicHitKind::panelResize)
      << "the panel's handle sits above its content";
}

}  // namespace
}  // namespace qv::test
