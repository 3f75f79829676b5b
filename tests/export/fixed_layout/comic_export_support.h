/*
 * Builds comic export documents in memory and measures rendered pages for the tests. The builders
 * stack up: lettering and artworkElement start from exportElement, and sampleComic extends the
 * one-page emptyComic with assets, panels, elements and a second page. An element with a panel id
 * is placed in fractions of that panel, one without in fractions of the page. Callers get their
 * own copy to change, but the validator tests derive pixel positions, colours and words from these
 * values, so edits here have to be carried over. The font helpers depend on QV_SOURCE_DIR.
 */
#pragma once

// Fixed-layout books for the export tests, with invented names: export documents built piece by piece,
// a two-page sample with every element kind and a digital cover, pictures in several formats, and the
// lettering faces from assets/fonts.

#include "export/fixed_layout/comic_book_export_document.h"
#include "export/format/folder_font_loader.h"
#include "tests/export/prose_book_support.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <memory>

namespace qv::test {

// Read from the environment at each call. With QV_SOURCE_DIR unset the result is "/assets/fonts"
// at the root of the file system.
inline QString comicFontsFolder() { return qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts"); }

inline std::shared_ptr<FontBytesLoader> comicFontLoader() {
  return std::make_shared<FolderFontLoader>(comicFontsFolder());
}

// Wants all four faces, since the sample mixes regular, bold and italic lettering. It stops at the
// first file that is missing.
inline bool comicFontsInstalled() {
  for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
                           "LiberationSans-BoldItalic.ttf"}) {
    if (!QFile::exists(comicFontsFolder() + QLatin1Char('/') + QLatin1String(file))) return false;
  }
  return true;
}

// A picture filled with one colour, encoded in `format` ("PNG", "JPEG", "WEBP", "BMP").
inline QByteArray filledPicture(int width, int height, const char* format, QColor color = QColor(40, 110, 60)) {
  // A format without alpha, so the pictures are opaque and the PDF test can expect plain
  // three-component images.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // When Qt has no writer for `format`, nothing is written and the returned array is empty.
  image.save(&buffer, format);
  return bytes;
}

// The width and height are what the asset claims and are not compared with the bytes, so a test
// can state a large picture and carry a small one. Passing no bytes makes an asset that is listed
// without its data.
inline ComicBookExportAsset exportAsset(const QString& id, std::optional<QByteArray> bytes, int width = 1500,
                                        int height = 2300, std::optional<QString> alt = QStringLiteral("A harbour at dusk")) {
  return ComicBookExportAsset{id, width, height, std::move(alt), std::move(bytes)};
}

// One number serves as both the sort order and the reading order. The position and size are
// fractions of the page, and the other fields keep their defaults for the caller to change.
inline ComicBookExportPanel exportPanel(const QString& id, std::int64_t order, double x, double y, double w,
                                        double h) {
  ComicBookExportPanel panel;
  panel.id = id;
  panel.sortOrder = order;
  panel.readingOrder = order;
  panel.x = x, panel.y = y, panel.width = w, panel.height = h;
  return panel;
}

// As with exportPanel, `order` sets both orders. Leaving out the panel id places the element on
// the page itself.
inline ComicBookExportElement exportElement(const QString& id, ComicBookExportElementType type, std::int64_t order,
                                            double x, double y, double w, double h,
                                            std::optional<QString> panelId = std::nullopt) {
  ComicBookExportElement element;
  element.id = id;
  element.type = type;
  element.panelId = std::move(panelId);
  element.sortOrder = order;
  element.readingOrder = order;
  element.x = x, element.y = y, element.width = w, element.height = h;
  return element;
}

inline ComicBookExportElement lettering(const QString& id, ComicBookExportElementType type, std::int64_t order,
                                        const QString& text, double x, double y, double w, double h,
                                        std::optional<QString> panelId = std::nullopt) {
  ComicBookExportElement element = exportElement(id, type, order, x, y, w, h, std::move(panelId));
  element.text = text;
  return element;
}

// The crop is left at its default; sampleComic sets it afterwards for the lantern.
inline ComicBookExportElement artworkElement(const QString& id, std::int64_t order, const QString& assetId, double x,
                                             double y, double w, double h,
                                             std::optional<QString> panelId = std::nullopt) {
  ComicBookExportElement element = exportElement(id, ComicBookExportElementType::artwork, order, x, y, w, h,
                                                 std::move(panelId));
  element.assetId = assetId;
  return element;
}

// A document of one empty page, 477 x 738 points with 9 points of bleed and an 18-point safe margin.
inline ComicBookExportDocument emptyComic() {
  ComicBookExportDocument document;
  document.id = QStringLiteral("6d1f0c4e-8a55-4a57-9d0e-5b3f7d2a9c11");
  document.title = QStringLiteral("The Tidewater Lamps");
  document.language = QStringLiteral("en");
  document.creator = QStringLiteral("Ines Korrow");
  document.trimWidthPt = 477;
  document.trimHeightPt = 738;
  // Bleed lies outside the trim on each side, so the printed page is 477 + 2 * 9 = 495 points
  // wide.
  document.bleedPt = 9;
  document.safeMarginPt = 18;
  // Tests and sampleComic reach for pages.front(), so there has to be one page from the start.
  document.pages.push_back(ComicBookExportPage{QStringLiteral("page-one"), QStringLiteral("#FFF6E0"), {}, {}});
  return document;
}

// These ids tie elements and the cover to entries in the asset list, so both sides use the
// constants.
inline const QString kJpegArt = QStringLiteral("0b7e3a1c-2222-4f00-8c3b-000000000001");
inline const QString kPngArt = QStringLiteral("0b7e3a1c-2222-4f00-8c3b-000000000002");
inline const QString kCoverArt = QStringLiteral("0b7e3a1c-2222-4f00-8c3b-000000000003");

// Two pages holding every element kind and balloon shape, panels with and without clipping (one turned
// 10 degrees), a JPEG and a PNG artwork and a PNG digital cover with alt text.
inline ComicBookExportDocument sampleComic() {
  using T = ComicBookExportElementType;
  ComicBookExportDocument document = emptyComic();
  // The ampersand has to be escaped wherever this name goes into XML.
  document.publisher = QStringLiteral("Gull & Anchor Press");
  // The spaces at both ends make exporters deal with an untrimmed number. Its check digit holds: 9
  // + 3 * 7 + 8 + 2 = 40, a multiple of 10.
  document.isbn = QStringLiteral(" 9780000000002 ");
  document.coverAssetId = kCoverArt;
  // The encoded pictures are small to keep the tests quick, but have the proportions of the sizes
  // stated: 300 x 460 against 1500 x 2300, for example.
  document.assets = {exportAsset(kJpegArt, filledPicture(300, 460, "JPEG", QColor(30, 60, 150)), 1500, 2300),
                     exportAsset(kPngArt, filledPicture(200, 200, "PNG", QColor(200, 120, 20)), 2000, 2000,
                                 QStringLiteral("A lighthouse keeper's lantern")),
                     exportAsset(kCoverArt, filledPicture(120, 185, "PNG", QColor(90, 20, 80)), 1200, 1850,
                                 QStringLiteral("Two lamps over dark water"))};

  // A reference into the page list. Adding the second page may move the list's storage, so `first`
  // must not be used after that push_back.
  ComicBookExportPage& first = document.pages.front();
  ComicBookExportPanel wide = exportPanel(QStringLiteral("panel-wide"), 0, 0.06, 0.05, 0.88, 0.42);
  wide.cornerRadius = 12;
  wide.backgroundColor = QStringLiteral("#DDEEFF");
  // The centre lies at 0.2 + 0.3 = 0.5 across and 0.55 + 0.175 = 0.725 down. The clockwise-turn
  // check is worked out from this point.
  ComicBookExportPanel turned = exportPanel(QStringLiteral("panel-turned"), 1, 0.2, 0.55, 0.6, 0.35);
  turned.rotationDegrees = 10;
  turned.clipContent = false;
  // The page takes copies, so later changes to `wide` or `turned` would not reach it; below only
  // their ids are used.
  first.panels = {wide, turned};
  ComicBookExportElement speech =
      lettering(QStringLiteral("el-speech"), T::balloon, 1, QStringLiteral("Light the second lamp, Oren!"), 0.5, 0.08,
                0.42, 0.3, wide.id);
  speech.tailX = 0.3;
  ComicBookExportElement thought = lettering(QStringLiteral("el-thought"), T::balloon, 2,
                                             QStringLiteral("Will it hold?"), 0.1, 0.1, 0.45, 0.4, turned.id);
  thought.balloonShape = QStringLiteral("thought");
  thought.italic = true;
  // Placed on the page, in the gap between the panels: the wide one ends at 0.47, the caption runs
  // from 0.475 to 0.545, and the unturned box of the other starts at 0.55.
  ComicBookExportElement caption = lettering(QStringLiteral("el-caption"), T::caption, 3,
                                             QStringLiteral("Vell harbour."), 0.08, 0.475, 0.7, 0.07);
  caption.fontSize = 11;
  caption.alignment = QStringLiteral("left");
  caption.fill = QStringLiteral("#FFF2A8");
  ComicBookExportElement sfx =
      lettering(QStringLiteral("el-sfx"), T::soundEffect, 4, QStringLiteral("KRAA"), 0.6, 0.55, 0.3, 0.15, turned.id);
  sfx.fontSize = 30;
  sfx.bold = true;
  sfx.color = QStringLiteral("#FFCC00");
  sfx.outlineWidth = 2;
  first.elements = {artworkElement(QStringLiteral("el-art"), 0, kJpegArt, 0, 0, 1, 1, wide.id), speech, thought,
                    caption, sfx};

  ComicBookExportPage second{QStringLiteral("page-two"), QStringLiteral("#FFFFFF"), {}, {}};
  ComicBookExportElement art = artworkElement(QStringLiteral("el-lantern"), 0, kPngArt, 0.1, 0.1, 0.8, 0.45);
  // Keeps the middle half of the picture, from 0.25 to 0.75 of its width, at full height.
  art.cropX = 0.25, art.cropWidth = 0.5;
  ComicBookExportElement whisper = lettering(QStringLiteral("el-whisper"), T::balloon, 1,
                                             QStringLiteral("Quiet now."), 0.1, 0.58, 0.35, 0.14);
  whisper.balloonShape = QStringLiteral("whisper");
  ComicBookExportElement shout =
      lettering(QStringLiteral("el-shout"), T::balloon, 2, QStringLiteral("NOW!"), 0.55, 0.58, 0.35, 0.16);
  shout.balloonShape = QStringLiteral("shout");
  shout.bold = true;
  ComicBookExportElement text = lettering(QStringLiteral("el-text"), T::text, 3,
                                          QStringLiteral("End of the first\nnight."), 0.1, 0.8, 0.8, 0.12);
  text.fontSize = 12;
  // The lantern has to stay first, because epubVariants empties the asset id of this page's first
  // element.
  second.elements = {art, whisper, shout, text};
  document.pages.push_back(second);
  return document;
}

// The darkest grey in the square of `radius` pixels around a point.
inline int darkestAround(const QImage& image, int x, int y, int radius = 2) {
  // Starts at white, so a square wholly outside the image, or an empty image, gives 255. Tests
  // that expect a light spot therefore check the page's size first.
  int darkest = 255;
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      // Points beyond the edge are skipped, as pixel() is only valid inside the image. This lets
      // callers probe close to a border.
      if (image.rect().contains(x + dx, y + dy)) darkest = std::min(darkest, qGray(image.pixel(x + dx, y + dy)));
    }
  }
  return darkest;
}

}  // namespace qv::test
