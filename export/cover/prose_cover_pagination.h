#pragma once

// The interior page count of a prose book's cover and its cache. The count is stored with the cover as
// the prose pagination's last calculation, keyed by a fingerprint of everything that shapes the
// interior PDF; while the fingerprint holds, the stored count is used and no interior is rendered.
// Also the stored cover text of a prose book, read and written.

#include "export/cover/cover_composition.h"
#include "platform/core/timestamp.h"
#include "platform/json/json_fwd.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct FormatSpec;
struct ProseInteriorInput;

enum class CoverPaginationStatusKind { calculating, cached, automatic, manual, mismatch };

struct CoverPaginationStatus {
  CoverPaginationStatusKind kind = CoverPaginationStatusKind::automatic;
  std::int64_t pageCount = 0;                       // the count the cover uses
  std::optional<std::int64_t> automaticPageCount{};  // the interior's, for manual and mismatch only

  bool operator==(const CoverPaginationStatus&) const = default;
};

// The 31 format fields that shape the interior, fonts by key, members by name, the trim size by its
// stored key ("6x9").
Json formatFingerprint(const FormatSpec& format);

// SHA-256, as 64 lower-case hex digits, of the canonical JSON of the draft, chapters (with their
// scenes), scene contents, matter pages and parts as records, the format fingerprint and the pen name.
// The book record is not part of it.
QString proseInteriorFingerprint(const ProseInteriorInput& input);

// Manual mode: the manual count, and "manual" when it equals the interior's, else "mismatch";
// otherwise "automatic" with the interior's count.
CoverPaginationStatus paginationStatusFor(const CoverComposition& composition, std::int64_t automaticPageCount);

// The count the stored calculation gives when its fingerprint equals `fingerprint`; none when the
// composition holds no calculation (missing) or one for other inputs (stale).
std::optional<std::int64_t> cachedPageCount(const CoverComposition& composition, const QString& fingerprint);

// The composition with a new calculation of `pageCount` for `fingerprint` at `calculatedAt` for the
// draft: mode and manual count kept, a new automatic pagination when it had none. Validated.
CoverComposition withFreshPagination(const CoverComposition& composition, const QString& draftId,
                                     const QString& fingerprint, std::int64_t pageCount, Timestamp calculatedAt);

// The page count a cover uses: the manual count in manual mode, else `automaticPageCount`.
std::int64_t coverPageCount(const CoverComposition& composition, std::int64_t automaticPageCount);

// A prose book's stored cover text: none for no text or blank text; otherwise JSON that must be an
// object, read strictly (FormatError for malformed JSON or another kind of value, the composition's
// ArgumentError for bad data).
std::optional<CoverComposition> decodeComposition(const std::optional<QString>& text);
// The validated composition as compact version-2 JSON.
QString encodeComposition(const CoverComposition& composition);

}  // namespace qv

template <>
struct qv::EnumTraits<qv::CoverPaginationStatusKind> {
  static constexpr std::string_view name = "CoverPaginationStatusKind";
  static constexpr auto members =
      std::to_array<std::string_view>({"calculating", "cached", "automatic", "manual", "mismatch"});
};
