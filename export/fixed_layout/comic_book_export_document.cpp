/*
 * Turns the stored records of a comic book into the plain export model and answers a few questions
 * about that model afterwards. buildComicBookExportDocument copies the book's own fields, walks
 * spreads and their pages in sort order, and hands the panel and element records to panelOf and
 * elementOf, which decode their JSON text and fill gaps with defaults. Pictures are joined to
 * their bytes by id at the end. The remaining public functions read a finished model, or in the
 * case of the spread sides a page count, and change nothing; no state is kept between calls.
 */
#include "export/fixed_layout/comic_book_export_document.h"

#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "export/element_payload.h"
#include "export/fixed_layout/comic_layout_json.h"
#include "export/fixed_layout/plain_delta.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace qv {

namespace comic_export {
namespace {

using comic_layout::_numberAt;
using comic_layout::_optionalText;
using comic_layout::_text;

// The decoded text when it is an object, else an empty object. Text that is no JSON throws.
Json objectOf(const QString& text) {
  Json decoded = parseJson(text.toUtf8());
  return decoded.is_object() ? decoded : Json::object();
}

// A missing key and a value of another kind both give an empty object, so the reads that follow
// fall back to their defaults instead of failing.
Json objectAt(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : Json::object();
}

// Keeps "not given" apart from zero, which a numeric fallback could not: a tail at x = 0 is a real
// position, while an absent one leaves the choice to the reader of the model. Integers count as
// numbers too.
std::optional<double> numberOrNull(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Lenient: the number 1 or the string "true" reads as false and nothing is thrown.
bool isTrue(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Each field is assigned here, so the fallbacks in these calls decide what an incomplete record
// exports as; changing a default in the struct alone has no effect on panels built this way.
ComicBookExportPanel panelOf(const ComicPanel& record) {
  const Json geometry = objectOf(record.geometryJson);
  const Json style = objectOf(record.styleJson);
  ComicBookExportPanel panel;
  panel.id = record.id.toString();
  panel.sortOrder = record.sortOrder;
  panel.readingOrder = record.readingOrder;
  panel.x = _numberAt(geometry, "x");
  panel.y = _numberAt(geometry, "y");
  panel.width = _numberAt(geometry, "width");
  panel.height = _numberAt(geometry, "height");
  panel.borderWidth = _numberAt(style, "borderWidth", 2);
  panel.gutter = _numberAt(style, "gutter", 8);
  panel.rotationDegrees = _numberAt(geometry, "rotationDegrees");
  panel.borderColor = _text(style, "borderColor", QStringLiteral("#000000"));
  panel.cornerRadius = _numberAt(style, "cornerRadius");
  panel.clipContent = comic_layout::_flag(style, "clipContent", true);
  panel.backgroundColor = _optionalText(style, "backgroundColor");
  return panel;
}

// A type outside the four named becomes text as well. elementOf compares the stored string itself
// when it looks for rich text, so such an element takes its words from the payload's "text" key
// and not from "delta".
ComicBookExportElementType typeOf(const QString& type) {
  if (type == u"artwork") return ComicBookExportElementType::artwork;
  if (type == u"balloon") return ComicBookExportElementType::balloon;
  if (type == u"caption") return ComicBookExportElementType::caption;
  if (type == u"sfx") return ComicBookExportElementType::soundEffect;
  return ComicBookExportElementType::text;
}

// The stored rich text of a text block as one plain text; a list stored as JSON rather than as its
// text reads the same.
QString deltaText(const Json& payload) {
  // No delta, a null one or one of an unexpected kind is read as an empty list of operations, so a
  // text block still gets a text value rather than none.
  const auto it = payload.find("delta");
  if (it == payload.end() || it->is_null()) return plainDelta(QStringLiteral("[]"));
  if (it->is_string()) return plainDelta(jsonToQString(it->get<std::string>()));
  if (it->is_array()) return plainDelta(QString::fromUtf8(dumpJson(*it)));
  return plainDelta(QStringLiteral("[]"));
}

// The payload's text under `key`, else the style's; a value of another kind in either throws.
QString payloadFirst(const Json& payload, const Json& style, std::string_view key, const QString& fallback) {
  if (std::optional<QString> value = _optionalText(payload, key)) return *value;
  return _text(style, key, fallback);
}

// Frame and rotation come from the geometry, everything about content and look from the payload
// and its nested "style", "tail" and "crop" objects. A payload without those objects still yields
// a complete element.
ComicBookExportElement elementOf(const ComicElement& record) {
  const Json geometry = objectOf(record.geometryJson);
  const Json payload = decodeElementPayload(record.payloadJson);
  const Json style = objectAt(payload, "style");
  const Json tail = objectAt(payload, "tail");
  const Json crop = objectAt(payload, "crop");
  ComicBookExportElement element;
  element.id = record.id.toString();
  if (record.panelId) element.panelId = record.panelId->toString();
  element.type = typeOf(record.type);
  element.sortOrder = record.sortOrder;
  element.readingOrder = record.readingOrder;
  element.x = _numberAt(geometry, "x");
  element.y = _numberAt(geometry, "y");
  element.width = _numberAt(geometry, "width");
  element.height = _numberAt(geometry, "height");
  element.assetId = _optionalText(payload, "assetId");
  element.text = record.type == u"text" ? std::optional<QString>(deltaText(payload)) : _optionalText(payload, "text");
  element.tailX = numberOrNull(tail, "x");
  element.tailY = numberOrNull(tail, "y");
  element.fontSize = _numberAt(style, "fontSize", 18);
  // The first one present wins: "shape", then "kind", then "speech". With kind "thought" and no
  // shape the result is "thought"; with shape "cloud" as well it is "cloud".
  if (std::optional<QString> shape = _optionalText(payload, "shape")) {
    element.balloonShape = *shape;
  } else {
    element.balloonShape = _text(payload, "kind", QStringLiteral("speech"));
  }
  element.rotationDegrees = _numberAt(geometry, "rotationDegrees");
  element.bold = isTrue(style, "bold");
  element.italic = isTrue(style, "italic");
  element.alignment = payloadFirst(payload, style, "alignment", QStringLiteral("center"));
  element.fill = _text(style, "fill", QStringLiteral("#FFFFFF"));
  element.outline = _text(style, "outline", QStringLiteral("#000000"));
  element.outlineWidth = _numberAt(style, "outlineWidth", 1.5);
  element.color = payloadFirst(payload, style, "color", QStringLiteral("#000000"));
  element.cropX = _numberAt(crop, "x");
  element.cropY = _numberAt(crop, "y");
  // Width and height fall back to 1, not 0, so an element without a crop shows the whole picture:
  // corner 0, 0 and size 1 by 1.
  element.cropWidth = _numberAt(crop, "width", 1);
  element.cropHeight = _numberAt(crop, "height", 1);
  return element;
}

// Sorts pointers rather than copying the records, so the vector passed in must outlive the result
// and must not grow meanwhile. Equal sort orders keep their stored order: 2, 1, 1 comes out as the
// second, the third, then the first record.
template <class T>
std::vector<const T*> bySortOrder(const std::vector<T>& records) {
  std::vector<const T*> sorted;
  sorted.reserve(records.size());
  for (const T& record : records) sorted.push_back(&record);
  std::stable_sort(sorted.begin(), sorted.end(), [](const T* a, const T* b) { return a->sortOrder < b->sortOrder; });
  return sorted;
}

}  // namespace
}  // namespace comic_export

NormalizedCrop exportedCrop(const ComicBookExportElement& element) {
  // Replaced before clamping, value by value: x = 0.25 with a width that is not a number goes into
  // the clamp as 0.25 and 1.
  const auto finiteOr = [](double value, double fallback) { return std::isfinite(value) ? value : fallback; };
  return NormalizedCrop{finiteOr(element.cropX, 0), finiteOr(element.cropY, 0), finiteOr(element.cropWidth, 1),
                        finiteOr(element.cropHeight, 1)}
      .clamp();
}

bool isArtPlaceholder(const ComicBookExportElement& element) {
  return element.type == ComicBookExportElementType::artwork && (!element.assetId || element.assetId->trimmed().isEmpty());
}

// One undescribed picture is enough for false; a book that shows no pictures gives true. The cover
// is not looked at unless it is also placed on a page.
bool everyPlacedPictureDescribed(const ComicBookExportDocument& document) {
  QHash<QString, const ComicBookExportAsset*> assets;
  for (const ComicBookExportAsset& asset : document.assets) assets.insert(asset.id, &asset);
  for (const ComicBookExportPage& page : document.pages) {
    for (const ComicBookExportElement& element : page.elements) {
      if (element.type != ComicBookExportElementType::artwork || !element.assetId) continue;
      // An id that is not in the list gives a null pointer, which the next test catches before
      // anything is read through it.
      const ComicBookExportAsset* asset = assets.value(*element.assetId);
      if (!asset || !asset->bytes || asset->bytes->isEmpty()) continue;  // nothing is shown
      if (!asset->altText || asset->altText->trimmed().isEmpty()) return false;
    }
  }
  return true;
}

// The result has exactly one entry per page, none for zero pages, and the builder relies on that
// when it indexes it with the page's position.
std::vector<ComicBookSpreadSide> comicBookSpreadSides(std::size_t pageCount, bool rightToLeft) {
  if (pageCount == 1) return {ComicBookSpreadSide::center};
  if (pageCount == 2) {
    if (rightToLeft) return {ComicBookSpreadSide::right, ComicBookSpreadSide::left};
    return {ComicBookSpreadSide::left, ComicBookSpreadSide::right};
  }
  return std::vector<ComicBookSpreadSide>(pageCount, ComicBookSpreadSide::unset);
}

// Leaves accessibilitySummary and pictureFit at their struct defaults, so a comic gets the
// covering fit.
ComicBookExportDocument buildComicBookExportDocument(const QHash<QString, QByteArray>& assetBytes,
                                                     const std::vector<IllustrationAsset>& assets,
                                                     const ComicBookDocument& document,
                                                     const std::vector<ComicBookSpread>& spreads) {
  using namespace comic_export;
  ComicBookExportDocument out;
  out.id = document.id.toString();
  out.title = document.title;
  out.language = document.language;
  out.creator = document.creator;
  out.publisher = document.publisher;
  out.isbn = document.isbn;
  out.publicationDate = document.publicationDate;
  if (document.coverAssetId) out.coverAssetId = document.coverAssetId->toString();
  out.trimWidthPt = document.trimWidthPt;
  out.trimHeightPt = document.trimHeightPt;
  out.bleedPt = document.bleedPt;
  out.safeMarginPt = document.safeMarginPt;
  out.readingDirection = document.readingDirection;
  for (const ComicBookSpread* spread : bySortOrder(spreads)) {
    // A spread that carries no page list adds nothing; the pages of the next one follow on
    // directly.
    if (!spread->pages) continue;
    const std::vector<const ComicBookPage*> pages = bySortOrder(*spread->pages);
    // Sides are worked out per spread from its own page count, after sorting, so entry i belongs
    // to page i. Any direction other than exactly "rightToLeft" counts as left to right.
    const std::vector<ComicBookSpreadSide> sides =
        comicBookSpreadSides(pages.size(), document.readingDirection == u"rightToLeft");
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const ComicBookPage* page = pages[i];
      ComicBookExportPage exported;
      exported.id = page->id.toString();
      exported.spreadSide = sides[i];
      exported.backgroundColor = page->backgroundColor;
      if (page->panels) {
        for (const ComicPanel& panel : *page->panels) exported.panels.push_back(panelOf(panel));
      }
      if (page->elements) {
        for (const ComicElement& element : *page->elements) exported.elements.push_back(elementOf(element));
      }
      out.pages.push_back(std::move(exported));
    }
  }
  for (const IllustrationAsset& asset : assets) {
    const QString id = asset.id.toString();
    // Filled by position, so the order must follow the struct's fields; the two pixel sizes share
    // a type and would swap without a compile error.
    ComicBookExportAsset exported{id, asset.pixelWidth, asset.pixelHeight, asset.altText, std::nullopt};
    const auto bytes = assetBytes.constFind(id);
    // A picture without downloaded bytes stays in the list with the bytes absent, so its size and
    // alternative text can still be found by id.
    if (bytes != assetBytes.constEnd()) exported.bytes = *bytes;
    out.assets.push_back(std::move(exported));
  }
  return out;
}

}  // namespace qv
