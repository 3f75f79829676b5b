/*
 * Builds picture books in memory from the inside out: frame, placing and textBlock write the JSON
 * texts that an element stores, elements go into pages, and pages into spreads. Separately,
 * addAsset files illustrations and their bytes in the sources under the text of their id. An
 * element finds its picture through that same text, so a test links the two by using one number
 * for both.
 */
#pragma once

// Picture books for the export tests, with invented names: elements from their stored JSON texts,
// pages and spreads around them, and illustrations with their bytes.

#include "export/fixed_layout/picture_book_preflight.h"
#include "tests/export/fixed_layout/comic_export_support.h"

#include <QString>

namespace qv::test {

// The number is padded to twelve decimal digits in the last group, so 5 ends in 000000000005 and
// the same number gives the same id each time.
inline Uuid pictureId(int n) {
  return Uuid::parse(QStringLiteral("0b0b0000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Both JSON texts are stored as given, without being parsed, so a test can pass broken geometry.
inline PictureBookPageElement pictureElement(int id, const char* type, std::int64_t order, const QString& geometry,
                                             const QString& payload = QStringLiteral("{}")) {
  PictureBookPageElement e{};
  e.id = pictureId(id);
  e.type = QString::fromLatin1(type);
  e.sortOrder = order;
  e.geometryJson = geometry;
  e.payloadJson = payload;
  e.createdAt = Timestamp::fromMillis(1);
  return e;
}

// Seventeen significant digits let a double survive the trip through text unchanged, so tests can
// compare the values exactly.
inline QString frame(double x, double y, double w, double h, double rotation = 0) {
  return QStringLiteral(R"({"x":%1,"y":%2,"width":%3,"height":%4,"rotationDegrees":%5})")
      .arg(x, 0, 'g', 17)
      .arg(y, 0, 'g', 17)
      .arg(w, 0, 'g', 17)
      .arg(h, 0, 'g', 17)
      .arg(rotation, 0, 'g', 17);
}

// Without a crop the key is left out altogether; a given crop is inserted as raw JSON.
inline QString placing(const QString& assetId, const QString& crop = {}) {
  return crop.isEmpty() ? QStringLiteral(R"({"assetId":"%1"})").arg(assetId)
                        : QStringLiteral(R"({"assetId":"%1","crop":%2})").arg(assetId, crop);
}

inline PictureBookPage picturePage(int id, std::int64_t order, std::vector<PictureBookPageElement> elements,
                                   QString background = QStringLiteral("#FFFFFF")) {
  PictureBookPage p{};
  p.id = pictureId(id);
  p.sortOrder = order;
  p.backgroundColor = std::move(background);
  p.createdAt = Timestamp::fromMillis(1);
  p.elements = std::move(elements);
  return p;
}

inline PictureBookSpread pictureSpread(int id, std::int64_t order, std::vector<PictureBookPage> pages) {
  PictureBookSpread s{};
  s.id = pictureId(id);
  s.sortOrder = order;
  // The size has to be read before the pages are moved away below. Any count other than two gives
  // single, including none and three.
  s.layout = pages.size() == 2 ? QStringLiteral("facing") : QStringLiteral("single");
  s.createdAt = Timestamp::fromMillis(1);
  s.pages = std::move(pages);
  return s;
}

inline PictureBookDocument pictureDocument(double trimWidthPt = 576, double trimHeightPt = 576, double safeMarginPt = 36) {
  PictureBookDocument d{};
  d.id = pictureId(900);
  d.title = QStringLiteral("The Lantern Otter");
  d.creator = QStringLiteral("Mira Tallowby");
  d.trimWidthPt = trimWidthPt;
  d.trimHeightPt = trimHeightPt;
  d.safeMarginPt = safeMarginPt;
  d.createdAt = Timestamp::fromMillis(1);
  return d;
}

// The pixel size is only recorded here and not compared with any bytes. Pass std::nullopt for a
// picture without alternative text, since leaving the argument out supplies one.
inline IllustrationAsset pictureAsset(int id, const char* fileName, std::int64_t width, std::int64_t height,
                                      std::optional<QString> alt = QStringLiteral("An otter holding a lantern"),
                                      const char* mime = "image/png") {
  IllustrationAsset a{};
  a.id = pictureId(id);
  a.storagePath = QStringLiteral("https://art.example.test/") + QString::fromLatin1(fileName);
  a.originalFileName = QString::fromLatin1(fileName);
  a.mimeType = QString::fromLatin1(mime);
  a.pixelWidth = width;
  a.pixelHeight = height;
  a.altText = std::move(alt);
  a.createdAt = Timestamp::fromMillis(1);
  return a;
}

// A text payload whose "delta" holds the given Delta JSON as its stored text.
inline QString textBlock(const QString& delta, const QString& rest = {}) {
  QString quoted = delta;
  // Backslashes go first; otherwise those added before the quotes would be doubled too.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  // Both values are filled in by one call, so a percent marker inside the delta is not replaced.
  // The rest follows the closing quote directly and must bring its own leading comma.
  return QStringLiteral(R"({"delta":"%1"%2})").arg(quoted, rest);
}

// Adds the asset and, when given, its bytes to the sources.
inline void addAsset(PictureBookOutputSources& sources, const IllustrationAsset& asset,
                     std::optional<QByteArray> bytes) {
  const QString key = asset.id.toString();
  sources.assets.insert(key, asset);
  if (bytes) sources.assetBytes.insert(key, *bytes);
}

}  // namespace qv::test
