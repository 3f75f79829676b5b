#pragma once

#include <QFont>

namespace qv {

// Script text sets in "Courier" 12 pt at 1.4 times the line height. The family name is mapped to
// Courier Prime when the studio has it, else to Liberation Mono, which matches Courier's metrics.
QFont scriptFont();
// Loads the Courier Prime faces found in `fontsDirectory` (the assets' fonts) and maps "Courier" to the
// best family at hand. Start-up calls it once; scriptFont() maps the name itself when nobody did.
void registerScriptFonts(const QString& fontsDirectory);
inline constexpr int kScriptLineHeightPercent = 140;

}  // namespace qv
