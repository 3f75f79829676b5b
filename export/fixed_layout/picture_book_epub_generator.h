#pragma once

// The fixed-layout EPUB of a picture book: the book mapped onto the fixed-layout export model and
// written by the one fixed-layout EPUB writer, which also makes its preview page.

#include "export/fixed_layout/comic_book_export_document.h"
#include "export/fixed_layout/picture_book_preflight.h"
#include "platform/core/timestamp.h"

#include <memory>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class FontBytesLoader;

class PictureBookEpubGenerator {
 public:
  PictureBookEpubGenerator() = delete;

  // The print checks, then the title, the pages and the digital cover.
  static std::vector<PictureBookPreflightIssue> preflight(const PictureBookOutputSources& sources) {
    return pictureBookEpubPreflight(sources);
  }
  // The EPUB's bytes. Throws Error "Picture-book EPUB export has blocking preflight issues." on a
  // blocking finding; the writer's own refusal and the font loader's errors reach the caller as they are.
  static QCoro::Task<QByteArray> generate(PictureBookOutputSources sources, std::shared_ptr<FontBytesLoader> fonts,
                                          Timestamp modified);
  // The preview page. Throws Error "Picture-book EPUB preview has blocking preflight issues.".
  static QString previewHtml(const PictureBookOutputSources& sources);

  // The book as export model, creator and language as given: every page in reading order with its
  // images and texts (other kinds left out), frames and sizes as stored, and every illustration of
  // the project, ordered by id, with its bytes when they were downloaded.
  static ComicBookExportDocument _toExportDocument(const PictureBookOutputSources& sources,
                                                   const std::optional<QString>& creator, const QString& language);
  static ComicBookExportElement _element(const PictureBookPageElement& element);
};

}  // namespace qv
