/*
 * Edits, checks, writes and hashes the value types that describe a print cover: surfaces, text and
 * image elements, pagination, and the composition holding them. copyWith() returns a changed copy
 * without checking it, validated() returns a normalized copy or throws at the first broken rule,
 * and toJson() writes what is held without checking it. The composition passes its parts through
 * their own validated() before it applies the rules that span elements, because those compare
 * normalized ids. These methods are const, so a caller has to keep the returned copy.
 */
#include "export/cover/cover_composition.h"

#include "export/cover/print_cover_json.h"
#include "export/format/font_library.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <set>

namespace qv {

namespace cover_composition {
namespace {

Json numberJson(double value) { return Json(value); }

// Upper case is the one stored form, so "#a1b2c3" and "#A1B2C3" become equal after validation.
QString validatedColor(const QString& color) {
  if (!isCoverColor(color)) throw coverJsonError("color", Json(color.toStdString()), "Expected #RRGGBB.");
  return color.toUpper();
}

// Ids are normalized to lower case, which lets later code compare them as plain strings. The field
// name only serves the error.
QString validatedUuid(const QString& id, const char* field) {
  if (!isCoverUuid(id)) throw coverJsonError(field, Json(id.toStdString()), "Expected a UUID.");
  return id.toLower();
}

// An absent id is valid, but a present empty string is not: it fails the length check in
// isCoverUuid().
std::optional<QString> validatedOptionalUuid(const std::optional<QString>& id, const char* field) {
  if (!id) return std::nullopt;
  return validatedUuid(*id, field);
}

void writeBase(Json& out, const CoverElementBase& e, CoverElementType type) {
  out["id"] = e.id.toStdString();
  out["type"] = std::string(enumName(type));
  out["surface"] = std::string(enumName(e.surface));
  out["sortOrder"] = e.sortOrder;
  out["x"] = numberJson(e.x);
  out["y"] = numberJson(e.y);
  out["width"] = numberJson(e.width);
  out["height"] = numberJson(e.height);
  out["rotationDegrees"] = numberJson(e.rotationDegrees);
  out["opacity"] = numberJson(e.opacity);
  out["locked"] = e.locked;
}

// The rules both kinds share: a UUID id (put in lower case), a sort order of at least 0, finite
// geometry, a frame overlapping the unit square and an opacity within 0..1.
template <typename Element>
Element validatedBase(const Element& element) {
  Element out = element;
  out.id = validatedUuid(element.id, "id");
  if (element.sortOrder < 0) throw coverJsonError("sortOrder", Json(element.sortOrder));
  const double numbers[] = {element.x,      element.y,           element.width,
                            element.height, element.rotationDegrees, element.opacity};
  // Must come before the range checks: an infinite width would pass the frame test, and a NaN
  // opacity would pass the 0..1 test because both of its comparisons are false.
  if (!std::all_of(std::begin(numbers), std::end(numbers), [](double v) { return std::isfinite(v); })) {
    throw coverJsonError("element", element.toJson(), "Geometry must be finite.");
  }
  // A frame may stick out of the surface but not miss it. With x = -0.2 and width = 0.3 the right
  // edge is at 0.1, so it passes; with width = 0.2 the edge only touches 0 and it throws.
  if (!(element.width > 0 && element.height > 0 && element.x < 1 && element.y < 1 && element.x + element.width > 0 &&
        element.y + element.height > 0)) {
    throw coverJsonError("element", element.toJson(), "Frame must overlap its normalized surface.");
  }
  if (element.opacity < 0 || element.opacity > 1) throw coverJsonError("opacity", Json(element.opacity));
  return out;
}

// Works for both element kinds because their Changes types use the same names for the shared
// fields. A new base field needs a line here as well as in writeBase() and hashBase().
template <typename Element, typename Changes>
void applyBase(Element& e, const Changes& c) {
  applyChange(e.id, c.id);
  applyChange(e.surface, c.surface);
  applyChange(e.sortOrder, c.sortOrder);
  applyChange(e.x, c.x);
  applyChange(e.y, c.y);
  applyChange(e.width, c.width);
  applyChange(e.height, c.height);
  applyChange(e.rotationDegrees, c.rotationDegrees);
  applyChange(e.opacity, c.opacity);
  applyChange(e.locked, c.locked);
}

// Compares ASCII ranges by hand because QChar::isDigit() also accepts digits of other scripts.
bool isHex(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Accepts either letter case; CoverPaginationCache::validated() lowers it afterwards.
bool isFingerprint(const QString& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), isHex);
}

// Covers the fields shared by both kinds; the caller feeds the result in as the seed for its own
// fields, so base and specific fields end up in one hash.
size_t hashBase(const CoverElementBase& e, size_t seed) {
  return qHashMulti(seed, e.id, int(e.surface), e.sortOrder, e.x, e.y, e.width, e.height, e.rotationDegrees,
                    e.opacity, e.locked);
}

// An absent value leaves the seed as it is, while a present one is hashed with seed + 1. This way
// a present value whose hash merely returned its seed would still differ from an absent one. The
// using declaration makes Qt's overloads for built-in types visible, as argument-dependent lookup
// finds nothing for those.
template <typename T>
size_t hashOptional(const std::optional<T>& value, size_t seed) {
  using ::qHash;
  return value ? qHash(*value, seed + 1) : seed;
}

}  // namespace
}  // namespace cover_composition

bool isCoverColor(const QString& text) {
  using namespace cover_composition;
  // The size test comes first, so text[0] is not read from an empty string.
  return text.size() == 7 && text[0] == u'#' && std::all_of(text.begin() + 1, text.end(), isHex);
}

// Checks only the 8-4-4-4-12 layout, with dashes at indexes 8, 13, 18 and 23 and hex digits of
// either case elsewhere. Version and variant digits are not examined, and braces fail on length.
bool isCoverUuid(const QString& text) {
  using namespace cover_composition;
  if (text.size() != 36) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != u'-' : !isHex(text[i])) return false;
  }
  return true;
}

// True for odd multiples of 90 degrees in either direction, where width and height trade places.
// For -270: the absolute value is 270, the remainder by 180 is 90, and the difference is 0, so it
// holds. For 180 the remainder is 0 and the difference 90, so it does not. The tolerance absorbs
// rounding in computed angles.
bool isCoverQuarterTurn(double rotationDegrees) {
  return std::abs(std::fmod(std::abs(rotationDegrees), 180.0) - 90) < 0.000001;
}

// ---- surfaces

CoverSurfaceSpec CoverSurfaceSpec::copyWith(const Changes& c) const {
  CoverSurfaceSpec s = *this;
  applyChange(s.background, c.background);
  applyChange(s.assetId, c.assetId);
  applyChange(s.crop, c.crop);
  return s;
}

CoverSurfaceSpec CoverSurfaceSpec::validated() const {
  using namespace cover_composition;
  // Built by position, so the order must match the declaration of the struct's fields.
  return {validatedColor(background), validatedOptionalUuid(assetId, "assetId"), crop.validated()};
}

Json CoverSurfaceSpec::toJson() const {
  using namespace cover_composition;
  Json out = Json::object();
  // The color is put in upper case here too, so an unvalidated surface writes the same form as a
  // validated one.
  out["background"] = background.toUpper().toStdString();
  out["assetId"] = coverTextOrNull(assetId);
  out["crop"] = crop.toJson();
  return out;
}

// ---- elements

CoverTextElement CoverTextElement::copyWith(const Changes& c) const {
  using namespace cover_composition;
  CoverTextElement e = *this;
  applyBase(e, c);
  applyChange(e.text, c.text);
  applyChange(e.fontKey, c.fontKey);
  applyChange(e.fontSizePt, c.fontSizePt);
  applyChange(e.lineHeight, c.lineHeight);
  applyChange(e.letterSpacingPt, c.letterSpacingPt);
  applyChange(e.bold, c.bold);
  applyChange(e.italic, c.italic);
  applyChange(e.color, c.color);
  applyChange(e.alignment, c.alignment);
  return e;
}

CoverTextElement CoverTextElement::validated() const {
  using namespace cover_composition;
  CoverTextElement out = validatedBase(*this);
  // Trimming is only for the test; the stored text keeps its leading and trailing spaces.
  if (text.trimmed().isEmpty()) throw coverJsonError("text", Json(text.toStdString()), "Text cannot be empty.");
  const auto& fonts = FontLibrary::all();
  // The key must match a library entry exactly, including letter case.
  if (std::none_of(fonts.begin(), fonts.end(), [this](const BookFont& font) { return font.key == fontKey; })) {
    throw coverJsonError("fontKey", Json(fontKey.toStdString()), "Unsupported font.");
  }
  // Letter spacing only has to be finite, so zero and negative values are allowed, unlike font
  // size and line height.
  if (!std::isfinite(fontSizePt) || !std::isfinite(lineHeight) || !std::isfinite(letterSpacingPt) ||
      fontSizePt <= 0 || lineHeight <= 0) {
    throw coverJsonError("typography", toJson());
  }
  out.color = validatedColor(color);
  return out;
}

Json CoverTextElement::toJson() const {
  using namespace cover_composition;
  Json out = Json::object();
  writeBase(out, *this, CoverElementType::text);
  out["text"] = text.toStdString();
  out["fontKey"] = fontKey.toStdString();
  out["fontSizePt"] = numberJson(fontSizePt);
  out["lineHeight"] = numberJson(lineHeight);
  out["letterSpacingPt"] = numberJson(letterSpacingPt);
  out["bold"] = bold;
  out["italic"] = italic;
  out["color"] = color.toUpper().toStdString();
  out["alignment"] = std::string(enumName(alignment));
  return out;
}

CoverImageElement CoverImageElement::copyWith(const Changes& c) const {
  using namespace cover_composition;
  CoverImageElement e = *this;
  applyBase(e, c);
  applyChange(e.assetId, c.assetId);
  applyChange(e.crop, c.crop);
  applyChange(e.fit, c.fit);
  applyChange(e.altTextOverride, c.altTextOverride);
  return e;
}

CoverImageElement CoverImageElement::validated() const {
  using namespace cover_composition;
  CoverImageElement out = validatedBase(*this);
  out.assetId = validatedUuid(assetId, "assetId");
  out.crop = crop.validated();
  // A blank override stays an (empty) override in memory: it still replaces the asset's own text.
  if (altTextOverride) out.altTextOverride = altTextOverride->trimmed();
  return out;
}

Json CoverImageElement::toJson() const {
  using namespace cover_composition;
  Json out = Json::object();
  writeBase(out, *this, CoverElementType::image);
  out["assetId"] = assetId.toStdString();
  out["crop"] = crop.toJson();
  out["fit"] = std::string(enumName(fit));
  // A missing override and one made only of spaces are both written as null, so the JSON does not
  // carry the difference that the in-memory value keeps.
  const bool blank = !altTextOverride || altTextOverride->trimmed().isEmpty();
  out["altTextOverride"] = blank ? Json(nullptr) : Json(altTextOverride->trimmed().toStdString());
  return out;
}

const CoverElementBase& coverElementBase(const CoverElement& element) {
  // The explicit return type matters: without it the lambda would return each element by value,
  // with a different type per alternative. The reference points into the variant and is valid only
  // while that element lives and keeps its alternative.
  return std::visit([](const auto& e) -> const CoverElementBase& { return e; }, element);
}

CoverElementType coverElementType(const CoverElement& element) {
  // Whatever is not text counts as an image, so a further alternative in the variant would need
  // its own case here.
  return std::holds_alternative<CoverTextElement>(element) ? CoverElementType::text : CoverElementType::image;
}

Json coverElementToJson(const CoverElement& element) {
  return std::visit([](const auto& e) { return e.toJson(); }, element);
}

CoverElement coverElementValidated(const CoverElement& element) {
  // The result is wrapped in CoverElement because std::visit needs the same return type from every
  // alternative.
  return std::visit([](const auto& e) { return CoverElement(e.validated()); }, element);
}

// ---- pagination

CoverPaginationCache CoverPaginationCache::validated() const {
  using namespace cover_composition;
  if (!isFingerprint(inputFingerprint)) throw coverJsonError("inputFingerprint", Json(inputFingerprint.toStdString()));
  if (pageCount <= 0) throw coverJsonError("pageCount", Json(pageCount));
  // Positional again: fingerprint, page count, time. Only the fingerprint is altered.
  return {inputFingerprint.toLower(), pageCount, calculatedAt};
}

Json CoverPaginationCache::toJson() const {
  Json out = Json::object();
  out["inputFingerprint"] = inputFingerprint.toStdString();
  out["pageCount"] = pageCount;
  out["calculatedAt"] = calculatedAt.toIsoStd();
  return out;
}

ProseCoverPagination ProseCoverPagination::copyWith(const Changes& c) const {
  ProseCoverPagination p = *this;
  applyChange(p.mode, c.mode);
  applyChange(p.draftId, c.draftId);
  applyChange(p.manualPageCount, c.manualPageCount);
  applyChange(p.lastCalculated, c.lastCalculated);
  return p;
}

ProseCoverPagination ProseCoverPagination::validated() const {
  using namespace cover_composition;
  // Manual mode needs a count of at least 1, so both a missing count and 0 throw; the error
  // carries null when there is no count.
  if (mode == CoverPageCountMode::manual && !(manualPageCount && *manualPageCount >= 1)) {
    throw coverJsonError("manualPageCount", manualPageCount ? Json(*manualPageCount) : Json());
  }
  // Even a usable count is refused in automatic mode. Switching from manual therefore has to clear
  // manualPageCount before the next validated() call.
  if (mode == CoverPageCountMode::automatic && manualPageCount) {
    throw coverJsonError("manualPageCount", Json(*manualPageCount),
                         "Automatic pagination cannot store a manual count.");
  }
  ProseCoverPagination out = *this;
  out.draftId = validatedOptionalUuid(draftId, "draftId");
  // The cached result is checked in either mode, so a broken one fails the whole pagination even
  // while a manual count is in use.
  if (lastCalculated) out.lastCalculated = lastCalculated->validated();
  return out;
}

Json ProseCoverPagination::toJson() const {
  using namespace cover_composition;
  Json out = Json::object();
  out["mode"] = std::string(enumName(mode));
  out["draftId"] = coverTextOrNull(draftId);
  out["manualPageCount"] = manualPageCount ? Json(*manualPageCount) : Json(nullptr);
  out["lastCalculated"] = lastCalculated ? lastCalculated->toJson() : Json(nullptr);
  return out;
}

// ---- composition

CoverComposition CoverComposition::copyWith(const Changes& c) const {
  CoverComposition out = *this;
  applyChange(out.paperPreset, c.paperPreset);
  applyChange(out.customCaliperPtPerPage, c.customCaliperPtPerPage);
  applyChange(out.bleedPt, c.bleedPt);
  applyChange(out.safeMarginPt, c.safeMarginPt);
  applyChange(out.front, c.front);
  applyChange(out.back, c.back);
  applyChange(out.spine, c.spine);
  applyChange(out.elements, c.elements);
  applyChange(out.showBarcodeGuide, c.showBarcodeGuide);
  applyChange(out.prosePagination, c.prosePagination);
  return out;
}

const CoverSurfaceSpec& CoverComposition::surfaceSpec(CoverSurface surface) const {
  switch (surface) {
    case CoverSurface::front: return front;
    case CoverSurface::back: return back;
    // The spine leaves the switch and is returned after it, which also gives the function a return
    // value on every path.
    case CoverSurface::spine: break;
  }
  return spine;
}

CoverComposition CoverComposition::validated() const {
  if (!std::isfinite(bleedPt) || !std::isfinite(safeMarginPt) || bleedPt < 0 || safeMarginPt < 0) {
    throw coverJsonError("composition", Json::object({{"bleedPt", bleedPt}, {"safeMarginPt", safeMarginPt}}),
                         "Invalid measurements.");
  }
  const bool caliperUsable =
      customCaliperPtPerPage && std::isfinite(*customCaliperPtPerPage) && *customCaliperPtPerPage > 0;
  // The custom preset requires a finite caliper above 0. Other presets may go without one, but a
  // value that is present must still be usable: null passes, 0.2 passes and is kept, 0 throws.
  if (paperPreset == PrintCoverPaperPreset::custom ? !caliperUsable : customCaliperPtPerPage && !caliperUsable) {
    throw coverJsonError("customCaliperPtPerPage", customCaliperPtPerPage ? Json(*customCaliperPtPerPage) : Json());
  }
  CoverComposition out = *this;
  out.front = front.validated();
  out.back = back.validated();
  out.spine = spine.validated();
  // The spine carries a background only. toJson() writes nothing else for it, so an asset accepted
  // here would be lost on saving.
  if (out.spine.assetId) throw coverJsonError("spine.assetId", Json(out.spine.assetId->toStdString()));

  for (CoverElement& element : out.elements) element = coverElementValidated(element);

  // Has to follow the loop above: two ids that differ only in letter case are caught as duplicates
  // because both are lower case by now.
  std::set<QString> ids;
  for (const CoverElement& element : out.elements) {
    const QString& id = coverElementBase(element).id;  // lower case by now
    if (!ids.insert(id).second) throw coverJsonError("element.id", Json(id.toStdString()), "Duplicate ID.");
  }

  // Each surface has its own numbering from 0, so front and back may both hold an element with
  // order 0. A surface without elements passes.
  for (CoverSurface surface : enumValues<CoverSurface>()) {
    std::vector<std::int64_t> orders;
    for (const CoverElement& element : out.elements) {
      if (coverElementBase(element).surface == surface) orders.push_back(coverElementBase(element).sortOrder);
    }
    std::sort(orders.begin(), orders.end());
    for (std::size_t i = 0; i < orders.size(); ++i) {
      // After sorting, each order must equal its index, which finds gaps and duplicates in one
      // test. Orders 2, 0, 1 pass; 0, 0, 1 fail at index 1, and 1, 2 fail at index 0. The list of
      // elements itself is not reordered.
      if (orders[i] != std::int64_t(i)) {
        const std::string field = std::string(enumName(surface)) + ".sortOrder";
        throw coverJsonError(field.c_str(), Json(orders), "Orders must be unique and contiguous from zero.");
      }
    }
  }

  if (prosePagination) out.prosePagination = prosePagination->validated();
  return out;
}

// Optional values are written as explicit nulls, so the set of top-level keys is the same for
// every composition. Elements keep their list order, which need not follow sortOrder.
Json CoverComposition::toJson() const {
  using namespace cover_composition;
  Json out = Json::object();
  out["version"] = 2;
  out["paperPreset"] = std::string(enumName(paperPreset));
  out["customCaliperPtPerPage"] = customCaliperPtPerPage ? numberJson(*customCaliperPtPerPage) : Json(nullptr);
  out["bleedPt"] = numberJson(bleedPt);
  out["safeMarginPt"] = numberJson(safeMarginPt);
  Json surfaces = Json::object();
  surfaces["front"] = front.toJson();
  surfaces["back"] = back.toJson();
  surfaces["spine"] = Json::object({{"background", spine.background.toUpper().toStdString()}});
  out["surfaces"] = std::move(surfaces);
  Json list = Json::array();
  for (const CoverElement& element : elements) list.push_back(coverElementToJson(element));
  out["elements"] = std::move(list);
  out["showBarcodeGuide"] = showBarcodeGuide;
  out["prosePagination"] = prosePagination ? prosePagination->toJson() : Json(nullptr);
  return out;
}

// Returns each asset once, in order of first use: front, back, spine, then image elements. Ids are
// compared as they stand, so in an unvalidated composition two letter cases of one id would both
// be listed.
std::vector<QString> CoverComposition::assetIds() const {
  std::vector<QString> out;
  const auto add = [&out](const std::optional<QString>& id) {
    if (id && std::find(out.begin(), out.end(), *id) == out.end()) out.push_back(*id);
  };
  add(front.assetId);
  add(back.assetId);
  add(spine.assetId);
  for (const CoverElement& element : elements) {
    if (const auto* image = std::get_if<CoverImageElement>(&element)) add(image->assetId);
  }
  return out;
}

// ---- hashes

size_t qHash(const CoverSurfaceSpec& v, size_t seed) noexcept {
  using namespace cover_composition;
  // Read from the inside out: each hash becomes the seed of the next, from background to asset to
  // crop. For all hashes here, values that compare equal must hash equal, so a field left out of
  // the comparison must stay out of the hash.
  return qHash(v.crop, hashOptional(v.assetId, qHash(v.background, seed)));
}

size_t qHash(const CoverTextElement& v, size_t seed) noexcept {
  using namespace cover_composition;
  return qHashMulti(hashBase(v, seed), v.text, v.fontKey, v.fontSizePt, v.lineHeight, v.letterSpacingPt, v.bold,
                    v.italic, v.color, int(v.alignment));
}

size_t qHash(const CoverImageElement& v, size_t seed) noexcept {
  using namespace cover_composition;
  return hashOptional(v.altTextOverride, qHash(v.crop, qHashMulti(hashBase(v, seed), v.assetId, int(v.fit))));
}

size_t qHash(const CoverElement& v, size_t seed) noexcept {
  // Mixing in the index separates the two kinds even if their field hashes coincide.
  return std::visit([seed](const auto& e) { return qHash(e, seed); }, v) ^ v.index();
}

size_t qHash(const CoverPaginationCache& v, size_t seed) noexcept {
  // The time enters as its microsecond count, so two results that differ only in when they were
  // calculated normally hash differently.
  return qHashMulti(seed, v.inputFingerprint, v.pageCount, v.calculatedAt.micros());
}

size_t qHash(const ProseCoverPagination& v, size_t seed) noexcept {
  using namespace cover_composition;
  return hashOptional(v.lastCalculated,
                      hashOptional(v.manualPageCount, hashOptional(v.draftId, qHashMulti(seed, int(v.mode)))));
}

size_t qHash(const CoverComposition& v, size_t seed) noexcept {
  using namespace cover_composition;
  size_t h = qHashMulti(seed, int(v.paperPreset), v.bleedPt, v.safeMarginPt, v.showBarcodeGuide);
  h = hashOptional(v.customCaliperPtPerPage, h);
  // Qt's combiner depends on order, so exchanging front and back changes the hash. The same holds
  // for the element range below: the same elements in another list order normally give another
  // value.
  h = qHashMulti(h, v.front, v.back, v.spine);
  h = qHashRange(v.elements.begin(), v.elements.end(), h);
  return hashOptional(v.prosePagination, h);
}

}  // namespace qv
