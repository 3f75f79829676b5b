/*
 * Points the folder loader at the fonts folder inside the assets directory and creates the shared
 * instance on first use.
 */
#include "studio/services/root_bundle_font_loader.h"

#include "studio/theme/assets_directory.h"

namespace qv {

RootBundleFontLoader::RootBundleFontLoader() : FolderFontLoader(assetsDirectory() + QStringLiteral("/fonts")) {}

std::shared_ptr<FontBytesLoader> RootBundleFontLoader::shared() {
  static const std::shared_ptr<FontBytesLoader> loader = std::make_shared<RootBundleFontLoader>();
  return loader;
}

}  // namespace qv
