// The comic book read into the export model: spreads and pages ordered, panels and elements as stored,
// the JSON texts read with their fallbacks, wrong kinds refused, frames passed through unclamped.

#include "export/fixed_layout/comic_book_export_document.h"

#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "platform/core/errors.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using T = ComicBookExportElementType;

// Checks how stored comic records become the flat export document that the generator consumes.
// Small factories build the records with JSON text for geometry, style and payload, and
// buildComicBookExportDocument turns the nested spreads into one page list. The tests pin three
// things: the order and sides of pages, the fallback for each missing or unusable value, and the
// inputs that throw. Unreadable geometry or style raises FormatError and a value of the wrong kind
// may raise TypeError, while frames outside their owner pass through for the preflight to report.
ComicBookDocument comicRecord() {
  ComicBookDocument document;
  document.projectId = Uuid::mint();
  document.title = QStringLiteral("  The Salt Road  ");
  document.creator = QStringLiteral("Pell Arrany");
  document.language = QStringLiteral("en-GB");
  document.coverAssetId = Uuid::mint();
  document.trimWidthPt = 477;
  document.trimHeightPt = 738;
  document.bleedPt = 9;
  document.safeMarginPt = 18;
  document.readingDirection = QStringLiteral("rightToLeft");
  return document;
}

// One number serves as both sort and reading order. The page id is newly minted and matches no
// page, which does no harm because the builder finds elements through the page that contains them.
ComicElement elementRecord(const QString& type, const QString& geometry, const QString& payload,
                           std::int64_t order = 0) {
  ComicElement element;
  element.pageId = Uuid::mint();
  element.type = type;
  element.sortOrder = order;
  element.readingOrder = order;
  element.geometryJson = geometry;
  element.payloadJson = payload;
  return element;
}

// As with elements, ownership comes from nesting and not from the page id. Geometry and style are
// separate JSON texts, so a test can break one and leave the other readable.
ComicPanel panelRecord(const QString& geometry, const QString& style, std::int64_t order = 0) {
  ComicPanel panel;
  panel.pageId = Uuid::mint();
  panel.sortOrder = order;
  panel.readingOrder = order;
  panel.geometryJson = geometry;
  panel.styleJson = style;
  return panel;
}

// Left-out arguments give empty lists, which is not the same as lists that are absent. A test that
// needs the latter has to reset the two optionals itself.
ComicBookPage pageRecord(std::int64_t order, std::vector<ComicPanel> panels = {},
                         std::vector<ComicElement> elements = {}) {
  ComicBookPage page;
  page.spreadId = Uuid::mint();
  page.sortOrder = order;
  page.panels = std::move(panels);
  page.elements = std::move(elements);
  return page;
}

// Passing no value stands for a spread that carries no page list at all, as opposed to one with an
// empty list.
ComicBookSpread spreadRecord(std::int64_t order, std::optional<std::vector<ComicBookPage>> pages) {
  ComicBookSpread spread;
  spread.documentId = Uuid::mint();
  spread.sortOrder = order;
  spread.pages = std::move(pages);
  return spread;
}

// Wraps one element in the least a document needs: one spread with one page. Because at() is used,
// an element dropped by the builder raises an exception instead of reading past the end, and
// returning by value copies the element out before the temporary document is destroyed.
ComicBookExportElement oneElement(const QString& type, const QString& geometry, const QString& payload) {
  const std::vector<ComicBookSpread> spreads{
      spreadRecord(0, std::vector<ComicBookPage>{pageRecord(0, {}, {elementRecord(type, geometry, payload)})})};
  return buildComicBookExportDocument({}, {}, comicRecord(), spreads).pages.at(0).elements.at(0);
}

TEST(ComicBookExportDocumentTest, OrdersSpreadsThenPagesAndKeepsPanelsAndElementsAsStored) {
  ComicBookPage late = pageRecord(5, {panelRecord("{}", "{}", 3), panelRecord("{}", "{}", 1)},
                                  {elementRecord("text", "{}", "{}", 9), elementRecord("text", "{}", "{}", 2)});
  ComicBookPage early = pageRecord(1);
  ComicBookPage bare = pageRecord(0);
  bare.panels.reset();
  bare.elements.reset();
  // Spreads are sorted first and pages within each spread after that. The spread with order 1
  // gives "bare"; the spread with order 2 gives "early" (1) and then "late" (5), though they are
  // stored the other way round. The spread without a page list adds nothing.
  const std::vector<ComicBookSpread> spreads{spreadRecord(2, std::vector<ComicBookPage>{late, early}),
                                             spreadRecord(1, std::vector<ComicBookPage>{bare}),
                                             spreadRecord(3, std::nullopt)};
  const ComicBookExportDocument document = buildComicBookExportDocument({}, {}, comicRecord(), spreads);
  ASSERT_EQ(document.pages.size(), 3u);
  EXPECT_EQ(document.pages[0].id, bare.id.toString());
  EXPECT_EQ(document.pages[1].id, early.id.toString());
  EXPECT_EQ(document.pages[2].id, late.id.toString());
  EXPECT_TRUE(document.pages[0].panels.empty());
  EXPECT_TRUE(document.pages[0].elements.empty());
  // Panels and elements are not sorted here: the stored 3 stays ahead of 1, and 9 ahead of 2. The
  // order they are painted and read in is settled later, when a page is written.
  EXPECT_EQ(document.pages[2].panels[0].sortOrder, 3);
  EXPECT_EQ(document.pages[2].elements[0].sortOrder, 9);
}

TEST(ComicBookExportDocumentTest, FacingPagesTakeTheirSidesByTheReadingDirection) {
  using S = ComicBookSpreadSide;
  // A facing spread stored second-page-first, a single page and a three-page spread.
  const std::vector<ComicBookSpread> spreads{spreadRecord(0, std::vector<ComicBookPage>{pageRecord(1), pageRecord(0)}),
                                             spreadRecord(1, std::vector<ComicBookPage>{pageRecord(0)}),
                                             spreadRecord(2, std::vector<ComicBookPage>{pageRecord(0), pageRecord(1),
                                                                                        pageRecord(2)})};
  // Sides are given after sorting, so the facing spread stored in reverse still starts with the
  // left page when reading left to right, and with the right page in the other direction. A lone
  // page is centred, and a spread of three has no side to give.
  const struct {
    const char* direction;
    std::vector<S> sides;
  } cases[] = {
      {"leftToRight", {S::left, S::right, S::center, S::unset, S::unset, S::unset}},
      {"rightToLeft", {S::right, S::left, S::center, S::unset, S::unset, S::unset}},
  };
  for (const auto& c : cases) {
    ComicBookDocument record = comicRecord();
    record.readingDirection = QString::fromLatin1(c.direction);
    const ComicBookExportDocument document = buildComicBookExportDocument({}, {}, record, spreads);
    std::vector<S> sides;
    for (const ComicBookExportPage& page : document.pages) sides.push_back(page.spreadSide);
    EXPECT_EQ(sides, c.sides) << c.direction;
  }
}

TEST(ComicBookExportDocumentTest, CopiesTheRecordAsStoredAndEveryAssetWithItsBytes) {
  const ComicBookDocument record = comicRecord();
  IllustrationAsset fetched;
  fetched.pixelWidth = 1200;
  fetched.pixelHeight = 800;
  fetched.altText = QStringLiteral("A salt flat at noon");
  IllustrationAsset unused;
  // The bytes are looked up by the asset's id as text. The second asset has no entry, and it must
  // stay in the document without bytes so that later steps can see that the picture is missing.
  const QHash<QString, QByteArray> bytes{{fetched.id.toString(), QByteArrayLiteral("picture")}};
  // An empty spread list is accepted and gives a document without pages.
  const ComicBookExportDocument document = buildComicBookExportDocument(bytes, {fetched, unused}, record, {});
  EXPECT_EQ(document.title, record.title);  // not trimmed
  EXPECT_EQ(document.language, QStringLiteral("en-GB"));
  EXPECT_EQ(document.coverAssetId, record.coverAssetId->toString());
  EXPECT_EQ(document.readingDirection, QStringLiteral("rightToLeft"));
  EXPECT_EQ(document.bleedPt, 9);
  EXPECT_FALSE(document.accessibilitySummary.has_value());
  ASSERT_EQ(document.assets.size(), 2u);
  EXPECT_EQ(document.assets[0].bytes, QByteArrayLiteral("picture"));
  EXPECT_EQ(document.assets[0].pixelWidth, 1200);
  EXPECT_EQ(document.assets[0].altText, QStringLiteral("A salt flat at noon"));
  EXPECT_FALSE(document.assets[1].bytes.has_value());
}

TEST(ComicBookExportDocumentTest, ReadsPanelsWithTheirDefaults) {
  struct Case {
    const char* geometry;
    const char* style;
    double x, width, borderWidth, gutter;
    bool clip;
    std::optional<QString> background;
  };
  // A number of the wrong kind falls back to its default instead of throwing: the text "0.2" gives
  // 0 for x, and "wide" gives a gutter of 8. An explicit border width of 0 is kept and not
  // replaced by the default 2, and a width of 1.4 is not cut down to 1.
  const Case cases[] = {
      {"{}", "{}", 0, 0, 2, 8, true, std::nullopt},
      {R"({"x": "0.2", "width": 1.4})", R"({"borderWidth": 0, "gutter": "wide", "clipContent": false})", 0, 1.4, 0, 8,
       false, std::nullopt},
      {R"({"x": 0.25, "width": 0.5})", R"({"backgroundColor": "#112233", "gutter": 12})", 0.25, 0.5, 2, 12, true,
       QStringLiteral("#112233")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const std::vector<ComicBookSpread> spreads{spreadRecord(
        0, std::vector<ComicBookPage>{pageRecord(0, {panelRecord(QString::fromUtf8(c.geometry), QString::fromUtf8(c.style))})})};
    const ComicBookExportPanel panel = buildComicBookExportDocument({}, {}, comicRecord(), spreads).pages[0].panels[0];
    EXPECT_EQ(panel.x, c.x);
    EXPECT_EQ(panel.width, c.width);
    EXPECT_EQ(panel.borderWidth, c.borderWidth);
    EXPECT_EQ(panel.gutter, c.gutter);
    EXPECT_EQ(panel.clipContent, c.clip);
    EXPECT_EQ(panel.backgroundColor, c.background);
    EXPECT_EQ(panel.borderColor, QStringLiteral("#000000"));
  }
}

TEST(ComicBookExportDocumentTest, ReadsElementsWithTheirDefaults) {
  // With empty geometry and payload, what remains are the defaults. Text and tail stay unset
  // instead of getting a made-up value, so a later step can tell that they were never given.
  const ComicBookExportElement bare = oneElement("balloon", "{}", "{}");
  EXPECT_EQ(bare.type, T::balloon);
  EXPECT_EQ(bare.width, 0);  // unclamped: the preflight reports it
  EXPECT_EQ(bare.fontSize, 18);
  EXPECT_EQ(bare.outlineWidth, 1.5);
  EXPECT_EQ(bare.balloonShape, QStringLiteral("speech"));
  EXPECT_EQ(bare.alignment, QStringLiteral("center"));
  EXPECT_EQ(bare.fill, QStringLiteral("#FFFFFF"));
  EXPECT_EQ(bare.cropWidth, 1);
  EXPECT_FALSE(bare.text.has_value());
  EXPECT_FALSE(bare.tailX.has_value());

  // Mixes good values with unusable ones and sets alignment and colour in both the payload and its
  // style, to show which of the two wins. The tail and the crop are incomplete, and each missing
  // part is handled by itself: the tail's y stays unset, while the crop's height becomes 1.
  const ComicBookExportElement full = oneElement(
      "sfx", R"({"x": "0.2", "y": 0.9, "width": 0.4, "height": 0.3, "rotationDegrees": -8})",
      R"({"text": "BOOM", "kind": "shout", "alignment": "left", "color": "#FF0000", "tail": {"x": 0.2},
          "crop": {"x": 0.1, "width": 0.5},
          "style": {"fontSize": 40, "bold": true, "italic": "yes", "alignment": "right", "color": "#00FF00",
                    "outline": "#333333", "outlineWidth": 3}})");
  EXPECT_EQ(full.type, T::soundEffect);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y + full.height, 1.2);  // passes beyond its owner unchanged
  EXPECT_EQ(full.rotationDegrees, -8);
  EXPECT_EQ(full.text, QStringLiteral("BOOM"));
  EXPECT_EQ(full.balloonShape, QStringLiteral("shout"));
  EXPECT_EQ(full.alignment, QStringLiteral("left"));  // the payload's before the style's
  EXPECT_EQ(full.color, QStringLiteral("#FF0000"));
  EXPECT_EQ(full.tailX, 0.2);
  EXPECT_FALSE(full.tailY.has_value());
  EXPECT_TRUE(full.bold);
  // The text "yes" is not a boolean and reads as false here. The clipContent of a panel is
  // stricter and throws for such a value.
  EXPECT_FALSE(full.italic);
  EXPECT_EQ(full.fontSize, 40);
  EXPECT_EQ(full.outlineWidth, 3);
  EXPECT_EQ(full.cropX, 0.1);
  EXPECT_EQ(full.cropWidth, 0.5);
  EXPECT_EQ(full.cropHeight, 1);
}

TEST(ComicBookExportDocumentTest, TakesTheTextOfEachKindFromItsOwnKey) {
  struct Case {
    const char* type;
    const char* payload;
    T kind;
    std::optional<QString> text;
  };
  // The first delta is JSON held inside a JSON string, so it is decoded twice. Its text inserts
  // are joined, the picture insert is skipped and the final line break removed, giving "Low tide".
  // A delta that cannot be parsed is used as plain text. "narration" becomes the same kind as
  // "text" but reads the "text" key and ignores its delta.
  const Case cases[] = {
      {"text", R"({"delta": "[{\"insert\":\"Low \"},{\"insert\":{\"image\":\"x\"}},{\"insert\":\"tide\\n\"}]"})",
       T::text, QStringLiteral("Low tide")},
      {"text", R"({"delta": "not a delta"})", T::text, QStringLiteral("not a delta")},
      {"text", R"({"text": "ignored"})", T::text, QString()},
      {"narration", R"({"text": "From the payload", "delta": "[]"})", T::text, QStringLiteral("From the payload")},
      {"caption", R"({"text": "Dawn."})", T::caption, QStringLiteral("Dawn.")},
      {"artwork", R"({"assetId": "a-1"})", T::artwork, std::nullopt},
      {"balloon", "not json", T::balloon, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    const ComicBookExportElement element = oneElement(QString::fromUtf8(c.type), "{}", QString::fromUtf8(c.payload));
    EXPECT_EQ(element.type, c.kind);
    // Comparing optionals keeps two results apart: the "text" element without a delta has a text
    // that is empty, while the artwork and the balloon with an unreadable payload have none.
    EXPECT_EQ(element.text, c.text);
  }
}

TEST(ComicBookExportDocumentTest, RefusesUnreadableGeometryAndValuesOfTheWrongKind) {
  const auto withElement = [](const char* geometry, const char* payload) {
    return std::vector<ComicBookSpread>{spreadRecord(
        0, std::vector<ComicBookPage>{pageRecord(0, {}, {elementRecord("balloon", geometry, payload)})})};
  };
  const auto withPanel = [](const char* geometry, const char* style) {
    return std::vector<ComicBookSpread>{
        spreadRecord(0, std::vector<ComicBookPage>{pageRecord(0, {panelRecord(geometry, style)})})};
  };
  const ComicBookDocument record = comicRecord();
  // Geometry and panel style must parse, and the whole build stops if one does not. An element's
  // payload is treated more gently: the "not json" balloon in the test before this one is read as
  // if it had no payload.
  EXPECT_THROW(buildComicBookExportDocument({}, {}, record, withElement("{x", "{}")), FormatError);
  EXPECT_THROW(buildComicBookExportDocument({}, {}, record, withPanel("{}", "[")), FormatError);
  EXPECT_THROW(buildComicBookExportDocument({}, {}, record, withPanel("nope", "{}")), FormatError);
  // Text-like values are checked for their kind, both directly in the payload and inside its
  // style. A number for a colour therefore throws, where a text given for a size or position would
  // quietly take the default.
  for (const char* payload : {R"({"assetId": 4})", R"({"text": 1})", R"({"shape": true})", R"({"kind": 2})",
                              R"({"alignment": 1})", R"({"color": 255})", R"({"style": {"fill": 1}})",
                              R"({"style": {"outline": []}})", R"({"style": {"color": 1}})"}) {
    SCOPED_TRACE(payload);
    EXPECT_THROW(buildComicBookExportDocument({}, {}, record, withElement("{}", payload)), TypeError);
  }
  for (const char* style : {R"({"borderColor": 0})", R"({"backgroundColor": 1})", R"({"clipContent": "no"})"}) {
    SCOPED_TRACE(style);
    EXPECT_THROW(buildComicBookExportDocument({}, {}, record, withPanel("{}", style)), TypeError);
  }
}

}  // namespace
}  // namespace qv
