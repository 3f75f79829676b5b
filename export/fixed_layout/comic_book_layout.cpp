/*
 * Turns stored comic records into plain value structs from the top down: a book reads its spreads,
 * a spread its pages, a page its panels and elements. Ids become strings on the way, and an
 * optional list that is absent from a record gives an empty one. The only linking happens at page
 * level, where elements are decoded once and then shared out by comparing panel ids.
 */
#include "export/fixed_layout/comic_book_layout.h"

#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "platform/json/json.h"

namespace qv {

ComicBookLayout ComicBookLayout::fromStorage(const ComicBookDocument& document,
                                             const std::vector<ComicBookSpread>& spreads) {
  ComicBookLayout layout;
  layout.id = document.id.toString();
  layout.title = document.title;
  layout.spreads.reserve(spreads.size());
  for (const ComicBookSpread& spread : spreads) layout.spreads.push_back(comic_layout::_spreadFromStorage(spread));
  return layout;
}

namespace comic_layout {

ComicSpreadData _spreadFromStorage(const ComicBookSpread& spread) {
  ComicSpreadData data;
  data.id = spread.id.toString();
  data.sortOrder = spread.sortOrder;
  if (spread.pages) {
    data.pages.reserve(spread.pages->size());
    for (const ComicBookPage& page : *spread.pages) data.pages.push_back(_pageFromStorage(page));
  }
  return data;
}

ComicPageData _pageFromStorage(const ComicBookPage& page) {
  // Elements are decoded before the panels, so a page holding both a bad element and a bad panel
  // fails with the element's error.
  std::vector<ComicElementData> elements;
  if (page.elements) {
    elements.reserve(page.elements->size());
    for (const ComicElement& record : *page.elements) elements.push_back(ComicElementData::fromRecord(record));
  }

  ComicPageData data;
  data.id = page.id.toString();
  data.sortOrder = page.sortOrder;
  data.backgroundColor = page.backgroundColor;
  data.createdAt = page.createdAt;
  data.updatedAt = page.updatedAt;
  if (page.panels) {
    data.panels.reserve(page.panels->size());
    for (const ComicPanel& record : *page.panels) {
      const Json geometry = _jsonObject(record.geometryJson, QStringLiteral("panel geometry"));
      const Json style = _jsonObject(record.styleJson, QStringLiteral("panel style"));
      ComicPanelData panel;
      panel.id = record.id.toString();
      panel.sortOrder = record.sortOrder;
      panel.readingOrder = record.readingOrder;
      panel.frame = NormalizedRect::fromJson(geometry);
      panel.rotationDegrees = _numberAt(geometry, "rotationDegrees", 0);
      panel.style = ComicPanelStyle::fromJson(style);
      // Elements are copied here, not moved, because the same list is walked again for the next
      // panel and once more for the page below.
      for (const ComicElementData& element : elements) {
        if (element.panelId == panel.id) panel.elements.push_back(element);
      }
      data.panels.push_back(std::move(panel));
    }
  }
  // This is the last use of the list, so its entries can be moved out.
  for (ComicElementData& element : elements) {
    if (!element.panelId) data.elements.push_back(std::move(element));
  }
  return data;
}

}  // namespace comic_layout
}  // namespace qv
