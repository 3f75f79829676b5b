/*
 * Checks a picture book for print, maps it with the EPUB generator's _toExportDocument and has
 * ComicBookPdfGenerator draw it under a fixed profile. The check fills a map of decoded pictures
 * that the writer then takes over. Only the print preflight runs here, so a missing title or cover
 * does not stop the PDF.
 */
#include "export/fixed_layout/picture_book_pdf_generator.h"

#include "export/fixed_layout/comic_book_pdf_generator.h"
#include "export/fixed_layout/picture_book_epub_generator.h"
#include "export/format/font_bytes_loader.h"
#include "export/worker_task.h"
#include "platform/core/errors.h"

#include <qcoro/qcorotask.h>

namespace qv {

QCoro::Task<QByteArray> PictureBookPdfGenerator::generate(PictureBookOutputSources sources,
                                                          std::shared_ptr<FontBytesLoader> fonts, bool includeCropMarks) {
  auto shared = std::make_shared<PictureBookOutputSources>(std::move(sources));
  // Shared with the worker, which writes into it; the lambda's own pointer keeps the map alive
  // until the check ends.
  auto decoded = std::make_shared<ComicBookDecodedImages>();
  // The check decodes every placed picture once, off the calling thread; the writer reuses them.
  QCoro::Task<bool> checking =
      onWorkerThread([shared, decoded] { return hasBlockingIssue(pictureBookPrintPreflight(*shared, decoded.get())); });
  if (co_await std::move(checking)) throw Error(QStringLiteral("Picture-book export has unavailable illustrations."));
  ComicBookExportDocument document =
      PictureBookEpubGenerator::_toExportDocument(*shared, shared->document.creator, shared->document.language);
  const ComicBookPdfProfile profile{.bleedAlways = true,
                                    .clampFrames = true,
                                    .picturesIntoBleed = true,
                                    .fontSizeRange = std::pair<double, double>(4, 200),
                                    .strictColors = true,
                                    .otherAlignment = Qt::AlignLeft};
  // The map can be moved out here because the awaited check has finished and nothing else reads
  // it.
  co_return co_await ComicBookPdfGenerator::generate(std::move(document), std::move(fonts), includeCropMarks,
                                                     std::move(*decoded), profile);
}

}  // namespace qv
