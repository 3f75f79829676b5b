#pragma once

// A typed, read-only view of a comic book's stored records: spreads, pages, and each page's panels
// and elements decoded from their JSON texts. Lists keep the order of the records they were read
// from; nothing is sorted here.

#include "export/fixed_layout/comic_element_data.h"
#include "export/fixed_layout/comic_panel_data.h"
#include "platform/core/timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

struct ComicBookDocument;
struct ComicBookPage;
struct ComicBookSpread;

struct ComicPageData {
  QString id;
  std::int64_t sortOrder = 0;
  QString backgroundColor;  // "#RRGGBB"
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt;
  std::vector<ComicPanelData> panels;
  // The elements directly on the page; those of a panel sit in that panel's elements.
  std::vector<ComicElementData> elements;

  bool operator==(const ComicPageData&) const = default;
};

struct ComicSpreadData {
  QString id;
  std::int64_t sortOrder = 0;
  std::vector<ComicPageData> pages;

  bool operator==(const ComicSpreadData&) const = default;
};

struct ComicBookLayout {
  QString id;
  QString title;
  std::vector<ComicSpreadData> spreads;

  bool operator==(const ComicBookLayout&) const = default;

  // Reads every given spread in turn. Throws the first page's failure (see _pageFromStorage).
  static ComicBookLayout fromStorage(const ComicBookDocument& document, const std::vector<ComicBookSpread>& spreads);
};

namespace comic_layout {

ComicSpreadData _spreadFromStorage(const ComicBookSpread& spread);
// Throws FormatError("panel geometry must be a JSON object." / "panel style must be a JSON object.")
// for a panel, and an element's read failure. An element whose panel is not on this page is in
// neither list.
ComicPageData _pageFromStorage(const ComicBookPage& page);

}  // namespace comic_layout
}  // namespace qv
