#include "export/pdf/pdf_font_cache.h"

#include "export/format/folder_font_loader.h"
#include "export/format/font_bytes_loader.h"

#include <fontconfig/fontconfig.h>

#include <QFileInfo>

#include <QFuture>
#include <QMutex>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <unordered_map>

#include "platform/core/errors.h"

namespace qv {

namespace pdf_font_cache {
namespace {

using FontFuture = QFuture<std::shared_ptr<const PdfFont>>;

// Finished and running loads by file name. A finished entry stays for the life of the process.
struct Cache {
  QMutex mutex;
  std::unordered_map<QString, FontFuture> fonts;
};

Cache& cache() {
  static Cache* const instance = new Cache;  // never destroyed: fonts may be in use while the process ends
  return *instance;
}

// The files of the installed fonts that have `code`, best first as fontconfig sorts them.
QStringList systemFilesFor(char32_t code) {
  static QMutex mutex;
  QMutexLocker lock(&mutex);
  QStringList files;
  if (!FcInit()) return files;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, FcChar32(code));
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  for (int i = 0; fonts && i < fonts->nfont && files.size() < 3; ++i) {
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, code))
      continue;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(file));
    // Font collections hold several faces in one file; the writers take single-face files only.
    if (path.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive) || path.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive))
      files << path;
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return files;
}

}  // namespace
}  // namespace pdf_font_cache

QCoro::Task<std::shared_ptr<const PdfFont>> PdfFontCache::systemFontFor(char32_t code) {
  for (const QString& path : pdf_font_cache::systemFilesFor(code)) {
    const QFileInfo file(path);
    try {
      QCoro::Task<std::shared_ptr<const PdfFont>> loading =
          font(std::make_shared<FolderFontLoader>(file.path()), file.fileName());
      std::shared_ptr<const PdfFont> found = co_await std::move(loading);
      // A file of the same name loaded before from elsewhere may not be this one.
      if (found->supportsCharacter(code)) co_return found;
    } catch (const Error&) {
      // Unreadable or no usable font: the next one.
    }
  }
  co_return std::shared_ptr<const PdfFont>();
}

QCoro::Task<std::shared_ptr<const PdfFont>> PdfFontCache::font(std::shared_ptr<FontBytesLoader> loader,
                                                               QString fileName) {
  auto& cache = pdf_font_cache::cache();
  std::optional<pdf_font_cache::FontFuture> known;
  auto promise = std::make_shared<QPromise<std::shared_ptr<const PdfFont>>>();
  {
    QMutexLocker lock(&cache.mutex);
    const auto it = cache.fonts.find(fileName);
    if (it != cache.fonts.end()) {
      known = it->second;
    } else {
      cache.fonts.emplace(fileName, promise->future());
      promise->start();
    }
  }
  if (known) {
    if (known->isFinished()) co_return known->result();
    co_return co_await *known;
  }
  try {
    QByteArray bytes = co_await loader->load(fileName);
    auto font = std::make_shared<const PdfFont>(fileName, std::move(bytes));
    promise->addResult(font);
    promise->finish();
    co_return font;
  } catch (...) {
    {
      QMutexLocker lock(&cache.mutex);
      cache.fonts.erase(fileName);
    }
    promise->setException(std::current_exception());
    promise->finish();
    throw;
  }
}

}  // namespace qv
