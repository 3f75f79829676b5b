// The spread rail: what each tile names and shows, and what a click or the add button asks for.

#include "studio/picture_book/spread_thumbnail_rail.h"

#include "platform/state/container.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test::spread_rail {
namespace {

// Builds a spread for the tests below. With pages unset the spread carries no page list at all,
// which is not the same as 0, where the list exists but is empty. The background goes to each page
// made here.
PictureBookSpread spreadOf(std::int64_t order, QString layout, std::optional<int> pages,
                           std::vector<PictureBookPageElement> firstPageElements = {},
                           QString background = QStringLiteral("#FFFFFF")) {
  PictureBookSpread spread{};
  spread.sortOrder = order;
  spread.layout = std::move(layout);
  spread.createdAt = Timestamp::fromMillis(1);
  if (pages) {
    std::vector<PictureBookPage> list;
    for (int i = 0; i < *pages; ++i) {
      PictureBookPage page{};
      page.spreadId = spread.id;
      page.sortOrder = i;
      page.backgroundColor = background;
      page.createdAt = Timestamp::fromMillis(1);
      // The given elements go on page 0 alone, so a spread with several pages has its art on the
      // first one and bare pages after it.
      if (i == 0) page.elements = firstPageElements;
      list.push_back(page);
    }
    spread.pages = list;
  }
  return spread;
}

// Collects the label texts below a tile in the order findChildren returns them. The comparison in
// the first test is a list comparison, so it also fixes that order: the spread's name first, then
// the page count.
QStringList texts(QWidget* tile) {
  QStringList out;
  for (auto* label : tile->findChildren<QLabel*>()) out << label->text();
  return out;
}

// Where the page list is unset, the count follows the layout: facing gives 2 pages and single
// gives 1. Where a list is present, its length counts, so an empty one reads "0 pages". The
// preview is bounded on both sides: 4 pages are previewed as 3, and 0 pages still as 1.
TEST(SpreadThumbnailRail, TilesNameTheirSpreadAndPagesAndShowUpToThree) {
  struct Case {
    const char* layout;
    std::optional<int> pages;
    const char* count;
    const char* preview;
  };
  const Case cases[] = {{"custom", 0, "0 pages", "1 page preview"},  {"facing", std::nullopt, "2 pages", "2 pages preview"},
                        {"single", std::nullopt, "1 page", "1 page preview"}, {"custom", 4, "4 pages", "3 pages preview"},
                        {"single", 1, "1 page", "1 page preview"},   {"facing", 2, "2 pages", "2 pages preview"}};
  std::vector<PictureBookSpread> spreads;
  // The size is read before the push, so each spread's sortOrder equals the index of its case, 0
  // to 5. The loop below relies on this when it compares tile i with cases[i].
  for (const Case& c : cases) spreads.push_back(spreadOf(std::int64_t(spreads.size()), QString::fromLatin1(c.layout), c.pages));
  std::reverse(spreads.begin(), spreads.end());  // listed by sortOrder whatever the order given
  // Declared before the rail, so it is destroyed after the rail that was given a pointer to it.
  state::Container container;  // serves the classic theme
  SpreadThumbnailRail rail(container.ref().shared_from_this(), nullptr, {});
  rail.setContent(spreads, std::nullopt, {});
  ASSERT_EQ(rail.tileCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    QWidget* tile = rail.findChild<QWidget*>(QStringLiteral("spread-%1").arg(i));
    // Object names carry the position after sorting. spread-0 is therefore the spread with the
    // lowest sortOrder, although it stands last in the reversed vector.
    ASSERT_EQ(tile, rail.tile(i));
    EXPECT_EQ(texts(tile), (QStringList{QStringLiteral("Spread %1").arg(i + 1), QString::fromLatin1(cases[i].count)}));
    QWidget* preview = tile->findChild<QWidget*>(QStringLiteral("spread-preview-%1").arg(i));
    // Stops here when there is no preview, because the next line reads through the pointer.
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->accessibleName(), QString::fromLatin1(cases[i].preview));
  }
  // Fewer spreads keep the first tiles.
  QWidget* first = rail.tile(0);
  // The vector is in reverse order, so this drops the spread with sortOrder 0 and not the last one
  // shown. Tile 0 now has to stand for another spread, yet the same widget must be kept.
  spreads.pop_back();
  rail.setContent(spreads, std::nullopt, {});
  EXPECT_EQ(rail.tileCount(), 5);
  EXPECT_EQ(rail.tile(0), first);
}

// Accepted is a hash sign followed by exactly six hex digits in either case. The short form, a
// missing hash sign, a trailing space and an absent text all give no colour. QColor by itself
// would also read "#FFF", so a plain conversion would not pass.
TEST(SpreadThumbnailRail, OnlySixDigitColoursAreTaken) {
  const std::pair<std::optional<QString>, std::optional<QColor>> cases[] = {
      {QStringLiteral("#FFFFFF"), QColor(Qt::white)}, {QStringLiteral("#0a0B0c"), QColor(0x0a, 0x0b, 0x0c)},
      {QStringLiteral("#FFF"), std::nullopt},         {QStringLiteral("FFFFFF"), std::nullopt},
      {QStringLiteral("#FFFFFF "), std::nullopt},     {std::nullopt, std::nullopt}};
  for (const auto& [text, colour] : cases) EXPECT_EQ(SpreadThumbnailRail::_thumbnailColor(text), colour) << text.value_or("none").toStdString();
}

TEST(SpreadThumbnailRail, MiniaturesDrawTextAsBarsAndGoneArtAsErrors) {
  // Makes an element with fresh ids. Its geometry is given in fractions of the page, so a height
  // of 0.3 is 30 percent of the page's height.
  auto element = [](QString type, QString geometry, QString payload) {
    return PictureBookPageElement{.id = Uuid::mint(), .pageId = Uuid::mint(), .page = {}, .type = std::move(type), .sortOrder = 0, .geometryJson = std::move(geometry),
                                  .payloadJson = std::move(payload), .createdAt = Timestamp::fromMillis(1)};
  };
  // Three bands stacked with gaps between them: 0 to 0.3, 0.35 to 0.65 and 0.7 to 1. The samples
  // taken below at 0.15, 0.5 and 0.85 are the middles of these bands, so each one hits a single
  // element.
  const std::vector<PictureBookPageElement> elements = {
      element(QStringLiteral("text"), QStringLiteral(R"({"x":0,"y":0,"width":1,"height":0.3,"rotationDegrees":45})"),
              QStringLiteral(R"({"color":"#00FF00"})")),
      element(QStringLiteral("text"), QStringLiteral(R"({"x":0,"y":0.35,"width":1,"height":0.3})"),
              QStringLiteral(R"({"color":"green"})")),
      element(QStringLiteral("image"), QStringLiteral(R"({"x":0,"y":0.7,"width":1,"height":0.3})"),
              QStringLiteral(R"({"assetId":"gone"})"))};
  state::Container container;  // serves the classic theme
  SpreadThumbnailRail rail(container.ref().shared_from_this(), nullptr, {});
  // The page is pure blue, with no green and no red in it, so bare background cannot pass for the
  // green bar or for the error box.
  rail.setContent({spreadOf(0, QStringLiteral("single"), 1, elements, QStringLiteral("#0000FF"))}, std::nullopt, {});
  rail.resize(224, 300);
  rail.show();
  QWidget* preview = rail.tile(0)->findChild<QWidget*>(QStringLiteral("spread-preview-0"));
  const QImage shot = preview->grab().toImage();
  const double h = 55;  // the page's height within the preview
  // Turns a fraction of the page's height into a pixel row in column 41. With h at 55, 0.15 gives
  // row 9, 0.5 gives row 28 and 0.85 gives row 47.
  auto at = [&](double fy) { return shot.pixelColor(41, int(1 + fy * h)); };
  EXPECT_EQ(at(0.15), QColor(0, 255, 0)) << "drawn unturned, in its own colour";
  EXPECT_LT(at(0.5).green(), 40) << "an unreadable colour is a dark bar";
  EXPECT_GT(at(0.85).red(), 200) << "a gone asset is an error-coloured box";
}

TEST(SpreadThumbnailRail, ClickingATileSelectsItsSpread) {
  std::vector<Uuid> picked;
  int added = 0;
  state::Container container;  // serves the classic theme
  // Both callbacks write to locals of this test through references, so picked and added are
  // declared before the rail and outlive it.
  SpreadThumbnailRail rail(container.ref().shared_from_this(), nullptr,
                           {.onSelectSpread = [&](const PictureBookSpread& s) { picked.push_back(s.id); },
                            .onAddSpread = [&] { ++added; }});
  std::vector<PictureBookSpread> spreads;
  for (int i = 0; i < 3; ++i) spreads.push_back(spreadOf(i, QStringLiteral("single"), 1));
  // The second spread is the selected one while the third is clicked, so the expected id is that
  // of the clicked tile and not of the current selection.
  rail.setContent(spreads, spreads[1].id, {});
  rail.resize(224, 600);
  rail.show();
  QTest::mouseClick(rail.tile(2), Qt::LeftButton);
  // Exactly one report per click. The assertion also guards the index on the next line.
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], spreads[2].id);
  rail.findChild<QPushButton*>(QStringLiteral("railAddSpread"))->click();
  EXPECT_EQ(added, 1);
}

}  // namespace
}  // namespace qv::test::spread_rail
