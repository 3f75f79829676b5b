// The fixed-layout e-book: its file set and order, the pictures it packages, the package, navigation,
// cover and page documents as written, and the self-contained preview page.

#include "export/fixed_layout/comic_book_epub_generator.h"

#include "export/fixed_layout/comic_book_preflight.h"
#include "platform/core/errors.h"
#include "tests/export/fixed_layout/comic_export_support.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

#include <QDateTime>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using G = ComicBookEpubGenerator;
using T = ComicBookExportElementType;

// Checks the fixed-layout e-book in two ways: finished archives are opened again and compared
// entry by entry, and the generator's static helpers are called directly on small documents. Tests
// going through packageOf supply stand-alone font bytes and this fixed modification time, so the
// output can be compared literally and no font files are needed. Tests that let generate finish
// need the real Liberation Sans files, because it takes a font loader. generate and previewHtml
// are also tested for throwing on blocking preflight findings. Each test alters its own copy of a
// support document, so the tests can run in any order.
const Timestamp kModified = Timestamp::parseIso(u"2026-11-02T08:15:30Z");

// The bytes are not real fonts, which works because package stores what it is handed without
// needing a readable face. The order matters: the file list expected further down has the fonts in
// this same sequence.
std::vector<ComicBookEpubFont> fakeFonts() {
  return {{QStringLiteral("LiberationSans-Regular.ttf"), QByteArrayLiteral("r")},
          {QStringLiteral("LiberationSans-Bold.ttf"), QByteArrayLiteral("b")},
          {QStringLiteral("LiberationSans-Italic.ttf"), QByteArrayLiteral("i")},
          {QStringLiteral("LiberationSans-BoldItalic.ttf"), QByteArrayLiteral("bi")}};
}

// Goes through package rather than generate, so there is no font loader and no task to await, and
// a test can inspect the result at once.
test::Package packageOf(const ComicBookExportDocument& document) {
  return test::openPackage(G::package(document, fakeFonts(), kModified));
}

// Reads a little-endian 16-bit value, the byte order ZIP uses. The quint8 cast must come first:
// char may be signed, and a byte such as 0xE2 would otherwise widen to a negative number and spoil
// the high bits. The caller must make sure that at + 1 lies inside the array.
quint16 le16(const QByteArray& bytes, int at) {
  return quint16(quint8(bytes[at])) | quint16(quint16(quint8(bytes[at + 1])) << 8);
}

// Builds the value from two 16-bit halves, low half first. The high half is widened to 32 bits
// before the shift, since shifting it as a 16-bit value promoted to int could run into the sign
// bit.
quint32 le32(const QByteArray& bytes, int at) { return quint32(le16(bytes, at)) | (quint32(le16(bytes, at + 2)) << 16); }

// Each entry's name and compression method, read from the archive's central directory.
std::vector<std::pair<QString, int>> entryMethods(const QByteArray& zip) {
  // The end-of-central-directory record sits at the tail of the archive, so the search runs
  // backwards. The explicit length of 4 keeps the signature independent of how a string literal
  // with control bytes would be measured.
  const int end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  std::vector<std::pair<QString, int>> out;
  if (end < 0) return out;
  // Offset 16 of that record holds the position of the first central directory header, and offset
  // 10, read below, the total number of entries.
  int at = int(le32(zip, end + 16));
  // Stops at the recorded count or at the first place without a central header signature. A
  // damaged directory therefore gives a shorter list, which the size assertion in the test then
  // catches.
  for (int n = le16(zip, end + 10); n > 0 && zip.mid(at, 4) == QByteArray("PK\x01\x02", 4); --n) {
    // In a central header the compression method is at offset 10, the name length at 28, and the
    // name itself begins after the 46 fixed bytes.
    const int nameLength = le16(zip, at + 28);
    out.emplace_back(QString::fromUtf8(zip.mid(at + 46, nameLength)), le16(zip, at + 10));
    // The extra field and the entry comment follow the name and vary in length, so both must be
    // added to land on the next header. Leaving one out would make the signature check end the
    // loop early.
    at += 46 + nameLength + le16(zip, at + 30) + le16(zip, at + 32);
  }
  return out;
}

// The fifteen entries are the mimetype, the container file, the stylesheet, three pictures, four
// fonts, the cover, two pages, the navigation and the package document.
TEST(ComicBookEpubGeneratorTest, DeflatesEveryEntryButTheMimetypePicturesToo) {
  const auto methods = entryMethods(G::package(test::sampleComic(), fakeFonts(), kModified));
  ASSERT_EQ(methods.size(), 15u);
  // ZIP method 0 means stored and 8 means deflated. The JPEG and PNG entries must show 8 too,
  // although their contents are already compressed.
  for (const auto& [name, method] : methods) {
    EXPECT_EQ(method, name == QStringLiteral("mimetype") ? 0 : 8) << name.toStdString();
  }
}

TEST(ComicBookEpubGeneratorTest, WritesTheFilesInOrderWithTheMimetypeFirstAndStored) {
  const QByteArray epub = G::package(test::sampleComic(), fakeFonts(), kModified);
  // The first local header: stored (method 0), no extra field, the name and then the bare media type.
  ASSERT_GT(epub.size(), 58);
  // EPUB readers identify the format from fixed positions at the start of the file. The local
  // header takes 30 bytes and the name 8, so the media type starts at 38 only if the extra field
  // is empty; its 20 characters end at 58, the size checked above.
  EXPECT_EQ(epub.left(4), QByteArray("PK\x03\x04", 4));
  EXPECT_EQ(le16(epub, 8), 0);
  EXPECT_EQ(le16(epub, 26), 8);
  EXPECT_EQ(le16(epub, 28), 0);
  EXPECT_EQ(epub.mid(30, 8), QByteArrayLiteral("mimetype"));
  EXPECT_EQ(epub.mid(38, 20), QByteArrayLiteral("application/epub+zip"));

  const test::Package package = test::openPackage(epub);
  // The order is part of the contract, not just the set of names: pictures come in asset order,
  // fonts in the order supplied, and the navigation and package documents follow the content they
  // refer to.
  const std::vector<QString> expected{
      QStringLiteral("mimetype"),
      QStringLiteral("META-INF/container.xml"),
      QStringLiteral("EPUB/styles/comic.css"),
      QStringLiteral("EPUB/images/0b7e3a1c-2222-4f00-8c3b-000000000001.jpg"),
      QStringLiteral("EPUB/images/0b7e3a1c-2222-4f00-8c3b-000000000002.png"),
      QStringLiteral("EPUB/images/0b7e3a1c-2222-4f00-8c3b-000000000003.png"),
      QStringLiteral("EPUB/fonts/LiberationSans-Regular.ttf"),
      QStringLiteral("EPUB/fonts/LiberationSans-Bold.ttf"),
      QStringLiteral("EPUB/fonts/LiberationSans-Italic.ttf"),
      QStringLiteral("EPUB/fonts/LiberationSans-BoldItalic.ttf"),
      QStringLiteral("EPUB/cover.xhtml"),
      QStringLiteral("EPUB/pages/page-0001.xhtml"),
      QStringLiteral("EPUB/pages/page-0002.xhtml"),
      QStringLiteral("EPUB/nav.xhtml"),
      QStringLiteral("EPUB/package.opf")};
  EXPECT_EQ(package.names, expected);
  EXPECT_EQ(package.text(QStringLiteral("META-INF/container.xml")),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                           "  <rootfiles>\n"
                           "    <rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\" />\n"
                           "  </rootfiles>\n"
                           "</container>\n"));
  // The JPEG goes in byte for byte.
  EXPECT_EQ(package.entries.at(expected[3]), *test::sampleComic().assets[0].bytes);
}

// The cover shows up in several places at once: a manifest item, a spine entry outside the linear
// reading order, the cover-image property on its picture, the landmarks in the navigation and a
// page of its own. Removing the cover asset id has to clear them together.
TEST(ComicBookEpubGeneratorTest, APackageWithACoverAndOneWithout) {
  const test::Package with = packageOf(test::sampleComic());
  const QString opf = with.text(QStringLiteral("EPUB/package.opf"));
  EXPECT_TRUE(opf.contains(QStringLiteral(
      "    <item id=\"cover-page\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\" properties=\"svg\" />\n")));
  EXPECT_TRUE(opf.contains(QStringLiteral("    <itemref idref=\"cover-page\" linear=\"no\" />\n    <itemref idref=\"page-0001\" />\n")));
  // The cover picture is the third asset, hence image-3. It is an ordinary manifest item that
  // gains the cover-image property, so the same file serves both the cover page and a reader's
  // library thumbnail.
  EXPECT_TRUE(opf.contains(QStringLiteral(
      "    <item id=\"image-3\" href=\"images/0b7e3a1c-2222-4f00-8c3b-000000000003.png\" media-type=\"image/png\" "
      "properties=\"cover-image\" />\n")));
  EXPECT_TRUE(with.text(QStringLiteral("EPUB/nav.xhtml")).contains(QStringLiteral("epub:type=\"landmarks\"")));
  // The trim size in points becomes the same number of CSS pixels, so 477 by 738 is repeated in
  // the viewport, the main element, the view box and the image. The cover lies one folder above
  // the pages, which is why its links have no leading "../".
  EXPECT_EQ(with.text(QStringLiteral("EPUB/cover.xhtml")),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"en\">\n"
                           "<head>\n  <meta charset=\"UTF-8\" />\n"
                           "  <meta name=\"viewport\" content=\"width=477,height=738\" />\n"
                           "  <title>The Tidewater Lamps — Cover</title>\n"
                           "  <link rel=\"stylesheet\" type=\"text/css\" href=\"styles/comic.css\" />\n</head>\n<body>\n"
                           "  <main class=\"comic-page cover-page\" aria-label=\"Two lamps over dark water\" style=\"width:477px;height:738px\">\n"
                           "    <svg class=\"page-viewport\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 477 738\" role=\"img\" aria-label=\"Two lamps over dark water\">\n"
                           "      <title>Two lamps over dark water</title>\n"
                           "      <image href=\"images/0b7e3a1c-2222-4f00-8c3b-000000000003.png\" x=\"0\" y=\"0\" width=\"477\" height=\"738\" preserveAspectRatio=\"xMidYMid slice\" />\n"
                           "    </svg>\n  </main>\n</body>\n</html>\n"));

  ComicBookExportDocument plain = test::sampleComic();
  plain.coverAssetId.reset();
  const test::Package without = packageOf(plain);
  EXPECT_FALSE(without.has(QStringLiteral("EPUB/cover.xhtml")));
  const QString plainOpf = without.text(QStringLiteral("EPUB/package.opf"));
  // A search for the bare word catches the manifest item, the spine entry and the cover-image
  // property in one check, so nothing may mention a cover in this package.
  EXPECT_FALSE(plainOpf.contains(QStringLiteral("cover")));
  // With no landmarks block, the table of contents is the last nav element, and the empty line
  // before the closing body tag is where that block would have stood.
  EXPECT_TRUE(without.text(QStringLiteral("EPUB/nav.xhtml")).endsWith(QStringLiteral("  </nav>\n\n</body>\n</html>\n")));
}

// The type is taken from the picture's bytes, and an asset that cannot be used is left out without
// an error. Numbers follow the position in the input, so skipped assets leave gaps: the fourth and
// fifth vanish and "web", the sixth, still becomes image-6.
TEST(ComicBookEpubGeneratorTest, PreparesPicturesByTheirContent) {
  // The first and last assets share an id, the first two ids reduce to the same file stem, "!!!"
  // has no character fit for a file name, and "broken" starts like a GIF without being one.
  const std::vector<ComicBookExportAsset> assets{
      test::exportAsset(QStringLiteral("Hero Art"), test::filledPicture(4, 4, "PNG")),
      test::exportAsset(QStringLiteral("hero-art"), test::filledPicture(4, 4, "PNG")),
      test::exportAsset(QStringLiteral("!!!"), test::filledPicture(4, 4, "JPEG")),
      test::exportAsset(QStringLiteral("missing"), std::nullopt),
      test::exportAsset(QStringLiteral("broken"), QByteArrayLiteral("GIF8 nothing")),
      test::exportAsset(QStringLiteral("web"), test::filledPicture(4, 4, "WEBP")),
      test::exportAsset(QStringLiteral("Hero Art"), test::filledPicture(4, 4, "JPEG"))};
  const ComicBookEpubAssets prepared = G::_prepareAssets(assets);
  std::vector<std::tuple<QString, QString, QString, QString>> seen;
  for (const auto& [id, image] : prepared.entries()) seen.emplace_back(id, image.id, image.fileName, image.mediaType);
  // The repeated "Hero Art" keeps the first place in the order but takes the number, name and type
  // of the last asset with that id. The WebP picture is converted and packaged as PNG.
  const std::vector<std::tuple<QString, QString, QString, QString>> expected{
      {QStringLiteral("Hero Art"), QStringLiteral("image-7"), QStringLiteral("hero-art.jpg"), QStringLiteral("image/jpeg")},
      {QStringLiteral("hero-art"), QStringLiteral("image-2"), QStringLiteral("hero-art-2.png"), QStringLiteral("image/png")},
      {QStringLiteral("!!!"), QStringLiteral("image-3"), QStringLiteral("asset-3.jpg"), QStringLiteral("image/jpeg")},
      {QStringLiteral("web"), QStringLiteral("image-6"), QStringLiteral("web.png"), QStringLiteral("image/png")}};
  EXPECT_EQ(seen, expected);
  // Decoding with the format fixed to PNG proves that the bytes were converted, and not just the
  // extension and media type changed.
  EXPECT_EQ(QImage::fromData(prepared.find(QStringLiteral("web"))->bytes, "PNG").size(), QSize(4, 4));
}

TEST(ComicBookEpubGeneratorTest, WritesTheMetadataOfThePackage) {
  ComicBookExportDocument document = test::sampleComic();
  document.title = QStringLiteral("Gulls & <Ghosts>");
  // 23:30 in Tokyo is 14:30 UTC on the same day, so the written date is 2024-03-07 under either
  // clock. The time of day is dropped.
  document.publicationDate = Timestamp::fromDateTime(
      QDateTime(QDate(2024, 3, 7), QTime(23, 30), QTimeZone(QByteArrayLiteral("Asia/Tokyo"))));
  document.readingDirection = QStringLiteral("rightToLeft");
  const test::Package package = packageOf(document);
  const QString opf = package.text(QStringLiteral("EPUB/package.opf"));
  EXPECT_TRUE(opf.contains(QStringLiteral("    <dc:identifier id=\"book-id\">urn:isbn:9780000000002</dc:identifier>\n"
                                          "    <dc:title>Gulls &amp; &lt;Ghosts&gt;</dc:title>\n"
                                          "    <dc:language>en</dc:language>\n"
                                          "    <dc:creator>Ines Korrow</dc:creator>\n"
                                          "    <dc:publisher>Gull &amp; Anchor Press</dc:publisher>\n"
                                          "    <dc:date>2024-03-07</dc:date>\n"
                                          "    <meta property=\"dcterms:modified\">2026-11-02T08:15:30Z</meta>\n")))
      << opf.toStdString();
  EXPECT_TRUE(opf.contains(QStringLiteral("<meta property=\"schema:accessibilitySummary\">Fixed-layout comic with ordered "
                                          "text and alternative text for meaningful artwork.</meta>")));
  EXPECT_TRUE(opf.contains(QStringLiteral("  <spine page-progression-direction=\"rtl\">\n")));
  // The title goes into the cover, the pages and the navigation alike, so an unescaped "&" or "<"
  // would make any of these XHTML files malformed.
  for (const auto& [name, bytes] : package.entries) {
    if (name.endsWith(QStringLiteral(".xhtml"))) {
      EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("Gulls &amp; &lt;Ghosts&gt;"))) << name.toStdString();
    }
  }

  // Continues with the same document, so the title and date stay as set above. Text made only of
  // spaces counts as absent: the identifier falls back to a plain id without the "urn:isbn:"
  // prefix, and the creator element is left out altogether instead of being written empty.
  document.isbn = QStringLiteral("   ");
  document.creator = QStringLiteral("  ");
  document.readingDirection = QStringLiteral("leftToRight");
  document.accessibilitySummary = QStringLiteral("Pictures & words.");
  const QString second = packageOf(document).text(QStringLiteral("EPUB/package.opf"));
  EXPECT_TRUE(second.contains(QStringLiteral("<dc:identifier id=\"book-id\">6d1f0c4e-8a55-4a57-9d0e-5b3f7d2a9c11</dc:identifier>")));
  EXPECT_FALSE(second.contains(QStringLiteral("dc:creator")));
  // Left to right is expressed by leaving the progression attribute off the spine.
  EXPECT_TRUE(second.contains(QStringLiteral("  <spine>\n")));
  EXPECT_TRUE(second.contains(QStringLiteral(">Pictures &amp; words.</meta>")));
}

// An accessibility claim must be true of the whole book, so one shown picture without a
// description withdraws it. The machine-readable feature and the default summary sentence have to
// change together.
TEST(ComicBookEpubGeneratorTest, ClaimsAlternativeTextOnlyWhenEveryShownPictureHasIt) {
  const auto withoutAlt = [](std::optional<QString> alt, bool withBytes) {
    ComicBookExportDocument document = test::sampleComic();
    for (ComicBookExportAsset& asset : document.assets) {
      if (asset.id != test::kPngArt) continue;
      asset.altText = alt;
      // Without its bytes the picture cannot be packaged or shown, so its missing description no
      // longer counts against the claim. That is the last case in the table.
      if (!withBytes) asset.bytes.reset();
    }
    return document;
  };
  const struct {
    const char* name;
    ComicBookExportDocument document;
    bool claimed;
  } cases[] = {
      {"every picture described", test::sampleComic(), true},
      {"a shown picture without alt text", withoutAlt(std::nullopt, true), false},
      {"a shown picture with blank alt text", withoutAlt(QStringLiteral("  "), true), false},
      {"an undescribed picture that is not shown", withoutAlt(std::nullopt, false), true},
  };
  const QString claim = QStringLiteral("<meta property=\"schema:accessibilityFeature\">alternativeText</meta>");
  for (const auto& c : cases) {
    const QString opf = packageOf(c.document).text(QStringLiteral("EPUB/package.opf"));
    EXPECT_EQ(opf.contains(claim), c.claimed) << c.name;
    EXPECT_TRUE(opf.contains(c.claimed ? QStringLiteral(">Fixed-layout comic with ordered text and alternative text for "
                                                        "meaningful artwork.</meta>")
                                       : QStringLiteral(">Fixed-layout comic with ordered text.</meta>")))
        << c.name;
  }
}

TEST(ComicBookEpubGeneratorTest, NamesTwelvePagesWithFourDigits) {
  ComicBookExportDocument document = test::emptyComic();
  document.trimWidthPt = 476.5;
  // Eleven copies join the first page to make twelve. The argument refers to an element of the
  // vector being grown, which push_back must handle even when it reallocates.
  for (int i = 1; i < 12; ++i) document.pages.push_back(document.pages.front());
  const test::Package package = packageOf(document);
  EXPECT_TRUE(package.has(QStringLiteral("EPUB/pages/page-0012.xhtml")));
  // File names are padded to four digits so that they sort in page order, while the label a reader
  // sees is the plain number. The fractional width set above must also reach the viewport
  // unrounded.
  EXPECT_TRUE(package.text(QStringLiteral("EPUB/nav.xhtml"))
                  .contains(QStringLiteral("      <li><a href=\"pages/page-0012.xhtml\">Page 12</a></li>\n")));
  EXPECT_TRUE(package.text(QStringLiteral("EPUB/pages/page-0012.xhtml"))
                  .contains(QStringLiteral("content=\"width=476.5,height=738\"")));
}

TEST(ComicBookEpubGeneratorTest, TextHelpers) {
  // Numbers are rounded to three decimals and lose trailing zeros, so 12.3456 gives 12.346 and 2.1
  // stays 2.1. A tiny negative value must come out as "0" and not "-0".
  const std::vector<std::pair<double, const char*>> numbers{{477, "477"},    {0.5, "0.5"}, {12.3456, "12.346"},
                                                            {0.0004, "0"},   {-0.0004, "0"}, {-3, "-3"},
                                                            {476.5, "476.5"}, {2.1, "2.1"}};
  for (const auto& [value, text] : numbers) EXPECT_EQ(G::_number(value), QString::fromUtf8(text)) << value;
  // A colour passes unchanged, letter case included, when it is "#" with six or eight hexadecimal
  // digits. Names, the three-digit form and seven digits turn into black, which also keeps stray
  // text out of the style attributes.
  const std::vector<std::pair<const char*, const char*>> colors{
      {"#a1B2c3", "#a1B2c3"}, {"#11223344", "#11223344"}, {"red", "#000000"}, {"#FFF", "#000000"}, {"#1122334", "#000000"}};
  for (const auto& [in, out] : colors) EXPECT_EQ(G::_cssColor(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
  // U+0001 is not allowed in XML 1.0, even as a character reference, so it is dropped instead of
  // escaped. The hex escape in the literal ends before "g" because that is not a hexadecimal
  // digit.
  EXPECT_EQ(G::_xml(QStringLiteral("a&b<c>d\"e'f\x01g")), QStringLiteral("a&amp;b&lt;c&gt;d&quot;e&apos;fg"));
  // Letters are lowered, each run of other characters becomes one hyphen, and hyphens at the ends
  // are removed. An underscore survives, and the second argument is used when nothing is left.
  EXPECT_EQ(G::_safeId(QStringLiteral("  Hero  Art!! 2 "), QStringLiteral("x")), QStringLiteral("hero-art-2"));
  EXPECT_EQ(G::_safeId(QStringLiteral("--_a_--"), QStringLiteral("x")), QStringLiteral("_a_"));
  EXPECT_EQ(G::_safeId(QStringLiteral("?!"), QStringLiteral("fallback")), QStringLiteral("fallback"));
  EXPECT_EQ(G::_attribute(QStringLiteral("")), QStringLiteral("item"));
  EXPECT_EQ(G::_date(Timestamp::parseIso(u"0987-01-05T10:00:00Z")), QStringLiteral("0987-01-05"));
}

// A page with one balloon inside a panel and one loose text, giving the markup test both kinds of
// owner. The balloon's frame is relative to its panel and the text's to the page, and the
// upper-case ids and the "&" exercise id cleaning and escaping.
ComicBookExportDocument markupDocument() {
  ComicBookExportDocument document = test::emptyComic();
  document.title = QStringLiteral("Tide & Time");
  ComicBookExportPanel panel = test::exportPanel(QStringLiteral("P1"), 0, 0.1, 0.1, 0.5, 0.5);
  ComicBookExportElement balloon = test::lettering(QStringLiteral("B1"), T::balloon, 1, QStringLiteral("Hi & 'bye'"),
                                                   0.1, 0.2, 0.5, 0.25, panel.id);
  ComicBookExportElement text = test::lettering(QStringLiteral("T1"), T::text, 0, QStringLiteral("The end"), 0, 0.9,
                                                1, 0.1);
  text.readingOrder = 1;
  balloon.readingOrder = 0;
  document.pages.front().panels = {panel};
  document.pages.front().elements = {balloon, text};
  return document;
}

TEST(ComicBookEpubGeneratorTest, WritesAPageAsItsVisualAndItsReadingLayer) {
  const ComicBookExportDocument document = markupDocument();
  // The page index counts from zero, so 0 is labelled "Page 1". The empty picture set is enough
  // because the page has no artwork.
  const QString page = G::_pageXhtml(document, document.pages.front(), 0, {});
  // Fractions are resolved against the owner. The panel's left edge is 0.1 x 477 = 47.7px and its
  // width 0.5 x 477 = 238.5px; the balloon inside starts at 0.1 x 238.5 = 23.85px. The visual
  // layer is hidden from assistive technology, which gets the semantic section instead. There the
  // loose text comes before the panel, although its reading order is 1 and the balloon's is 0.
  const QString expected = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"en\">\n"
      "<head>\n  <meta charset=\"UTF-8\" />\n"
      "  <meta name=\"viewport\" content=\"width=477,height=738\" />\n"
      "  <title>Tide &amp; Time — Page 1</title>\n"
      "  <link rel=\"stylesheet\" type=\"text/css\" href=\"../styles/comic.css\" />\n</head>\n<body>\n"
      "  <main class=\"comic-page\" aria-label=\"Page 1\" style=\"width:477px;height:738px;background:#FFF6E0\">\n"
      "    <div class=\"page-visual\" aria-hidden=\"true\">\n"
      "      <svg class=\"page-viewport\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 477 738\"></svg>\n"
      "      <div class=\"comic-panel\" id=\"panel-p1\" data-gutter=\"8\" style=\"position:absolute;left:47.7px;"
      "top:73.8px;width:238.5px;height:369px;box-sizing:border-box;overflow:hidden;border:2px solid #000000;"
      "border-radius:0px\">\n"
      "      <div class=\"comic-element balloon-frame\" id=\"element-b1\" style=\"position:absolute;left:23.85px;"
      "top:73.8px;width:119.25px;height:92.25px;box-sizing:border-box\">\n"
      "        <svg class=\"balloon-shape speech\" data-tail=\"0.5 1\" xmlns=\"http://www.w3.org/2000/svg\" "
      "viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\">\n"
      "          <ellipse cx=\"50\" cy=\"43\" rx=\"46\" ry=\"38\" fill=\"#FFFFFF\" stroke=\"#000000\" "
      "stroke-width=\"1.5\" /><path d=\"M 45 78 L 50.0 100.0 L 62 76\" fill=\"#FFFFFF\" stroke=\"#000000\" "
      "stroke-width=\"1.5\" />\n"
      "        </svg>\n"
      "        <div class=\"lettering balloon-text\" style=\"font-size:18px;font-weight:400;font-style:normal;"
      "text-align:center;color:#000000\">Hi &amp; &apos;bye&apos;</div>\n"
      "      </div>\n"
      "      </div>\n"
      "      <div class=\"comic-element\" id=\"element-t1\" style=\"position:absolute;left:0px;top:664.2px;"
      "width:477px;height:73.8px;box-sizing:border-box\">\n"
      "        <div class=\"lettering page-text\" style=\"font-size:18px;font-weight:400;font-style:normal;"
      "text-align:center;color:#000000\">The end</div>\n"
      "      </div>\n"
      "    </div>\n"
      "    <section class=\"semantic-page\" aria-label=\"Page 1\">\n"
      "        <p class=\"page-text\" data-element-id=\"t1\">The end</p>\n"
      "      <section class=\"semantic-panel\" aria-label=\"Panel 1\">\n"
      "        <p class=\"balloon-text\" data-element-id=\"b1\">Hi &amp; &apos;bye&apos;</p>\n"
      "      </section>\n"
      "    </section>\n"
      "  </main>\n</body>\n</html>\n");
  EXPECT_EQ(page, expected);
}

// Sort order decides what is painted over what, and reading order decides the semantic sequence.
// The two disagree here on purpose: "first" is painted before "second" but read after it.
TEST(ComicBookEpubGeneratorTest, PaintsBySortOrderAndReadsByReadingOrder) {
  ComicBookExportDocument document = test::emptyComic();
  ComicBookExportPanel second = test::exportPanel(QStringLiteral("second"), 2, 0.5, 0, 0.5, 0.5);
  second.readingOrder = 0;
  ComicBookExportPanel first = test::exportPanel(QStringLiteral("first"), 1, 0, 0, 0.5, 0.5);
  first.readingOrder = 2;
  ComicBookExportPanel silent = test::exportPanel(QStringLiteral("silent"), 3, 0, 0.5, 0.5, 0.5);
  silent.readingOrder = 1;
  document.pages.front().panels = {second, first, silent};
  document.pages.front().elements = {
      test::lettering(QStringLiteral("in-second"), T::caption, 0, QStringLiteral("Second says"), 0, 0, 1, 1, second.id),
      test::lettering(QStringLiteral("in-first"), T::caption, 1, QStringLiteral("First says"), 0, 0, 1, 1, first.id),
      test::lettering(QStringLiteral("hush"), T::caption, 2, QStringLiteral("  "), 0, 0, 1, 1, silent.id)};
  const QString page = G::_pageXhtml(document, document.pages.front(), 0, {});
  EXPECT_LT(page.indexOf(QStringLiteral("id=\"panel-first\"")), page.indexOf(QStringLiteral("id=\"panel-second\"")));
  // Searching from the start of the reading layer keeps matches in the visual layer, which holds
  // the same lettering, out of the comparison.
  const qsizetype reading = page.indexOf(QStringLiteral("semantic-page"));
  // Panels are numbered by their place in the reading order: "second" is 1, "silent" 2 and "first"
  // 3. The silent panel has nothing but blank text and gets no section, yet its number is not
  // handed to the next panel.
  EXPECT_LT(page.indexOf(QStringLiteral("aria-label=\"Panel 1\">\n        <p class=\"caption-text\" data-element-id=\"in-second\""), reading),
            page.indexOf(QStringLiteral("aria-label=\"Panel 3\">\n        <p class=\"caption-text\" data-element-id=\"in-first\""), reading));
  EXPECT_FALSE(page.contains(QStringLiteral("Panel 2")));
}

TEST(ComicBookEpubGeneratorTest, DrawsEachBalloonShapeSoundEffectAndCrop) {
  struct Case {
    const char* shape;
    const char* expected;
  };
  // The tail at 0.25 and 1.5 is scaled to the 100 by 100 view box, giving 25.0 and 150.0; it may
  // point outside the box and is not clamped. "cloud" is drawn with the speech shape, a thought
  // balloon marks its tail with circles, and a whisper has a dashed outline.
  const Case cases[] = {
      {"cloud", "<svg class=\"balloon-shape speech\" data-tail=\"0.25 1.5\""},
      {"thought", "<circle cx=\"25.0\" cy=\"150.0\" r=\"4\" fill=\"#FFFFFF\""},
      {"whisper", "<path d=\"M 45 80 L 25.0 150.0 L 62 78\" fill=\"#FFFFFF\" stroke=\"#000000\" stroke-width=\"1.5\" "
                  "stroke-dasharray=\"5 4\" />"},
      {"shout", "<polygon points=\"4,45 16,34"},
  };
  for (const Case& c : cases) {
    ComicBookExportDocument document = test::emptyComic();
    ComicBookExportElement balloon = test::lettering(QStringLiteral("b"), T::balloon, 0, QStringLiteral("Ho"), 0, 0, 1, 1);
    balloon.balloonShape = QString::fromUtf8(c.shape);
    balloon.tailX = 0.25;
    balloon.tailY = 1.5;
    document.pages.front().elements = {balloon};
    const QString page = G::_pageXhtml(document, document.pages.front(), 0, {});
    EXPECT_TRUE(page.contains(QString::fromUtf8(c.expected))) << c.shape;
    // Wrapping the name in a QByteArray compares the characters; two char pointers would compare
    // addresses. A shout is one polygon and has no separate tail path.
    if (QByteArray(c.shape) == "shout") {
      EXPECT_FALSE(page.contains(QStringLiteral("<path"))) << c.shape;
    }
  }

  ComicBookExportDocument document = test::emptyComic();
  ComicBookExportElement sfx = test::lettering(QStringLiteral("s"), T::soundEffect, 0, QStringLiteral("Zap"), 0, 0, 1, 1);
  // The outline is made of eight text shadows, one for each side and corner, offset by the outline
  // width of 2. "middle" is not an accepted alignment and falls back to centre.
  sfx.outlineWidth = 2;
  sfx.alignment = QStringLiteral("middle");
  ComicBookExportElement art = test::artworkElement(QStringLiteral("a"), 1, QStringLiteral("art"), 0, 0, 0.5, 0.5);
  // The recorded size of 1000 by 2000 sets the crop, not the 4 by 4 of the actual picture. The
  // crop is 1000 wide and 0.5 x 2000 = 1000 high. Starting at 995 and 1600 it would overrun the
  // picture, so the origin moves back to 0 and 1000. The data-crop attribute keeps the values as
  // stored.
  art.cropX = 0.995;
  art.cropY = 0.8;
  art.cropHeight = 0.5;
  art.rotationDegrees = -12.5;
  // Refers to an asset that does not exist. Such an element must vanish from both layers, leaving
  // neither an empty frame nor an entry in the reading text.
  ComicBookExportElement lost = test::artworkElement(QStringLiteral("lost"), 2, QStringLiteral("gone"), 0, 0, 1, 1);
  document.pages.front().elements = {sfx, art, lost};
  document.assets = {test::exportAsset(QStringLiteral("art"), test::filledPicture(4, 4, "PNG"), 1000, 2000)};
  const QString page = G::_pageXhtml(document, document.pages.front(), 0, G::_prepareAssets(document.assets));
  EXPECT_TRUE(page.contains(QStringLiteral(
      "text-align:center;color:#000000;text-shadow:-2px 0 #000000,2px 0 #000000,0 -2px #000000,0 2px #000000,"
      "-2px -2px #000000,2px -2px #000000,-2px 2px #000000,2px 2px #000000\">Zap</div>")));
  EXPECT_TRUE(page.contains(QStringLiteral(
      "data-crop=\"0.995 0.8 1 0.5\" style=\"position:absolute;left:0px;top:0px;width:238.5px;height:369px;"
      "box-sizing:border-box;transform:rotate(-12.5deg);overflow:hidden\">\n"
      "        <svg class=\"artwork-crop\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 1000 1000 1000\" "
      "preserveAspectRatio=\"xMidYMid slice\">\n"
      "          <image href=\"../images/art.png\" x=\"0\" y=\"0\" width=\"1000\" height=\"2000\" />\n")))
      << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"art-description\" data-element-id=\"a\">A harbour at dusk</p>")));
  EXPECT_FALSE(page.contains(QStringLiteral("element-lost")));
  EXPECT_FALSE(page.contains(QStringLiteral("data-element-id=\"lost\"")));
}

// The font rules are a pure prefix: the sheet with fonts ends with exactly the sheet without them.
// The preview depends on this, since it has no font files to point to.
TEST(ComicBookEpubGeneratorTest, TheStylesheetWithAndWithoutFonts) {
  const QString withFonts = G::_stylesheet(true);
  EXPECT_TRUE(withFonts.startsWith(QStringLiteral("@font-face {\n  font-family: \"Quorvanta Comic\";\n"
                                                  "  src: url(\"../fonts/LiberationSans-Regular.ttf\");\n"
                                                  "  font-weight: 400;\n  font-style: normal;\n}\n")));
  EXPECT_EQ(withFonts.count(QStringLiteral("@font-face")), 4);
  const QString plain = G::_stylesheet(false);
  EXPECT_TRUE(plain.startsWith(QStringLiteral("html, body {\n  margin: 0;\n")));
  EXPECT_TRUE(withFonts.endsWith(plain));
  EXPECT_TRUE(plain.endsWith(QStringLiteral("  border: 0;\n}\n")));
}

TEST(ComicBookEpubGeneratorTest, ThePreviewInlinesThePicturesOfEveryPage) {
  ComicBookExportDocument document = test::sampleComic();
  // The two copies make pages 2, 3 and 4 show the same lantern picture, so its data must appear
  // three times. Pictures are inlined at each use and not shared between pages.
  document.pages.push_back(document.pages[1]);
  document.pages.push_back(document.pages[1]);
  document.readingDirection = QStringLiteral("rightToLeft");
  const QString html = G::previewHtml(document);
  // The pictures are prepared a second time to obtain the bytes the preview should carry, so the
  // comparison covers the prepared form and not the stored asset.
  const ComicBookEpubAssets images = G::_prepareAssets(document.assets);
  const QString lantern = QString::fromLatin1(images.find(test::kPngArt)->bytes.toBase64());
  EXPECT_EQ(html.count(QStringLiteral("data:image/png;base64,") + lantern), 3);
  // A relative picture path would break the page once it is opened outside the package. The font
  // rules are absent for the same reason, as checked further down.
  EXPECT_FALSE(html.contains(QStringLiteral("../images/")));
  EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\" dir=\"rtl\">\n")));
  EXPECT_TRUE(html.contains(QStringLiteral(
      "<nav class=\"preview-navigation\" aria-label=\"Page navigation\"><a href=\"#preview-cover\" aria-label=\"Show "
      "digital cover\">Cover</a><a href=\"#preview-page-1\" aria-label=\"Show page 1\">1</a>")));
  EXPECT_TRUE(html.contains(QStringLiteral(
      "<section class=\"preview-frame\" aria-label=\"Page 2\"><main id=\"preview-page-2\" class=\"comic-page\" "
      "aria-label=\"Page 2\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("  <main id=\"preview-cover\" class=\"comic-page cover-page\"")));
  EXPECT_TRUE(html.contains(QStringLiteral(".preview-frame .comic-page { flex: none; box-shadow: 0 10px 40px #000; }\n")));
  EXPECT_FALSE(html.contains(QStringLiteral("@font-face")));
  EXPECT_TRUE(html.endsWith(QStringLiteral("</section>\n\n</body>\n</html>\n")));

  document.coverAssetId.reset();
  document.pages = {document.pages[1]};
  document.pages.front().elements.erase(document.pages.front().elements.begin());  // the only artwork
  // Moves the remaining reading orders down by one to make up for the erased element, because
  // previewHtml runs the preflight and throws when it finds something blocking.
  for (auto& element : document.pages.front().elements) --element.readingOrder;
  const QString plain = G::previewHtml(document);
  EXPECT_TRUE(plain.contains(QStringLiteral("aria-label=\"Page navigation\"><a href=\"#preview-page-1\"")));
  EXPECT_FALSE(plain.contains(QStringLiteral("data:image")));
}

TEST(ComicBookEpubGeneratorTest, RefusesADocumentWithBlockingFindings) {
  ComicBookExportDocument document = test::sampleComic();
  // A blank title is enough to block both the preview and the export.
  document.title = QStringLiteral(" ");
  try {
    G::previewHtml(document);
    // FAIL records the failure and returns from the test without throwing, so the handler below
    // cannot mistake it for the expected error. An exception of another type would leave the test
    // body and be reported as a failure.
    FAIL() << "the preview was made";
  } catch (const Error& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Comic EPUB preview has blocking preflight issues."));
  }
  try {
    // The export is a task, so its error surfaces while it is awaited. Its message differs from
    // the preview's, which lets a caller tell which operation was refused.
    qvtest::await(G::generate(document, test::comicFontLoader(), kModified), std::chrono::seconds(60));
    FAIL() << "the EPUB was written";
  } catch (const Error& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Comic EPUB export has blocking preflight issues."));
  }
}

TEST(ComicBookEpubGeneratorTest, AnArtPlaceholderLeavesNoPictureButItsPanelAndLetteringStay) {
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  ComicBookExportDocument document = test::emptyComic();
  ComicBookExportPanel frame = test::exportPanel(QStringLiteral("panel-1"), 0, 0.1, 0.1, 0.8, 0.5);
  // The artwork names no asset. generate throws on blocking findings, so getting an archive back
  // shows that an unfilled picture does not block the export.
  ComicBookExportElement art = test::artworkElement(QStringLiteral("art-1"), 0, QString(), 0, 0, 1, 1, frame.id);
  ComicBookExportElement caption = test::lettering(QStringLiteral("caption-1"), T::caption, 1,
                                                   QStringLiteral("Dawn on the quay."), 0.05, 0.8, 0.9, 0.15, frame.id);
  document.pages.front().panels = {frame};
  document.pages.front().elements = {art, caption};
  const QByteArray epub = qvtest::await(G::generate(document, test::comicFontLoader(), kModified), std::chrono::seconds(60));
  const test::Package package = test::openPackage(epub);
  const QString page = QString::fromUtf8(package.entries.at(QStringLiteral("EPUB/pages/page-0001.xhtml")));
  // The prefix is put before the cleaned id, so a panel whose own id is "panel-1" ends up as
  // "panel-panel-1".
  EXPECT_TRUE(page.contains(QStringLiteral("id=\"panel-panel-1\""))) << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral(">Dawn on the quay.</div>"))) << page.toStdString();
  EXPECT_FALSE(page.contains(QStringLiteral("element-art-1"))) << page.toStdString();
  EXPECT_FALSE(page.contains(QStringLiteral("<image"))) << page.toStdString();
  const QString opf = QString::fromUtf8(package.entries.at(QStringLiteral("EPUB/package.opf")));
  // The manifest must not list a picture either, since an item without a matching file would make
  // the package invalid.
  EXPECT_FALSE(opf.contains(QStringLiteral("images/"))) << "no picture is packaged";
}

TEST(ComicBookEpubGeneratorTest, GeneratesWithTheLetteringFaces) {
  QV_REQUIRE_INSTALLED(test::comicFontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  const QByteArray epub = qvtest::await(G::generate(test::sampleComic(), test::comicFontLoader(), kModified), std::chrono::seconds(60));
  const test::Package package = test::openPackage(epub);
  // Reads the installed file separately from the loader, so the test shows that the face reaches
  // the archive unchanged instead of comparing the loader with itself.
  QFile regular(test::comicFontsFolder() + QStringLiteral("/LiberationSans-Regular.ttf"));
  ASSERT_TRUE(regular.open(QIODevice::ReadOnly));
  EXPECT_EQ(package.entries.at(QStringLiteral("EPUB/fonts/LiberationSans-Regular.ttf")), regular.readAll());
}

}  // namespace
}  // namespace qv
