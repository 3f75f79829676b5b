#include "export/pdf/pdf_font_cache.h"

#include "export/format/font_bytes_loader.h"

#include <QFuture>
#include <QMutex>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <unordered_map>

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

}  // namespace
}  // namespace pdf_font_cache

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
