#pragma once

#include <QFont>
#include <QStringList>

namespace qv {

// Script text sets in "Courier" 12 pt at 1.4 times the line height. The family name is mapped to
// Courier Prime when the studio has it, else to Liberation Mono, which matches Courier's metrics.
QFont scriptFont();
// The Courier Prime faces in `fontsDirectory` (the assets' fonts), for the start-up to load.
QStringList scriptFontFiles(const QString& fontsDirectory);
// Maps "Courier" to the best family at hand, once the faces are loaded; `loadedFamilies` are families
// known to be loaded, which need no look-up. Start-up calls it once; scriptFont() maps the name itself
// when nobody did.
void mapScriptFont(const QStringList& loadedFamilies = {});
inline constexpr int kScriptLineHeightPercent = 140;

}  // namespace qv
