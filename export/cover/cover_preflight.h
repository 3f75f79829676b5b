#pragma once

// What a printer would reject in a print cover, or what the author should look at, before it is
// exported: an invalid composition, too few pages, impossible dimensions, empty covers, missing,
// broken or low-resolution artwork, missing alternative text, elements crossing the safe area, text
// that does not fit its frame, spine text on thin books, a stale manual page count and a barcode guide
// without an ISBN. The run only reads the document and reports; it never throws.

#include "export/cover/cover_composition.h"
#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

struct CoverRenderDocument;

enum class PrintCoverIssueSeverity { error, warning };

struct CoverCompositionIssue {
  QString code;  // stable: "missing_image_asset"
  PrintCoverIssueSeverity severity = PrintCoverIssueSeverity::error;
  QString message;  // shown to the author
  QString ownerId;  // the render document's id
  std::optional<CoverSurface> surface{};
  std::optional<QString> elementId{};

  bool operator==(const CoverCompositionIssue&) const = default;

  // {"code", "severity", "message", "ownerId", "surface", "elementId"}, absent values as null.
  Json toJson() const;
};

class CoverCompositionPreflight {
 public:
  CoverCompositionPreflight() = delete;

  // The findings in the order the checks are made: the composition, the page count, the geometry, each
  // surface (front, back, spine: empty, artwork, its safe area), each element in list order (safe area,
  // then artwork or text fit and spine text), the manual page count, the ISBN. An invalid composition
  // is the only finding. A spine whose width cannot be computed skips the size checks of its elements;
  // each asset's bytes are decoded once.
  static std::vector<CoverCompositionIssue> run(const CoverRenderDocument& document);
};

}  // namespace qv

template <>
struct qv::EnumTraits<qv::PrintCoverIssueSeverity> {
  static constexpr std::string_view name = "PrintCoverIssueSeverity";
  static constexpr auto members = std::to_array<std::string_view>({"error", "warning"});
};
