#include "studio/app/app_fonts.h"

#include "studio/screenplay/script_font.h"
#include "studio/theme/cached_font_faces.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace qv {

void loadAppFonts(const QString& assetsDirectory) {
  const QDir fonts(assetsDirectory + QStringLiteral("/fonts"));
  QStringList files;
  for (const char* face : {"Inter-Regular.otf", "Inter-Italic.otf", "Inter-Medium.otf", "Inter-SemiBold.otf",
                           "Inter-Bold.otf", "Inter-ExtraBold.otf"}) {
    files.append(fonts.filePath(QLatin1String(face)));
  }
  files.append(scriptFontFiles(fonts.path()));
  // Read from fontconfig's cache after the first start: measuring the faces is most of their cost.
  const QStringList loaded = addCachedApplicationFonts(files, fontFacesCacheFolder());
  mapScriptFont(loaded);
  // The family may also come from the system's fonts when the assets lack it.
  if (loaded.contains(QStringLiteral("Inter")) || QFontDatabase::hasFamily(QStringLiteral("Inter"))) {
    QFont::insertSubstitution(QStringLiteral("Plus Jakarta Sans"), QStringLiteral("Inter"));
    QFont base(QStringLiteral("Inter"));
    base.setPixelSize(14);
    QApplication::setFont(base);
  }
}

}  // namespace qv
