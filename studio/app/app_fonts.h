#pragma once

#include <QString>

namespace qv {

// Loads the studio's typefaces from the assets' fonts folder and makes Inter the application font. Only
// the frame's faces and the screenplay faces are loaded, not the print fonts.
void loadAppFonts(const QString& assetsDirectory);

}  // namespace qv
