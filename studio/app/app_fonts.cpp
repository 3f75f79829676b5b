#include "studio/app/app_fonts.h"

#include "studio/screenplay/script_font.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace qv {

void loadAppFonts(const QString& assetsDirectory) {
  const QDir fonts(assetsDirectory + QStringLiteral("/fonts"));
  for (const char* face : {"Inter-Regular.otf", "Inter-Italic.otf", "Inter-Medium.otf", "Inter-SemiBold.otf",
                           "Inter-Bold.otf", "Inter-ExtraBold.otf"}) {
    QFontDatabase::addApplicationFont(fonts.filePath(QLatin1String(face)));
  }
  registerScriptFonts(fonts.path());
  // The family may also come from the system's fonts when the assets lack it.
  if (QFontDatabase::hasFamily(QStringLiteral("Inter"))) {
    QFont::insertSubstitution(QStringLiteral("Plus Jakarta Sans"), QStringLiteral("Inter"));
    QFont base(QStringLiteral("Inter"));
    base.setPixelSize(14);
    QApplication::setFont(base);
  }
}

}  // namespace qv
