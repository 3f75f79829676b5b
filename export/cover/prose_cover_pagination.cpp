/*
 * Decides which interior page count a prose cover uses and when a stored count may be reused. The
 * interior's inputs are turned into canonical JSON and hashed; cachedPageCount() compares that
 * hash with the stored one, and withFreshPagination() stores a new pair after a calculation. A
 * manual count in the composition overrides the automatic one without touching the cache. The last
 * two functions convert the composition to and from its stored text.
 */
#include "export/cover/prose_cover_pagination.h"

#include "export/cover/prose_interior_input.h"
#include "export/format/format_spec.h"
#include "platform/json/canonical_json.h"
#include "platform/json/json.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

namespace qv {

namespace prose_cover_pagination_detail {
namespace {

std::string text(const QString& value) { return value.toStdString(); }

Json textOrNull(const std::optional<QString>& value) { return value ? Json(text(*value)) : Json(nullptr); }

template <RecordEnum E>
std::string member(E value) {
  return std::string(enumName(value));
}

template <class T>
Json recordList(const std::vector<T>& records) {
  Json out = Json::array();
  for (const T& record : records) out.push_back(toJson(record));
  return out;
}

}  // namespace
}  // namespace prose_cover_pagination_detail

// The result feeds the interior hash, so adding, renaming or dropping a key here changes the
// fingerprint of unchanged books and makes their stored counts stale. A new format setting that
// can move text between pages has to be added, or a change to it would leave an outdated count in
// use.
Json formatFingerprint(const FormatSpec& f) {
  using namespace prose_cover_pagination_detail;
  Json out = Json::object();
  out["bodyFont"] = text(f.bodyFont.key);
  out["headingFont"] = text(f.headingFont.key);
  out["baseFontSizePt"] = f.baseFontSizePt;
  out["lineHeight"] = f.lineHeight;
  out["textAlign"] = member(f.textAlign);
  out["firstLineIndent"] = f.firstLineIndent;
  out["blockParagraphs"] = f.blockParagraphs;
  out["chapterHeadingStyle"] = member(f.chapterHeadingStyle);
  out["chapterHeadingAlign"] = member(f.chapterHeadingAlign);
  out["chapterNumberFormat"] = member(f.chapterNumberFormat);
  out["chapterStartsRecto"] = f.chapterStartsRecto;
  out["dropCapEnabled"] = f.dropCapEnabled;
  out["dropCapLines"] = f.dropCapLines;
  // Absent values are written as null instead of being left out, so the set of keys stays the same
  // for each format.
  out["dropCapFont"] = f.dropCapFont ? Json(text(f.dropCapFont->key)) : Json(nullptr);
  out["firstLineSmallCapsWords"] = f.firstLineSmallCapsWords;
  out["sceneBreakStyle"] = member(f.sceneBreakStyle);
  out["sceneBreakGlyph"] = text(f.sceneBreakGlyph);
  out["sceneBreakOrnamentKey"] = textOrNull(f.sceneBreakOrnamentKey);
  out["sceneBreakCustomImagePath"] = textOrNull(f.sceneBreakCustomImagePath);
  out["trimSize"] = text(trimSizeKey(f.trimSize));
  out["marginTopPt"] = f.marginTopPt;
  out["marginBottomPt"] = f.marginBottomPt;
  out["marginInsidePt"] = f.marginInsidePt;
  out["marginOutsidePt"] = f.marginOutsidePt;
  out["mirrorMargins"] = f.mirrorMargins;
  out["runningHeaderEnabled"] = f.runningHeaderEnabled;
  out["runningHeaderContent"] = member(f.runningHeaderContent);
  out["pageNumbersEnabled"] = f.pageNumbersEnabled;
  out["pageNumberPosition"] = member(f.pageNumberPosition);
  out["frontMatterRomanNumerals"] = f.frontMatterRomanNumerals;
  out["backgroundImagePath"] = textOrNull(f.backgroundImagePath);
  return out;
}

QString proseInteriorFingerprint(const ProseInteriorInput& input) {
  using namespace prose_cover_pagination_detail;
  Json contents = Json::object();
  // A scene without content becomes null and one with empty text becomes "", so the two give
  // different fingerprints.
  for (const auto& [sceneId, content] : input.sceneContent) contents[text(sceneId.toString())] = textOrNull(content);
  Json inputs = Json::object();
  inputs["draft"] = toJson(input.draft);
  // Lists keep their order in the JSON, so moving a chapter, matter page or part changes the
  // fingerprint even when its content is the same.
  inputs["chapters"] = recordList(input.chapters);
  inputs["sceneContent"] = std::move(contents);  // canonical order: the keys are sorted when written
  inputs["frontMatter"] = recordList(input.frontMatter);
  inputs["parts"] = recordList(input.parts);
  inputs["format"] = formatFingerprint(input.format);
  inputs["authorName"] = textOrNull(input.authorName);
  // The digest is 32 bytes, written as 64 hex digits. The number style is part of the hashed text,
  // so changing it would invalidate the stored counts as well.
  const QByteArray digest =
      QCryptographicHash::hash(canonicalJson(inputs, CanonicalNumbers::formatDouble), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toHex());
}

CoverPaginationStatus paginationStatusFor(const CoverComposition& composition, std::int64_t automaticPageCount) {
  const auto& pagination = composition.prosePagination;
  // Manual mode without a stored count falls through to automatic.
  if (pagination && pagination->mode == CoverPageCountMode::manual && pagination->manualPageCount) {
    const std::int64_t manual = *pagination->manualPageCount;
    // A mismatch still uses the manual count: 200 entered against 212 calculated gives mismatch
    // with pageCount 200 and the 212 kept for comparison.
    return {manual == automaticPageCount ? CoverPaginationStatusKind::manual : CoverPaginationStatusKind::mismatch,
            manual, automaticPageCount};
  }
  return {CoverPaginationStatusKind::automatic, automaticPageCount, std::nullopt};
}

std::optional<std::int64_t> cachedPageCount(const CoverComposition& composition, const QString& fingerprint) {
  const auto& pagination = composition.prosePagination;
  // No calculation and a stale one look alike to the caller; either way the interior has to be
  // counted again.
  if (!pagination || !pagination->lastCalculated) return std::nullopt;
  if (pagination->lastCalculated->inputFingerprint != fingerprint) return std::nullopt;
  return pagination->lastCalculated->pageCount;
}

CoverComposition withFreshPagination(const CoverComposition& composition, const QString& draftId,
                                     const QString& fingerprint, std::int64_t pageCount, Timestamp calculatedAt) {
  // Starting from a default value lets a composition without pagination take the same path as one
  // that has it.
  const ProseCoverPagination pagination = composition.prosePagination.value_or(ProseCoverPagination{});
  // The fingerprint and the count are replaced together, since a count kept beside a newer
  // fingerprint would be taken as current.
  const ProseCoverPagination fresh = pagination.copyWith(
      {.draftId = Clearable<QString>(std::optional<QString>(draftId)),
       .lastCalculated = Clearable<CoverPaginationCache>(CoverPaginationCache{fingerprint, pageCount, calculatedAt})});
  return composition.copyWith({.prosePagination = Clearable<ProseCoverPagination>(fresh)}).validated();
}

std::int64_t coverPageCount(const CoverComposition& composition, std::int64_t automaticPageCount) {
  // Shares the manual-mode rule with the status, so the number shown and the number used cannot
  // differ.
  return paginationStatusFor(composition, automaticPageCount).pageCount;
}

std::optional<CoverComposition> decodeComposition(const std::optional<QString>& text) {
  const auto value = FixedLayoutPrintCoverValue::fromJsonString(text);
  if (!value) return std::nullopt;
  return value->composition;
}

QString encodeComposition(const CoverComposition& composition) {
  // Wraps the composition in the same value type that decodeComposition() reads, which keeps the
  // two directions in step.
  return FixedLayoutPrintCoverValue{composition}.toJsonString();
}

}  // namespace qv
