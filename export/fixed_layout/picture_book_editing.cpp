/*
 * Edits the spreads and page elements of a picture book by building changed copies; only
 * `_renumberLayers` works in place, on lists its callers own. Geometry and payload are JSON texts:
 * a payload edit parses the text, sets its own keys and writes everything back, so other keys
 * survive. Adding an illustration, removing a page or replacing an asset also numbers sortOrder
 * afresh from 0 without gaps. Counting and replacing assets both rely on `_assetIdFor`, so they
 * agree on what a reference is.
 */
#include "export/fixed_layout/picture_book_editing.h"

#include "export/fixed_layout/picture_book_element_data.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Layer order: sortOrder, ties by the ids' texts. Uuids compare by their bytes, which orders them as
// their fixed-width lower-case hex texts compare.
bool pictureBookLayerBefore(const PictureBookPageElement& a, const PictureBookPageElement& b) {
  if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
  return a.id < b.id;
}

}  // namespace

// A text such as [] is valid JSON and is still refused, since the callers go on to look up and set
// keys.
Json PictureBookEditing::_jsonObject(const QString& text, const QString& label) {
  Json decoded = parseJson(text.toUtf8());
  if (!decoded.is_object()) throw FormatError(label + QStringLiteral(" must be a JSON object."), text);
  return decoded;
}

// Writes the geometry from nothing: the old text is not read, so no other key in it is kept.
PictureBookPageElement PictureBookEditing::setFrame(const PictureBookPageElement& element,
                                                  const NormalizedRect& frame, double rotationDegrees) {
  const NormalizedRect clamped = frame.clamp();
  Json geometry = Json::object();
  geometry["x"] = clamped.x;
  geometry["y"] = clamped.y;
  geometry["width"] = clamped.width;
  geometry["height"] = clamped.height;
  // JSON has no NaN or infinity, so these become 0. A finite angle is stored as given: 450 stays
  // 450.
  geometry["rotationDegrees"] = std::isfinite(rotationDegrees) ? rotationDegrees : 0.0;
  PictureBookPageElement copy = element;
  copy.geometryJson = QString::fromUtf8(dumpJson(geometry));
  return copy;
}

PictureBookPageElement PictureBookEditing::setCrop(const PictureBookPageElement& element, const NormalizedCrop& crop) {
  if (element.type != QLatin1String("image"))
    throw ArgumentError::forField(QStringLiteral("element"), element.type, QStringLiteral("Must be an image."));
  Json payload = _jsonObject(element.payloadJson, QStringLiteral("payload"));
  // Replaces the crop as a whole; the asset id beside it stays.
  payload["crop"] = crop.clamp().toJson();
  PictureBookPageElement copy = element;
  copy.payloadJson = QString::fromUtf8(dumpJson(payload));
  return copy;
}

PictureBookPageElement PictureBookEditing::setTextStyle(const PictureBookPageElement& element, const TextStyle& changes) {
  if (element.type != QLatin1String("text"))
    throw ArgumentError::forField(QStringLiteral("element"), element.type, QStringLiteral("Must be text."));
  Json payload = _jsonObject(element.payloadJson, QStringLiteral("payload"));
  const auto stored = payload.find("style");
  // A stored style is copied so that keys not changed here survive; a missing one, or one that is
  // not an object, starts empty.
  Json style = stored != payload.end() && stored->is_object() ? *stored : Json::object();
  if (changes.fontSize) {
    // Non-finite sizes become 18 before the clamp; 2 becomes 4 and 500 becomes 200.
    const double size = std::isfinite(*changes.fontSize) ? *changes.fontSize : 18.0;
    style["fontSize"] = std::clamp(size, 4.0, 200.0);
  }
  if (changes.bold) style["bold"] = *changes.bold;
  if (changes.italic) style["italic"] = *changes.italic;
  payload["style"] = std::move(style);
  // Colour and alignment belong to the payload itself, not to its style. A value that fails its
  // check is skipped without an error, and the stored one remains.
  if (changes.color && isHexColor(*changes.color)) payload["color"] = changes.color->toStdString();
  static const QStringList kAlignments = {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"),
                                          QStringLiteral("justify")};
  if (changes.alignment && kAlignments.contains(*changes.alignment))
    payload["alignment"] = changes.alignment->toStdString();
  PictureBookPageElement copy = element;
  copy.payloadJson = QString::fromUtf8(dumpJson(payload));
  return copy;
}

QString PictureBookEditing::_layoutFor(std::size_t pageCount) {
  if (pageCount == 1) return QStringLiteral("single");
  if (pageCount == 2) return QStringLiteral("facing");
  return QStringLiteral("custom");
}

// Sorting comes before numbering, so 5, 5, 9 become 0, 1, 2, with the two equal ones in the order
// of their ids.
void PictureBookEditing::_renumberLayers(std::vector<PictureBookPageElement>& elements) {
  std::stable_sort(elements.begin(), elements.end(), pictureBookLayerBefore);
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i].sortOrder = std::int64_t(i);
}

std::vector<PictureBookSpread> PictureBookEditing::removePage(const std::vector<PictureBookSpread>& spreads,
                                                              const Uuid& pageId) {
  // Sorting pointers leaves the caller's list as it is and copies only the spreads that are kept.
  std::vector<const PictureBookSpread*> ordered;
  ordered.reserve(spreads.size());
  for (const auto& spread : spreads) ordered.push_back(&spread);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const PictureBookSpread* a, const PictureBookSpread* b) { return a->sortOrder < b->sortOrder; });

  std::vector<PictureBookSpread> result;
  result.reserve(ordered.size());
  for (const PictureBookSpread* spread : ordered) {
    std::vector<PictureBookPage> kept;
    if (spread->pages) {
      kept.reserve(spread->pages->size());
      for (const auto& page : *spread->pages) {
        if (page.id != pageId) kept.push_back(page);
      }
    }
    // Drops a spread that has lost its last page, and also one whose pages were unset or empty
    // from the start.
    if (kept.empty()) continue;
    // Numbers the pages as they stand in the vector, without sorting them first.
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i].sortOrder = std::int64_t(i);
    PictureBookSpread copy = *spread;
    // Counts the spreads kept so far: dropping the second of three leaves 0 and 1.
    copy.sortOrder = std::int64_t(result.size());
    // Set for every kept spread, not only the one that lost a page. The count has to be read
    // before `kept` is moved away.
    copy.layout = _layoutFor(kept.size());
    copy.pages = std::move(kept);
    result.push_back(std::move(copy));
  }
  return result;
}

std::vector<PictureBookPageElement> PictureBookEditing::insertIllustration(
    const Uuid& assetId, const Timestamp& time, const Uuid& elementId,
    const std::vector<PictureBookPageElement>& elements, const Uuid& pageId) {
  std::vector<PictureBookPageElement> result = elements;
  // Once the layers run from 0 without gaps, the list's size is the next free number: with layers
  // 0 to 2 the new picture gets 3 and comes last in layer order.
  _renumberLayers(result);

  // A size of 0.8 starting at 0.1 leaves a tenth of the page free on every side.
  Json geometry = Json::object();
  geometry["x"] = 0.1;
  geometry["y"] = 0.1;
  geometry["width"] = 0.8;
  geometry["height"] = 0.8;
  geometry["rotationDegrees"] = 0.0;
  Json crop = Json::object();
  crop["x"] = 0.0;
  crop["y"] = 0.0;
  crop["width"] = 1.0;
  crop["height"] = 1.0;
  Json payload = Json::object();
  payload["assetId"] = assetId.toStdString();
  payload["crop"] = std::move(crop);

  PictureBookPageElement element{.id = elementId,
                                 .pageId = pageId,
                                 .type = QStringLiteral("image"),
                                 .sortOrder = std::int64_t(result.size()),
                                 .geometryJson = QString::fromUtf8(dumpJson(geometry)),
                                 .payloadJson = QString::fromUtf8(dumpJson(payload)),
                                 .createdAt = time};
  result.push_back(std::move(element));
  return result;
}

// Counts elements, not pages, so a picture placed twice on one page counts as 2. Ids are compared
// as text and must be stored just as `toString` writes them.
int PictureBookEditing::countAssetReferences(const std::vector<PictureBookSpread>& spreads, const Uuid& assetId) {
  const QString wanted = assetId.toString();
  int count = 0;
  for (const auto& spread : spreads) {
    if (!spread.pages) continue;
    for (const auto& page : *spread.pages) {
      if (!page.elements) continue;
      for (const auto& element : *page.elements) {
        if (_assetIdFor(element) == wanted) ++count;
      }
    }
  }
  return count;
}

// Without a replacement, the elements showing the asset are removed; with one, they stay and point
// to the new asset.
std::vector<PictureBookSpread> PictureBookEditing::replaceAssetReferences(
    const std::vector<PictureBookSpread>& spreads, const Uuid& assetId, const std::optional<Uuid>& replacementId) {
  const QString oldText = assetId.toString();
  const std::optional<QString> newText =
      replacementId ? std::optional<QString>(replacementId->toString()) : std::nullopt;
  std::vector<PictureBookSpread> result = spreads;
  for (auto& spread : result) {
    if (!spread.pages) continue;
    for (auto& page : *spread.pages) {
      // Runs for each page, so layers are renumbered even where the asset does not occur, and
      // unset elements come back as an empty list.
      page.elements = _replacePageAssetReferences(page.elements.value_or(std::vector<PictureBookPageElement>{}),
                                                  newText, oldText);
    }
  }
  return result;
}

std::vector<PictureBookPageElement> PictureBookEditing::_replacePageAssetReferences(
    const std::vector<PictureBookPageElement>& elements, const std::optional<QString>& newAssetId,
    const QString& oldAssetId) {
  std::vector<PictureBookPageElement> kept;
  kept.reserve(elements.size());
  for (const auto& element : elements) {
    // An empty optional differs from every text, so text elements and images without a readable id
    // are kept unchanged.
    if (_assetIdFor(element) != oldAssetId) {
      kept.push_back(element);
      continue;
    }
    if (!newAssetId) continue;
    Json payload = _jsonObject(element.payloadJson, QStringLiteral("payload"));
    // Only the id changes, so the new picture takes over the old one's frame and crop.
    payload["assetId"] = newAssetId->toStdString();
    PictureBookPageElement copy = element;
    copy.payloadJson = QString::fromUtf8(dumpJson(payload));
    kept.push_back(std::move(copy));
  }
  _renumberLayers(kept);
  return kept;
}

std::optional<QString> PictureBookEditing::_assetIdFor(const PictureBookPageElement& element) {
  if (element.type != QLatin1String("image")) return std::nullopt;
  Json payload;
  // A payload that raises FormatError counts as having no reference, so one bad element does not
  // stop a search through the whole book.
  try {
    payload = _jsonObject(element.payloadJson, QStringLiteral("payload"));
  } catch (const FormatError&) {
    return std::nullopt;
  }
  const auto assetId = payload.find("assetId");
  if (assetId == payload.end() || !assetId->is_string()) return std::nullopt;
  return jsonToQString(assetId->get_ref<const std::string&>());
}

}  // namespace qv
