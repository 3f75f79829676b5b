/*
 * Reads, checks, writes and hashes the version-1 cover settings. Reading goes through small
 * helpers that treat null like a missing key and either fall back or throw on a wrong kind,
 * depending on the field; the finished spec then passes through validated(), which holds the range
 * and colour rules. Writing does not validate, but it normalises colours and spine text the same
 * way reading does.
 */
#include "export/cover/print_cover_spec.h"

#include "export/cover/print_cover_json.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <cmath>

namespace qv {

namespace print_cover_spec {
namespace {

bool isColor(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  return pattern.match(text).hasMatch();
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Gives a null pointer for a missing key and for an explicit null, so the readers below need a
// single test for "absent". The pointer refers into the object and lives no longer than it does.
const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> optionalString(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw coverJsonError(key, *value, "Expected a string.");
  return jsonToQString(value->get_ref<const std::string&>());
}

PrintCoverCrop crop(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value) return {};
  if (!value->is_object()) throw coverJsonError(key, *value, "Expected an object.");
  return PrintCoverCrop::fromJson(*value);
}

// The fallback covers an absent value or one that is not a string. A string with the wrong content
// is kept for validated() to reject: "red" becomes "RED" and fails there, while 5 silently gives
// the fallback.
QString colorOr(const Json& object, const char* key, const char* fallback) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return QString::fromLatin1(fallback);
  return jsonToQString(value->get_ref<const std::string&>()).toUpper();
}

}  // namespace
}  // namespace print_cover_spec

PrintCoverSpec PrintCoverSpec::validated() const {
  frontCrop.validated();
  backCrop.validated();
  // Infinity would pass the sign checks and NaN would too, hence the finiteness tests. A bleed or
  // margin of 0 is allowed, a font size of 0 is not.
  if (!std::isfinite(bleedPt) || !std::isfinite(safeMarginPt) || !std::isfinite(spineFontSizePt) || bleedPt < 0 ||
      safeMarginPt < 0 || spineFontSizePt <= 0) {
    throw ArgumentError::forField(QStringLiteral("spec"), {}, QStringLiteral("Invalid cover measurements."));
  }
  // With a preset paper the stored caliper is not looked at, so a leftover value of -1 passes here
  // and fails once the paper is switched to custom.
  if (paperPreset == PrintCoverPaperPreset::custom &&
      !(customCaliperPtPerPage && std::isfinite(*customCaliperPtPerPage) && *customCaliperPtPerPage > 0)) {
    throw ArgumentError::forField(QStringLiteral("customCaliperPtPerPage"),
                                  coverValueText(customCaliperPtPerPage ? Json(*customCaliperPtPerPage) : Json()));
  }
  // The four colours share the field name "color" in the error, so the carried value is the clue
  // to which one failed.
  for (const QString* color : {&frontBackground, &backBackground, &spineBackground, &spineTextColor}) {
    if (!print_cover_spec::isColor(*color)) {
      throw ArgumentError::forField(QStringLiteral("color"), coverValueText(Json(color->toStdString())));
    }
  }
  return *this;
}

PrintCoverSpec PrintCoverSpec::fromJson(const Json& object) {
  using namespace print_cover_spec;
  if (!object.is_object()) throw coverJsonError("spec", object, "Expected an object.");

  QString presetName = QStringLiteral("kdpWhite");
  if (const Json* preset = member(object, "paperPreset")) {
    if (!preset->is_string()) throw coverJsonError("paperPreset", *preset, "Expected a string.");
    presetName = jsonToQString(preset->get_ref<const std::string&>());
  }
  // A missing or null version is accepted as version 1. The comparison is numeric, so 1.0 passes
  // as well, while the string "1" fails.
  if (const Json* version = member(object, "version"); version && !(version->is_number() && *version == 1)) {
    throw coverJsonError("version", *version);
  }
  const std::optional<PrintCoverPaperPreset> preset = coverEnumFromName<PrintCoverPaperPreset>(presetName);
  // The preset's kind is checked before the version but its name after it, so an object with
  // another version and an unknown paper name reports the version.
  if (!preset) throw coverJsonError("paperPreset", Json(presetName.toStdString()));

  PrintCoverSpec spec;
  spec.paperPreset = *preset;
  // A caliper of another kind is left unset instead of failing at once; validated() then complains
  // if the paper is custom.
  if (const Json* caliper = member(object, "customCaliperPtPerPage"); caliper && caliper->is_number()) {
    spec.customCaliperPtPerPage = caliper->get<double>();
  }
  spec.bleedPt = coverNumberOr(object, "bleedPt", 9);
  spec.safeMarginPt = coverNumberOr(object, "safeMarginPt", 18);
  spec.spineFontSizePt = coverNumberOr(object, "spineFontSizePt", 12);
  spec.frontAssetId = optionalString(object, "frontAssetId");
  spec.backAssetId = optionalString(object, "backAssetId");
  spec.frontCrop = crop(object, "frontCrop");
  spec.backCrop = crop(object, "backCrop");
  spec.frontBackground = colorOr(object, "frontBackground", "#FFFFFF");
  spec.backBackground = colorOr(object, "backBackground", "#FFFFFF");
  spec.spineBackground = colorOr(object, "spineBackground", "#FFFFFF");
  spec.spineTextColor = colorOr(object, "spineTextColor", "#000000");
  // Goes through the general text form, so a number or an object is accepted too; text that is
  // blank after trimming counts as no spine text.
  if (const Json* text = member(object, "spineText")) spec.spineText = trimmedOrNone(coverValueString(*text));
  if (const Json* guide = member(object, "showBarcodeGuide")) {
    if (!guide->is_boolean()) throw coverJsonError("showBarcodeGuide", *guide, "Expected a boolean.");
    spec.showBarcodeGuide = guide->get<bool>();
  }
  return spec.validated();
}

Json PrintCoverSpec::toJson() const {
  using namespace print_cover_spec;
  Json out = Json::object();
  out["version"] = 1;
  out["paperPreset"] = std::string(enumName(paperPreset));
  out["customCaliperPtPerPage"] = customCaliperPtPerPage ? Json(*customCaliperPtPerPage) : Json(nullptr);
  out["bleedPt"] = bleedPt;
  out["safeMarginPt"] = safeMarginPt;
  out["frontAssetId"] = coverTextOrNull(frontAssetId);
  out["backAssetId"] = coverTextOrNull(backAssetId);
  out["frontCrop"] = frontCrop.toJson();
  out["backCrop"] = backCrop.toJson();
  out["frontBackground"] = frontBackground.toUpper().toStdString();
  out["backBackground"] = backBackground.toUpper().toStdString();
  out["spineBackground"] = spineBackground.toUpper().toStdString();
  // Trimmed again because the field can be set directly, without passing through fromJson().
  out["spineText"] = coverTextOrNull(trimmedOrNone(spineText));
  out["spineTextColor"] = spineTextColor.toUpper().toStdString();
  out["spineFontSizePt"] = spineFontSizePt;
  out["showBarcodeGuide"] = showBarcodeGuide;
  return out;
}

size_t qHash(const PrintCoverSpec& s, size_t seed) noexcept {
  using ::qHash;
  // A present value is mixed in with a shifted seed, and an absent one leaves the running hash as
  // it is. Each result seeds the next step, so the order of the steps affects the hash.
  const auto optional = [](const auto& value, size_t h) { return value ? qHash(*value, h + 1) : h; };
  size_t h = qHashMulti(seed, int(s.paperPreset));
  h = optional(s.customCaliperPtPerPage, h);
  h = qHashMulti(h, s.bleedPt, s.safeMarginPt);
  h = optional(s.backAssetId, optional(s.frontAssetId, h));
  h = qHashMulti(h, s.frontCrop, s.backCrop, s.frontBackground, s.backBackground, s.spineBackground);
  h = optional(s.spineText, h);
  return qHashMulti(h, s.spineTextColor, s.spineFontSizePt, s.showBarcodeGuide);
}

}  // namespace qv
