#pragma once

// The "Order" panel of the comic studio: the selected page's panels, and separately all of its
// readable elements, in reading order. Dragging a row gives new reading orders; paint order and
// geometry never change here.

#include "export/fixed_layout/comic_book_layout.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace qv {

namespace state {
class Ref;
}

class ReorderColumn;

class ComicReadingOrderPanel : public QWidget {
  Q_OBJECT
 public:
  // An element as the list shows it: the element, and the paint order of the panel holding it (none
  // for one on the page).
  struct ElementRow {
    ComicElementData element;
    std::optional<std::int64_t> panelSortOrder;
  };

  ComicReadingOrderPanel(std::shared_ptr<state::Ref> ref, std::function<void(ComicPageData)> onChanged,
                         QWidget* parent = nullptr);

  void setPage(const ComicPageData& page);

  // The panels by reading order, equal ones by id.
  static std::vector<ComicPanelData> sortedPanels(const ComicPageData& page);
  // The page's own elements, then each panel's, all by reading order, equal ones by id.
  static std::vector<ElementRow> sortedElements(const ComicPageData& page);
  // "Artwork", "Balloon: " and its text, ...; 45 characters or more are cut to 41 and "…".
  static QString label(const ComicElementData& element);
  // The page after dragging the panel row at `from` to `to`: its panels in paint order, each with the
  // reading order of its new row.
  static ComicPageData withPanelMoved(const ComicPageData& page, int from, int to);
  // The same for the element rows, numbered across the whole page.
  static ComicPageData withElementMoved(const ComicPageData& page, int from, int to);

  ReorderColumn* panelRows() const { return m_panels; }
  ReorderColumn* elementRows() const { return m_elements; }
  QLabel* noPanels() const { return m_noPanels; }
  QLabel* noElements() const { return m_noElements; }

 private:
  std::shared_ptr<state::Ref> m_ref;
  std::function<void(ComicPageData)> m_onChanged;
  ComicPageData m_page;
  bool m_shown = false;
  ReorderColumn* m_panels = nullptr;
  ReorderColumn* m_elements = nullptr;
  QLabel* m_noPanels = nullptr;
  QLabel* m_noElements = nullptr;
};

}  // namespace qv
