#pragma once

// Answers the palette's import and export commands with this folder's dialogs; the start-up calls it
// once (studio/app's registerStudioFeatures).

namespace qv {

void registerImportExportPaletteCommands();

}  // namespace qv
