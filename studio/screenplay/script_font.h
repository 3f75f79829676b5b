#pragma once

#include <QFont>

namespace qv {

// Script text sets in "Courier" 12 pt at 1.4 times the line height. The family name is mapped to
// Courier Prime when the studio has it, else to Liberation Mono, which matches Courier's metrics.
QFont scriptFont();
inline constexpr int kScriptLineHeightPercent = 140;

}  // namespace qv
