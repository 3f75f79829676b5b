#pragma once

// The typed values of a comic page's panels: the panel style read from and written to
// ComicPanel::styleJson, and the panel with its frame and the elements it owns.

#include "export/fixed_layout/comic_element_data.h"
#include "export/fixed_layout/comic_layout_json.h"
#include "export/fixed_layout/normalized_rect.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// The eight fixed arrangements of ComicPanelTemplates::create.
enum class ComicPanelTemplate {
  single,
  horizontalHalves,
  verticalHalves,
  horizontalThirds,
  verticalThirds,
  fourGrid,
  sixGrid,
  splashInsets,
};

struct ComicPanelStyle {
  QString borderColor = QStringLiteral("#000000");
  double borderWidth = 2;
  double cornerRadius = 0;
  double gutter = 8;
  bool clipContent = true;
  std::optional<QString> backgroundColor;
  JsonObjectValue extra;  // style keys not listed above, in their stored order

  // Numbers fall back to their defaults and are not clamped; a wrong JSON kind under "borderColor",
  // "clipContent" or "backgroundColor" throws TypeError.
  static ComicPanelStyle fromJson(const Json& map);
  // The extra keys first, then the fields above in order; "backgroundColor" only when set.
  Json toJson() const;
  QString toText() const;

  struct Changes {
    std::optional<QString> borderColor{};
    std::optional<double> borderWidth{};
    std::optional<double> cornerRadius{};
    std::optional<double> gutter{};
    std::optional<bool> clipContent{};
    std::optional<QString> backgroundColor{};
    bool clearBackgroundColor = false;  // wins over a given backgroundColor
  };
  ComicPanelStyle copyWith(const Changes& changes) const;

  bool operator==(const ComicPanelStyle&) const = default;
  std::size_t hash() const;
};

struct ComicPanelData {
  QString id;
  std::int64_t sortOrder = 0;  // paint order among the page's panels
  std::int64_t readingOrder = 0;
  NormalizedRect frame;  // fractions of the page
  double rotationDegrees = 0;
  ComicPanelStyle style;
  std::vector<ComicElementData> elements;  // those owned by this panel, in the page's element order

  struct Changes {
    std::optional<QString> id{};
    std::optional<std::int64_t> sortOrder{};
    std::optional<std::int64_t> readingOrder{};
    std::optional<NormalizedRect> frame{};
    std::optional<double> rotationDegrees{};
    std::optional<ComicPanelStyle> style{};
    std::optional<std::vector<ComicElementData>> elements{};
  };
  ComicPanelData copyWith(const Changes& changes) const;

  bool operator==(const ComicPanelData&) const = default;
  std::size_t hash() const;
};

}  // namespace qv
