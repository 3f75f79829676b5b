/*
 * Looks up paper labels and page thicknesses in one constant table, indexed by the preset's
 * numeric value.
 */
#include "export/cover/print_cover_paper.h"

namespace qv {

namespace print_cover_paper {
namespace {

// A new preset needs its row at the matching position, since both lookups cast the enum value
// straight to an index.
struct PaperRow {
  const char* label;
  double caliperPtPerPage;  // 0 for custom
};

// In the order of PrintCoverPaperPreset's members.
constexpr PaperRow kPapers[] = {
    {"KDP white", 0.162144},         {"KDP cream", 0.18},    {"KDP standard color", 0.162144},
    {"KDP premium color", 0.168984}, {"Custom caliper", 0},
};

}  // namespace
}  // namespace print_cover_paper

QString printCoverPaperLabel(PrintCoverPaperPreset preset) {
  return QString::fromUtf8(print_cover_paper::kPapers[std::size_t(preset)].label);
}

std::optional<double> printCoverPresetCaliperPtPerPage(PrintCoverPaperPreset preset) {
  // Leaving early keeps the custom row's 0 from being taken for a real thickness.
  if (preset == PrintCoverPaperPreset::custom) return std::nullopt;
  return print_cover_paper::kPapers[std::size_t(preset)].caliperPtPerPage;
}

}  // namespace qv
