#pragma once

// The papers a printed cover can wrap, with the thickness of one page of each, and the reading
// direction that decides on which side of the spine the front cover lies.

#include "client/protocol/record.h"

#include <QString>

#include <optional>

namespace qv {

// Stored by member name; the Cover Designer lists them in this order.
enum class PrintCoverPaperPreset { kdpWhite, kdpCream, kdpStandardColor, kdpPremiumColor, custom };

enum class PrintCoverReadingDirection { leftToRight, rightToLeft };

// The label the Cover Designer shows: "KDP white", "KDP cream", "KDP standard color",
// "KDP premium color", "Custom caliper".
QString printCoverPaperLabel(PrintCoverPaperPreset preset);

// Thickness of one page in points of the print-on-demand papers (0.002252 inch for white and standard
// colour, 0.0025 for cream, 0.002347 for premium colour, times 72); none for custom, whose caliper the
// cover itself stores.
std::optional<double> printCoverPresetCaliperPtPerPage(PrintCoverPaperPreset preset);

}  // namespace qv

template <>
struct qv::EnumTraits<qv::PrintCoverPaperPreset> {
  static constexpr std::string_view name = "PrintCoverPaperPreset";
  static constexpr auto members = std::to_array<std::string_view>(
      {"kdpWhite", "kdpCream", "kdpStandardColor", "kdpPremiumColor", "custom"});
};
template <>
struct qv::EnumTraits<qv::PrintCoverReadingDirection> {
  static constexpr std::string_view name = "PrintCoverReadingDirection";
  static constexpr auto members = std::to_array<std::string_view>({"leftToRight", "rightToLeft"});
};
