#include "studio/app/app_fonts.h"

#include "studio/screenplay/script_font.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace qv {

void loadAppFonts(const QString& assetsDirectory) {
  const QDir fonts(assetsDirectory + QStringLiteral("/fonts"));
  bool inter = false;
  for (const char* face : {"Inter-Regular.otf", "Inter-Italic.otf", "Inter-Medium.otf", "Inter-SemiBold.otf",
                           "Inter-Bold.otf", "Inter-ExtraBold.otf"}) {
    // A face that loads is enough to know the family is there, without asking the whole font database.
    inter = QFontDatabase::addApplicationFont(fonts.filePath(QLatin1String(face))) >= 0 || inter;
  }
  registerScriptFonts(fonts.path());
  if (inter) {
    QFont::insertSubstitution(QStringLiteral("Plus Jakarta Sans"), QStringLiteral("Inter"));
    QFont base(QStringLiteral("Inter"));
    base.setPixelSize(14);
    QApplication::setFont(base);
  }
}

}  // namespace qv
