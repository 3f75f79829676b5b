#include "studio/screenplay/script_font.h"

#include <QFontDatabase>

namespace qv {

QFont scriptFont() {
  static const bool mapped = [] {
    for (const char* family : {"Courier Prime", "Liberation Mono"}) {
      if (QFontDatabase::hasFamily(QLatin1String(family))) {
        QFont::insertSubstitution(QStringLiteral("Courier"), QLatin1String(family));
        return true;
      }
    }
    return false;
  }();
  Q_UNUSED(mapped);
  QFont font(QStringLiteral("Courier"));
  font.setPointSize(12);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace qv
