// The render document: its wrap geometry and surface widths, and the comic and picture-book adapters
// that build it from a document, its spreads and the project's pictures.

#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "export/cover/cover_render_document.h"
#include "platform/core/errors.h"
#include "tests/export/cover/cover_composition_support.h"

#include <gtest/gtest.h>

namespace qv::test::cover_render_document_test {
namespace {

// The cover from coverWithArtwork places kOtherArt on its back, while kUnusedArt appears nowhere
// on it. Offering both to an adapter shows whether unused pictures are filtered out.
const QString kOtherArt = QStringLiteral("33333333-3333-4333-8333-333333333333");
const QString kUnusedArt = QStringLiteral("44444444-4444-4444-8444-444444444444");

IllustrationAsset asset(const QString& id, std::optional<QString> altText = std::nullopt) {
  IllustrationAsset a;
  a.id = Uuid::parse(QStringView(id));
  a.altText = std::move(altText);
  a.byteSize = 0;
  a.pixelWidth = 10;
  a.pixelHeight = 10;
  return a;
}

// Builds one spread per number. A negative number leaves the page list unset, while 0 gives a list
// that is present but empty, so both forms of "no pages" can be counted: {2, 2, 1, -1, 0} makes
// five spreads holding 2 + 2 + 1 = 5 pages.
template <typename Spread>
std::vector<Spread> spreadsOf(std::initializer_list<int> pageCounts) {
  std::vector<Spread> spreads;
  for (int count : pageCounts) {
    Spread spread;
    // Read before the push_back below, so the orders run from 0 without gaps.
    spread.sortOrder = std::int64_t(spreads.size());
    if (count >= 0) {
      spread.pages.emplace();
      for (int i = 0; i < count; ++i) {
        // Steps through the optional to its vector and on to the page type, which lets one helper
        // serve comic and picture-book spreads alike.
        typename decltype(spread.pages)::value_type::value_type page;
        page.sortOrder = i;
        spread.pages->push_back(page);
      }
    }
    spreads.push_back(std::move(spread));
  }
  return spreads;
}

ComicBookDocument comic(std::optional<QString> printCoverJson) {
  ComicBookDocument d;
  d.title = QStringLiteral("Moth and Lantern");
  d.creator = QStringLiteral("Ilse Varga");
  d.isbn = QStringLiteral("9780000000001");
  d.trimWidthPt = 432;
  d.trimHeightPt = 648;
  d.printCoverJson = std::move(printCoverJson);
  return d;
}

// kFrontArt is used twice, as the front's picture and as an image element on the back, so a
// collector that does not remove duplicates would list it twice.
QString coverWithArtwork() {
  CoverComposition c;
  c.front.assetId = kFrontArt;
  c.elements = {imageElement(QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"), CoverSurface::back, 0, kOtherArt),
                imageElement(QStringLiteral("bbbbbbbb-bbbb-4ccc-8ddd-eeeeeeeeeeee"), CoverSurface::back, 1, kFrontArt)};
  return FixedLayoutPrintCoverValue{c}.toJsonString();
}

TEST(CoverRenderDocument, NoPrintCoverGivesNoDocument) {
  // Unset, empty and whitespace-only text must all count as "no cover" rather than reach the JSON
  // parser, where they would be an error.
  for (const std::optional<QString>& text : {std::optional<QString>(), std::optional(QString()),
                                             std::optional(QStringLiteral("  \n "))}) {
    EXPECT_FALSE(comicBookCoverRenderDocument(comic(text), {}, {}, {}));
    PictureBookDocument picture;
    picture.trimWidthPt = picture.trimHeightPt = 600;
    picture.printCoverJson = text;
    EXPECT_FALSE(pictureBookCoverRenderDocument(picture, {}, {}, {}));
  }
  // Text that is present but unusable throws instead of passing for a missing cover. Well-formed
  // JSON with a version that is not accepted is an ArgumentError; text that is not JSON at all is
  // a FormatError.
  EXPECT_THROW(comicBookCoverRenderDocument(comic(QStringLiteral(R"({"version": 7})")), {}, {}, {}), ArgumentError);
  EXPECT_THROW(comicBookCoverRenderDocument(comic(QStringLiteral("{not json")), {}, {}, {}), FormatError);
}

TEST(CoverRenderDocument, ComicBookCarriesItsFactsPagesDirectionAndAssets) {
  ComicBookDocument document = comic(coverWithArtwork());
  document.readingDirection = QStringLiteral("rightToLeft");
  // The cover names kFrontArt before kOtherArt and this list has them the other way round, so the
  // order expected below can come only from the list.
  const std::vector<IllustrationAsset> assets = {asset(kUnusedArt), asset(kOtherArt, QStringLiteral("A moth")),
                                                 asset(kFrontArt)};
  // kOtherArt has no bytes here and must still be carried, with its bytes unset. kUnusedArt has
  // bytes and must still be left out.
  const QHash<QString, QByteArray> bytes = {{kFrontArt, QByteArray("front bytes")}, {kUnusedArt, QByteArray("x")}};
  const auto rendered =
      comicBookCoverRenderDocument(document, spreadsOf<ComicBookSpread>({2, 2, 1, -1, 0}), assets, bytes);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(rendered->id, document.id.toString());
  EXPECT_EQ(rendered->title, "Moth and Lantern");
  EXPECT_EQ(rendered->creator, "Ilse Varga");
  EXPECT_EQ(rendered->isbn, "9780000000001");
  EXPECT_EQ(rendered->trimWidthPt, 432);
  EXPECT_EQ(rendered->trimHeightPt, 648);
  EXPECT_EQ(rendered->pageCount, 5);  // a spread without a page list counts 0
  EXPECT_EQ(rendered->readingDirection, PrintCoverReadingDirection::rightToLeft);
  EXPECT_EQ(rendered->geometry().frontXPt, 9);  // the front panel on the left of the wrap
  // In the order given, each once, only those the cover uses; bytes where the caller had them.
  EXPECT_EQ(rendered->assets, (std::vector<PrintCoverAsset>{{kOtherArt, QStringLiteral("A moth"), std::nullopt},
                                                            {kFrontArt, std::nullopt, QByteArray("front bytes")}}));

  // The match is exact: another capitalisation, an abbreviation or an empty string falls back to
  // left to right without an error. Passing no spreads also still gives a document.
  for (const char* direction : {"leftToRight", "RightToLeft", "rtl", ""}) {
    document.readingDirection = QString::fromLatin1(direction);
    EXPECT_EQ(comicBookCoverRenderDocument(document, {}, assets, bytes)->readingDirection,
              PrintCoverReadingDirection::leftToRight)
        << direction;
  }
}

TEST(CoverRenderDocument, PictureBooksAlwaysReadLeftToRight) {
  PictureBookDocument document;
  document.title = QStringLiteral("The Quiet Hill");
  document.trimWidthPt = 576;
  document.trimHeightPt = 576;
  document.printCoverJson = coverWithArtwork();
  // The cover also uses kOtherArt, but the caller supplies no record for it. It is left out of the
  // assets below and does not make the conversion fail.
  const auto rendered = pictureBookCoverRenderDocument(document, spreadsOf<PictureBookSpread>({2, 3}),
                                                       {asset(kFrontArt, QStringLiteral("Hill"))}, {});
  ASSERT_TRUE(rendered);
  EXPECT_EQ(rendered->readingDirection, PrintCoverReadingDirection::leftToRight);
  EXPECT_EQ(rendered->pageCount, 5);
  EXPECT_FALSE(rendered->creator);
  EXPECT_EQ(rendered->assets, (std::vector<PrintCoverAsset>{{kFrontArt, QStringLiteral("Hill"), std::nullopt}}));
}

TEST(CoverRenderDocument, GeometryFollowsTheCompositionsPaper) {
  CoverRenderDocument d;
  d.trimWidthPt = 432;
  d.trimHeightPt = 648;
  d.pageCount = 200;
  // With the default paper, 200 pages make 32.4288 pt, which is 0.162144 pt per page. The value is
  // a floating-point product, hence the tolerance.
  EXPECT_NEAR(d.geometry().spineWidthPt, 32.4288, 1e-9);
  EXPECT_EQ(d.surfaceWidthPt(CoverSurface::front), 432);
  EXPECT_EQ(d.surfaceWidthPt(CoverSurface::back), 432);
  EXPECT_NEAR(d.surfaceWidthPt(CoverSurface::spine), 32.4288, 1e-9);

  d.composition.paperPreset = PrintCoverPaperPreset::custom;
  d.composition.customCaliperPtPerPage = 0.25;
  d.composition.bleedPt = 0;
  // 200 pages x 0.25 pt = 50 pt of spine. With the bleed at 0 the full wrap is back + spine +
  // front = 432 + 50 + 432 = 914 pt.
  EXPECT_NEAR(d.geometry().spineWidthPt, 50, 1e-9);
  EXPECT_EQ(d.geometry().fullWidthPt, 914);

  d.pageCount = 0;
  EXPECT_EQ(d.surfaceWidthPt(CoverSurface::spine), 0);

  // The custom preset has no thickness to fall back on, so a missing caliper throws even though
  // the page count is 0 at this point.
  d.composition.customCaliperPtPerPage.reset();
  EXPECT_THROW(d.geometry(), ArgumentError);
  // The caliper is restored first so that the zero trim width is the sole cause of the next
  // failure.
  d.composition.customCaliperPtPerPage = 0.25;
  d.trimWidthPt = 0;
  EXPECT_THROW(d.surfaceWidthPt(CoverSurface::spine), ArgumentError);
  // Front and back widths are the trim width itself and skip the geometry's checks, so the same
  // invalid document gives 0 here while its spine throws.
  EXPECT_EQ(d.surfaceWidthPt(CoverSurface::front), 0);
}

TEST(CoverRenderDocument, CopiesReplaceOrClearFields) {
  CoverRenderDocument d;
  d.title = QStringLiteral("Salt Roads");
  d.creator = QStringLiteral("Tamsin Oyelaran");
  d.isbn = QStringLiteral("979-0-0000-0000-0");
  EXPECT_EQ(d.copyWith({}), d);
  // Clearing a field needs an explicit cleared value, because a field left out of the changes
  // keeps its old content, as the title does here.
  const CoverRenderDocument copy = d.copyWith({.creator = cleared<QString>(), .isbn = cleared<QString>(), .pageCount = 12});
  EXPECT_FALSE(copy.creator);
  EXPECT_FALSE(copy.isbn);
  EXPECT_EQ(copy.pageCount, 12);
  EXPECT_EQ(copy.title, "Salt Roads");
  EXPECT_EQ(d.copyWith({.isbn = std::optional(QStringLiteral("1"))}).isbn, "1");
}

}  // namespace
}  // namespace qv::test::cover_render_document_test
