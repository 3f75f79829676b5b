#include "studio/screenplay/script_font.h"

#include <QDir>
#include <QFontDatabase>

namespace qv {

namespace script_font {
namespace {

bool mapCourier() {
  for (const char* family : {"Courier Prime", "Liberation Mono"}) {
    if (QFontDatabase::hasFamily(QLatin1String(family))) {
      QFont::insertSubstitution(QStringLiteral("Courier"), QLatin1String(family));
      return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace script_font

void registerScriptFonts(const QString& fontsDirectory) {
  const QDir fonts(fontsDirectory);
  for (const QString& file : fonts.entryList({QStringLiteral("CourierPrime_*.ttf")}, QDir::Files)) {
    QFontDatabase::addApplicationFont(fonts.filePath(file));
  }
  script_font::mapCourier();
}

QFont scriptFont() {
  static const bool mapped = script_font::mapCourier();
  Q_UNUSED(mapped);
  QFont font(QStringLiteral("Courier"));
  font.setPointSize(12);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace qv
