// The strict readers of the stored cover JSON, the migration of version-1 covers and the stable id of
// their spine text, and the print-cover text of comic and picture-book documents.

#include "export/cover/cover_composition.h"
#include "export/cover/print_cover_json.h"
#include "export/cover/print_cover_spec.h"
#include "platform/core/errors.h"
#include "platform/core/fnv1a.h"
#include "platform/json/canonical_json.h"
#include "platform/json/json.h"

#include <cmath>
#include <limits>

namespace qv {

namespace cover_composition_json {
namespace {

// The value at `key`, or none when the key is missing or holds null.
const Json* present(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Turns an absent value into JSON null, so an error can carry it without dereferencing a null
// pointer. A missing key and a stored null therefore look the same in the error.
Json valueOf(const Json* value) { return value ? *value : Json(); }

// Missing, null and non-text values fail alike. An empty string passes here, so limits on the
// content are left to validated().
QString readText(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value || !value->is_string()) throw coverJsonError(key, valueOf(value), "Expected a string.");
  return jsonToQString(value->get_ref<const std::string&>());
}

// Integers are accepted too and widened to double, so 3 and 3.0 give the same result.
double number(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value || !value->is_number()) throw coverJsonError(key, valueOf(value), "Expected a number.");
  return value->get<double>();
}

// The fallback stands in only for a missing or null value; one of the wrong type still throws
// through number().
double numberOr(const Json& object, const char* key, double fallback) {
  return present(object, key) ? number(object, key) : fallback;
}

std::optional<double> optionalNumber(const Json& object, const char* key) {
  if (!present(object, key)) return std::nullopt;
  return number(object, key);
}

// An integer, or a real without a fraction (2.0 reads as 2) that fits the integer range.
std::int64_t integer(const Json& object, const char* key) {
  const Json* value = present(object, key);
  // The unsigned case must come first, because is_number_integer() is also true for unsigned
  // values. 9223372036854775808 is one above the int64 maximum: it fails the range test, is not a
  // float either, and ends at the throw instead of wrapping to a negative number.
  if (value && value->is_number_unsigned()) {
    if (value->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
      return value->get<std::int64_t>();
    }
  } else if (value && value->is_number_integer()) {
    return value->get<std::int64_t>();
  }
  if (value && value->is_number_float()) {
    const double real = value->get<double>();
    // The bound lies just under 2^63 (about 9.223e18), so the cast cannot overflow. 2.0 gives 2,
    // while 2.5, NaN and infinity fall through to the error.
    if (std::isfinite(real) && std::trunc(real) == real && std::abs(real) < 9.2e18) return std::int64_t(real);
  }
  throw coverJsonError(key, valueOf(value), "Expected an integer.");
}

std::optional<std::int64_t> optionalInteger(const Json& object, const char* key) {
  if (!present(object, key)) return std::nullopt;
  return integer(object, key);
}

// Only JSON true and false count; 0, 1 or "true" throw even though a fallback exists.
bool booleanOr(const Json& object, const char* key, bool fallback) {
  const Json* value = present(object, key);
  if (!value) return fallback;
  if (!value->is_boolean()) throw coverJsonError(key, *value, "Expected a boolean.");
  return value->get<bool>();
}

// Reads an enum by its stored name. A fallback covers a missing or null value only: an unknown
// name still throws, so a value this code does not know is never replaced by the default. Without
// a fallback the key is required.
template <typename E>
E member(const Json& object, const char* key, std::optional<E> fallback = std::nullopt) {
  const Json* value = present(object, key);
  if (!value && fallback) return *fallback;
  std::optional<E> found;
  if (value && value->is_string()) found = coverEnumFromName<E>(jsonToQString(value->get_ref<const std::string&>()));
  if (!found) throw coverJsonError(key, valueOf(value), "Unsupported value.");
  return *found;
}

// A UUID given as text; its form is checked when the value is validated.
std::optional<QString> uuidText(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw coverJsonError(key, *value, "Expected a UUID string.");
  return jsonToQString(value->get_ref<const std::string&>());
}

// The pointer refers into the given object, so it is valid only while that object lives unchanged;
// null means missing or null.
const Json* optionalObject(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (value && !value->is_object()) throw coverJsonError(key, *value, "Expected an object.");
  return value;
}

const Json& requiredObject(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value || !value->is_object()) throw coverJsonError(key, valueOf(value), "Expected an object.");
  return *value;
}

// A missing crop gives the default PrintCoverCrop; a present one goes through the crop's own
// reader.
PrintCoverCrop readCrop(const Json& object) {
  const Json* value = optionalObject(object, "crop");
  return value ? PrintCoverCrop::fromJson(*value) : PrintCoverCrop{};
}

// Fills the fields shared by both element kinds. Id, surface, order and frame are required, while
// rotation, opacity and the lock have fallbacks. Ranges are not checked here, so each caller must
// finish with validated(). The order of the reads decides which of several errors is reported.
template <typename Element>
void readBase(Element& e, const Json& object) {
  e.id = readText(object, "id");
  e.surface = member<CoverSurface>(object, "surface");
  e.sortOrder = integer(object, "sortOrder");
  e.x = number(object, "x");
  e.y = number(object, "y");
  e.width = number(object, "width");
  e.height = number(object, "height");
  e.rotationDegrees = numberOr(object, "rotationDegrees", 0);
  e.opacity = numberOr(object, "opacity", 1);
  e.locked = booleanOr(object, "locked", false);
}

void requireObject(const Json& value, const char* name) {
  if (!value.is_object()) throw coverJsonError(name, value, "Expected an object.");
}

// Reads the flat version-1 fields through PrintCoverSpec, then spreads them over the surfaces.
// Prose pagination stays absent, and the element list stays empty unless the old cover had spine
// text.
CoverComposition migratedFromVersionOne(const Json& object) {
  const PrintCoverSpec spec = PrintCoverSpec::fromJson(object);
  CoverComposition c;
  c.paperPreset = spec.paperPreset;
  c.customCaliperPtPerPage = spec.customCaliperPtPerPage;
  c.bleedPt = spec.bleedPt;
  c.safeMarginPt = spec.safeMarginPt;
  c.front = {spec.frontBackground, spec.frontAssetId, spec.frontCrop};
  c.back = {spec.backBackground, spec.backAssetId, spec.backCrop};
  // The spine gets a colour only, since validated() rejects artwork on it.
  c.spine = {spec.spineBackground, std::nullopt, {}};
  c.showBarcodeGuide = spec.showBarcodeGuide;
  if (spec.spineText) {
    CoverTextElement spineText;
    // The id is taken from the stored object, not from the parsed spec, so it does not depend on
    // defaults filled in by the reader.
    spineText.id = coverStableElementId(object);
    spineText.surface = CoverSurface::spine;
    // As the only element on the spine it must have order 0, because the orders of a surface have
    // to start from zero.
    spineText.sortOrder = 0;
    spineText.x = 0;
    spineText.y = 0;
    // A frame from 0,0 with size 1 by 1 covers the whole trim box of the spine. With the quarter
    // turn below, the text is laid out along the frame's height.
    spineText.width = 1;
    spineText.height = 1;
    spineText.rotationDegrees = 90;
    spineText.text = *spec.spineText;
    spineText.fontKey = QStringLiteral("liberationSerif");
    spineText.fontSizePt = spec.spineFontSizePt;
    spineText.lineHeight = 1.2;
    spineText.color = spec.spineTextColor;
    spineText.alignment = CoverTextAlignment::center;
    c.elements.push_back(spineText);
  }
  return c.validated();
}

}  // namespace
}  // namespace cover_composition_json

// Expects an object already checked by the caller, as the composition reader does with
// requiredObject().
CoverSurfaceSpec CoverSurfaceSpec::fromJson(const Json& object) {
  using namespace cover_composition_json;
  CoverSurfaceSpec s;
  if (const Json* background = present(object, "background")) {
    // Reported under "color", the name validated() uses for the same field, not under the key
    // "background".
    if (!background->is_string()) throw coverJsonError("color", *background, "Expected #RRGGBB.");
    s.background = jsonToQString(background->get_ref<const std::string&>());
  }
  s.assetId = uuidText(object, "assetId");
  s.crop = readCrop(object);
  return s.validated();
}

// Font, size, line height, colour and alignment are required although the struct has defaults for
// them; only letter spacing, bold and italic may be left out.
CoverTextElement CoverTextElement::fromJson(const Json& object) {
  using namespace cover_composition_json;
  requireObject(object, "element");
  CoverTextElement e;
  readBase(e, object);
  e.text = readText(object, "text");
  e.fontKey = readText(object, "fontKey");
  e.fontSizePt = number(object, "fontSizePt");
  e.lineHeight = number(object, "lineHeight");
  e.letterSpacingPt = numberOr(object, "letterSpacingPt", 0);
  e.bold = booleanOr(object, "bold", false);
  e.italic = booleanOr(object, "italic", false);
  e.color = readText(object, "color");
  e.alignment = member<CoverTextAlignment>(object, "alignment");
  return e.validated();
}

CoverImageElement CoverImageElement::fromJson(const Json& object) {
  using namespace cover_composition_json;
  requireObject(object, "element");
  CoverImageElement e;
  readBase(e, object);
  // Read with readText() because the asset is mandatory here, unlike the optional artwork of a
  // surface.
  e.assetId = readText(object, "assetId");
  e.crop = readCrop(object);
  e.fit = member<CoverImageFit>(object, "fit", CoverImageFit::cover);
  if (const Json* alt = present(object, "altTextOverride")) {
    if (!alt->is_string()) throw coverJsonError("text", *alt, "Expected a string.");
    const QString trimmed = jsonToQString(alt->get_ref<const std::string&>()).trimmed();
    // Blank text counts as no override, so the asset's own alternative text stays in use: "  Sea "
    // becomes "Sea", and "   " leaves the field empty.
    if (!trimmed.isEmpty()) e.altTextOverride = trimmed;
  }
  return e.validated();
}

CoverElement coverElementFromJson(const Json& object) {
  using namespace cover_composition_json;
  requireObject(object, "element");
  // The type has no fallback, so a missing or unknown one fails under "type" before any other
  // field is read.
  switch (member<CoverElementType>(object, "type")) {
    case CoverElementType::text: return CoverTextElement::fromJson(object);
    case CoverElementType::image: break;
  }
  return CoverImageElement::fromJson(object);
}

CoverPaginationCache CoverPaginationCache::fromJson(const Json& object) {
  using namespace cover_composition_json;
  CoverPaginationCache c;
  c.inputFingerprint = readText(object, "inputFingerprint");
  c.pageCount = integer(object, "pageCount");
  const Json* at = present(object, "calculatedAt");
  try {
    // Thrown only to reach the catch below, so that a missing, non-text or unparsable time gives
    // one and the same error.
    if (!at || !at->is_string()) throw FormatError(QStringLiteral("not text"));
    c.calculatedAt = Timestamp::parseIso(at->get_ref<const std::string&>());
  } catch (const Error&) {
    throw coverJsonError("calculatedAt", valueOf(at), "Expected an ISO-8601 timestamp.");
  }
  return c.validated();
}

ProseCoverPagination ProseCoverPagination::fromJson(const Json& object) {
  using namespace cover_composition_json;
  ProseCoverPagination p;
  p.mode = member<CoverPageCountMode>(object, "mode", CoverPageCountMode::automatic);
  p.draftId = uuidText(object, "draftId");
  // Read whatever the mode is; validated() then decides whether the two fit. Automatic mode with a
  // count of 120 reads without error here and is rejected there.
  p.manualPageCount = optionalInteger(object, "manualPageCount");
  if (const Json* cache = optionalObject(object, "lastCalculated")) p.lastCalculated = CoverPaginationCache::fromJson(*cache);
  return p.validated();
}

CoverComposition CoverComposition::fromJson(const Json& object) {
  using namespace cover_composition_json;
  requireObject(object, "composition");
  const Json* version = present(object, "version");
  // Must be decided before "surfaces" is required, since version 1 goes through a different
  // reader. The comparison is numeric, so 2.0 counts as 2, while the text "2" fails as a version.
  if (!version || (version->is_number() && *version == 1)) return migratedFromVersionOne(object);
  if (!(version->is_number() && *version == 2)) throw coverJsonError("version", *version);

  const Json& surfaces = requiredObject(object, "surfaces");
  const Json* elements = present(object, "elements");
  // The list is required even when a cover has no elements: [] is accepted, a missing or null one
  // is not.
  if (!elements || !elements->is_array()) throw coverJsonError("elements", valueOf(elements), "Expected a list.");

  CoverComposition c;
  c.paperPreset = member<PrintCoverPaperPreset>(object, "paperPreset", PrintCoverPaperPreset::kdpWhite);
  c.customCaliperPtPerPage = optionalNumber(object, "customCaliperPtPerPage");
  c.bleedPt = numberOr(object, "bleedPt", 9);
  c.safeMarginPt = numberOr(object, "safeMarginPt", 18);
  // Each nested reader validates its own part, so the first bad part in reading order is the one
  // reported.
  c.front = CoverSurfaceSpec::fromJson(requiredObject(surfaces, "front"));
  c.back = CoverSurfaceSpec::fromJson(requiredObject(surfaces, "back"));
  c.spine = CoverSurfaceSpec::fromJson(requiredObject(surfaces, "spine"));
  c.elements.reserve(elements->size());
  for (const Json& element : *elements) c.elements.push_back(coverElementFromJson(element));
  c.showBarcodeGuide = booleanOr(object, "showBarcodeGuide", true);
  if (const Json* pagination = optionalObject(object, "prosePagination")) {
    c.prosePagination = ProseCoverPagination::fromJson(*pagination);
  }
  // Adds the checks that span several parts, such as spine artwork, duplicate ids and the orders
  // of each surface.
  return c.validated();
}

// Changing the seeds, their order or the number mode would give already stored covers a different
// id on their next load.
QString coverStableElementId(const Json& versionOneObject) {
  const QByteArray canonical = canonicalJson(versionOneObject, CanonicalNumbers::asRead);
  QString hex;
  for (std::uint32_t seed : {0x811C9DC5u, 0x9E3779B9u, 0x85EBCA6Bu, 0xC2B2AE35u}) {
    // Padding each hash to eight digits keeps the text at exactly 32, so the fixed positions cut
    // below hold even for a hash with leading zeros.
    hex += QStringLiteral("%1").arg(fnv1a32(canonical, seed), 8, 16, QLatin1Char('0'));
  }
  // 8-4-4-4-12, with the version digit 5 and the variant digit a in their places.
  return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + u'5' + hex.mid(13, 3) + u'-' + u'a' + hex.mid(17, 3) + u'-' +
         hex.mid(20, 12);
}

std::optional<FixedLayoutPrintCoverValue> FixedLayoutPrintCoverValue::fromJsonString(
    const std::optional<QString>& text) {
  // Only absent or blank text means no cover. The text "null" parses but is not an object, so it
  // throws, and "{}" has no version and goes to the version-1 migration.
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  const Json value = parseJson(text->toUtf8());
  if (!value.is_object()) throw FormatError(QStringLiteral("Print-cover settings must be an object."));
  return FixedLayoutPrintCoverValue{CoverComposition::fromJson(value)};
}

// Validates first because toJson() does not, so an invalid composition throws here instead of
// being written.
QString FixedLayoutPrintCoverValue::toJsonString() const {
  return QString::fromUtf8(dumpJson(composition.validated().toJson()));
}

}  // namespace qv
