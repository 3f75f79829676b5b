#pragma once

// The print PDF of a picture book: the book mapped onto the fixed-layout export model and drawn by
// the one fixed-layout print writer under the picture book's rules. Every sheet is the trim size plus
// the bleed on every side; pictures at a trim edge reach into the bleed, crops are stretched to their
// frames, text is one run in Liberation Sans clamped to 4..200 points, and crop marks are drawn on
// request when there is a bleed.

#include "export/fixed_layout/picture_book_preflight.h"

#include <memory>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class FontBytesLoader;

class PictureBookPdfGenerator {
 public:
  PictureBookPdfGenerator() = delete;

  // The checks that matter for print, in reading order.
  static std::vector<PictureBookPreflightIssue> preflight(const PictureBookOutputSources& sources) {
    return pictureBookPrintPreflight(sources);
  }
  // The PDF's bytes, titled with the book's title and signed with its creator. Throws Error
  // "Picture-book export has unavailable illustrations." on a blocking finding (nothing is drawn),
  // and the font loader's error for a face it cannot give.
  static QCoro::Task<QByteArray> generate(PictureBookOutputSources sources, std::shared_ptr<FontBytesLoader> fonts,
                                          bool includeCropMarks);
};

}  // namespace qv
