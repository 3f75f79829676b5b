#pragma once

// The studio's font files for the writers: the font assets under assets/fonts, read again on every
// load (the prose PDF writer keeps its own cache). A name that is not a bare file name, or a file
// that is not there, fails the load with "The font file "<name>" could not be read.".

#include "export/format/folder_font_loader.h"

#include <memory>

namespace qv {

class RootBundleFontLoader : public FolderFontLoader {
 public:
  RootBundleFontLoader();

  // The one loader every export shares.
  static std::shared_ptr<FontBytesLoader> shared();
};

}  // namespace qv
