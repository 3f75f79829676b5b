/*
 * Finds the script font files and builds the script font, with "Courier" substituted by the first
 * preferred family available. The substitution is registered with QFont for the whole application,
 * so it also affects other fonts that ask for "Courier".
 */
#include "studio/screenplay/script_font.h"

#include <QFile>
#include <QFontDatabase>

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>

namespace qv {

namespace script_font {
namespace {

// Order is preference: the first family found wins. Returns false, registering nothing, when
// neither is there.
bool mapCourier(const QStringList& loadedFamilies) {
  for (const char* family : {"Courier Prime", "Liberation Mono"}) {
    const QString name = QLatin1String(family);
    if (loadedFamilies.contains(name) || QFontDatabase::hasFamily(name)) {
      QFont::insertSubstitution(QStringLiteral("Courier"), name);
      return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace script_font

QStringList scriptFontFiles(const QString& fontsDirectory) {
  // Read as bare names: listing the whole fonts folder through QDir costs more than loading the faces
  // from the font cache.
  QStringList files;
  DIR* folder = ::opendir(QFile::encodeName(fontsDirectory).constData());
  if (!folder) return files;
  while (const dirent* entry = ::readdir(folder)) {
    if (::fnmatch("CourierPrime_*.ttf", entry->d_name, 0) == 0) {
      files.append(fontsDirectory + QLatin1Char('/') + QFile::decodeName(entry->d_name));
    }
  }
  ::closedir(folder);
  // readdir() promises no order, so sorting keeps the result stable.
  std::sort(files.begin(), files.end());
  return files;
}

void mapScriptFont(const QStringList& loadedFamilies) { script_font::mapCourier(loadedFamilies); }

QFont scriptFont() {
  // Runs on the first call only, even if mapScriptFont() was called before.
  static const bool mapped = script_font::mapCourier({});
  Q_UNUSED(mapped);
  QFont font(QStringLiteral("Courier"));
  font.setPointSize(12);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace qv
