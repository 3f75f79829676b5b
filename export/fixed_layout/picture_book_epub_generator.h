#pragma once

// The fixed-layout EPUB of a picture book.

#include "export/fixed_layout/picture_book_preflight.h"

namespace qv {

class PictureBookEpubGenerator {
 public:
  PictureBookEpubGenerator() = delete;

  // The print checks, then the title, the pages and the digital cover.
  static std::vector<PictureBookPreflightIssue> preflight(const PictureBookOutputSources& sources) {
    return pictureBookEpubPreflight(sources);
  }
};

}  // namespace qv
