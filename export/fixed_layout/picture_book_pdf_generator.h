#pragma once

// The print PDF of a picture book.

#include "export/fixed_layout/picture_book_preflight.h"

namespace qv {

class PictureBookPdfGenerator {
 public:
  PictureBookPdfGenerator() = delete;

  // The checks that matter for print, in reading order.
  static std::vector<PictureBookPreflightIssue> preflight(const PictureBookOutputSources& sources) {
    return pictureBookPrintPreflight(sources);
  }
};

}  // namespace qv
