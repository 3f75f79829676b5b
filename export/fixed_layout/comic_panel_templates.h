#pragma once

// The eight fixed panel arrangements a comic page can be laid out with: margins and gutters of 0.03
// of the page, panels numbered in reading order for the book's direction.

#include "export/fixed_layout/comic_panel_data.h"
#include "export/fixed_layout/reading_order.h"

#include <vector>

namespace qv {

class ComicPanelTemplates {
 public:
  ComicPanelTemplates() = delete;

  // New panels with fresh lower-case version-4 ids, the default style and no elements, in reading
  // order with sortOrder = readingOrder = position.
  static std::vector<ComicPanelData> create(ComicPanelTemplate panelTemplate, ReadingDirection direction);
};

}  // namespace qv
