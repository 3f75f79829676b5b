/*
 * Shows a page's panels and elements as two draggable lists in reading order and reports a drop as
 * a whole changed page. The functions that apply a move repeat the sort used for display, so a
 * drop's row indexes name the items the author saw. A drop leaves m_page alone: the new page goes
 * to m_onChanged, and the lists follow once setPage receives it. Reading order is kept apart from
 * sortOrder, which supplies the panel numbers in the labels.
 */
#include "studio/comic_book/comic_reading_order_panel.h"

#include "studio/comic_book/reorder_column.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace comic_reading_order {
namespace {

// The id settles equal reading orders, so the rows do not depend on how the page stores its items:
// two items both at 0 with ids "a" and "b" list "a" first.
template <class T>
bool readsBefore(const T& a, const T& b) {
  if (a.readingOrder != b.readingOrder) return a.readingOrder < b.readingOrder;
  return a.id < b.id;
}

// A dense row: the badge with the position, the title and subtitle, and a drag handle.
QWidget* orderRow(const Theme& theme, const QString& key, int position, const QString& title, const QString& subtitle) {
  auto* row = new QWidget();
  row->setObjectName(key);
  row->setAccessibleName(title);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(6, 4, 6, 4);
  line->setSpacing(8);
  auto* badge = new QLabel(QString::number(position + 1), row);
  badge->setObjectName(QStringLiteral("badge"));
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(24, 24);
  badge->setStyleSheet(QStringLiteral("background: #DCE6FD; color: #1B1B21; border-radius: 12px; font-weight: 600;"));
  line->addWidget(badge);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  auto* name = new QLabel(title, row);
  name->setObjectName(QStringLiteral("title"));
  // Titles can hold the author's own words. Left to detect the format itself, QLabel would render
  // text that looks like markup instead of showing it as typed.
  name->setTextFormat(Qt::PlainText);
  name->setStyleSheet(QStringLiteral("color: #1B1B21;"));
  texts->addWidget(name);
  if (!subtitle.isEmpty()) {
    auto* sub = new QLabel(subtitle, row);
    sub->setObjectName(QStringLiteral("subtitle"));
    sub->setTextFormat(Qt::PlainText);
    sub->setStyleSheet(QStringLiteral("color: #5C5F6E; font-size: 11px;"));
    texts->addWidget(sub);
  }
  line->addLayout(texts, 1);
  auto* handle = new QLabel(row);
  handle->setPixmap(materialIcon(QStringLiteral("drag_indicator"), theme.inkBlack, 18).pixmap(18, 18));
  line->addWidget(handle);
  return row;
}

QLabel* orderNote(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// QScrollArea takes ownership of the content and moves it into its viewport, so the content's
// parent is the viewport and its grandparent the scroll area. setPage relies on that nesting.
QScrollArea* scrolling(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  return scroll;
}

}  // namespace
}  // namespace comic_reading_order

using namespace comic_reading_order;

std::vector<ComicPanelData> ComicReadingOrderPanel::sortedPanels(const ComicPageData& page) {
  std::vector<ComicPanelData> panels = page.panels;
  std::stable_sort(panels.begin(), panels.end(), readsBefore<ComicPanelData>);
  return panels;
}

// Merges the page's own elements and those inside panels into one sequence. A page element at 1
// therefore sits between two panel elements at 0 and 2. Each row remembers its panel's sortOrder,
// or none for an element placed directly on the page.
std::vector<ComicReadingOrderPanel::ElementRow> ComicReadingOrderPanel::sortedElements(const ComicPageData& page) {
  std::vector<ElementRow> rows;
  for (const ComicElementData& element : page.elements) rows.push_back({element, std::nullopt});
  for (const ComicPanelData& panel : page.panels)
    for (const ComicElementData& element : panel.elements) rows.push_back({element, panel.sortOrder});
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ElementRow& a, const ElementRow& b) { return readsBefore(a.element, b.element); });
  return rows;
}

QString ComicReadingOrderPanel::label(const ComicElementData& element) {
  // An element without text gets its prefix with nothing after it.
  const QString words = element.text.value_or(QString());
  QString label;
  switch (element.type) {
    case ComicElementType::artwork: label = QStringLiteral("Artwork"); break;
    case ComicElementType::balloon: label = QStringLiteral("Balloon: ") + words; break;
    case ComicElementType::caption: label = QStringLiteral("Caption: ") + words; break;
    case ComicElementType::soundEffect: label = QStringLiteral("Sound effect: ") + words; break;
    case ComicElementType::text: label = QStringLiteral("Page text"); break;
  }
  // The prefix counts towards the limit. "Balloon: " takes 9, so 36 characters of speech reach 45
  // and are cut to the first 32 plus an ellipsis, while 35 stay whole.
  if (label.size() >= 45) label = label.left(41) + QStringLiteral("\u2026");
  return label;
}

// Only readingOrder changes; sortOrder and thus the panel numbers stay. For panels a, b, c read as
// 0, 1, 2, moving row 2 to 0 gives c 0, a 1, b 2. The returned panels are stored by sortOrder, not
// by reading order.
ComicPageData ComicReadingOrderPanel::withPanelMoved(const ComicPageData& page, int from, int to) {
  const std::vector<ComicPanelData> order = ReorderColumn::moved(sortedPanels(page), from, to);
  ComicPageData out = page;
  std::stable_sort(out.panels.begin(), out.panels.end(),
                   [](const ComicPanelData& a, const ComicPanelData& b) { return a.sortOrder < b.sortOrder; });
  for (ComicPanelData& panel : out.panels)
    for (std::size_t i = 0; i < order.size(); ++i)
      if (order[i].id == panel.id) panel.readingOrder = std::int64_t(i);
  return out;
}

// Renumbers across the page and its panels together, but each element stays with its owner and in
// its stored place. With page element x at 0 and panel element y at 1, moving row 1 to 0 gives y 0
// and x 1, with y still in its panel. Elements are matched by id alone, so ids must be unique over
// the whole page.
ComicPageData ComicReadingOrderPanel::withElementMoved(const ComicPageData& page, int from, int to) {
  const std::vector<ElementRow> order = ReorderColumn::moved(sortedElements(page), from, to);
  auto renumber = [&](ComicElementData& element) {
    for (std::size_t i = 0; i < order.size(); ++i)
      if (order[i].element.id == element.id) element.readingOrder = std::int64_t(i);
  };
  ComicPageData out = page;
  for (ComicElementData& element : out.elements) renumber(element);
  for (ComicPanelData& panel : out.panels)
    for (ComicElementData& element : panel.elements) renumber(element);
  return out;
}

ComicReadingOrderPanel::ComicReadingOrderPanel(std::shared_ptr<state::Ref> ref,
                                               std::function<void(ComicPageData)> onChanged, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_onChanged(std::move(onChanged)) {
  setObjectName(QStringLiteral("comicReadingOrderPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  auto heading = [this](const QString& text) {
    auto* label = new QLabel(text, this);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
  };
  column->addWidget(heading(QStringLiteral("Panels")));
  auto* panelBox = new QWidget(this);
  auto* panelColumn = new QVBoxLayout(panelBox);
  panelColumn->setContentsMargins(0, 0, 0, 0);
  m_noPanels = orderNote(QStringLiteral("No panels on this page."), panelBox);
  m_panels = new ReorderColumn(2, panelBox);
  panelColumn->addWidget(m_noPanels);
  panelColumn->addWidget(scrolling(m_panels, panelBox), 1);
  column->addWidget(panelBox, 1);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  column->addWidget(heading(QStringLiteral("Elements")));
  auto* elementBox = new QWidget(this);
  auto* elementColumn = new QVBoxLayout(elementBox);
  elementColumn->setContentsMargins(0, 0, 0, 0);
  m_noElements = orderNote(QStringLiteral("No readable elements on this page."), elementBox);
  m_elements = new ReorderColumn(2, elementBox);
  elementColumn->addWidget(m_noElements);
  elementColumn->addWidget(scrolling(m_elements, elementBox), 1);
  column->addWidget(elementBox, 1);

  connect(m_panels, &ReorderColumn::rowMoved, this, [this](int from, int to) {
    if (m_onChanged) m_onChanged(withPanelMoved(m_page, from, to));
  });
  connect(m_elements, &ReorderColumn::rowMoved, this, [this](int from, int to) {
    if (m_onChanged) m_onChanged(withElementMoved(m_page, from, to));
  });
}

void ComicReadingOrderPanel::setPage(const ComicPageData& page) {
  // A drag in either list holds back both, since one m_page serves the two and a drop's indexes
  // must refer to the page its rows were made from.
  if (m_panels->dragging() || m_elements->dragging()) return;
  // Every change of the studio comes here; the rows are made again only when the page changed.
  if (m_shown && page == m_page) return;
  // Without this flag a first page equal to the initial m_page would count as already shown, and
  // the notes and lists would never get their visibility set.
  m_shown = true;
  m_page = page;
  const Theme& theme = themeOf(m_ref);
  std::vector<QWidget*> panels;
  int position = 0;
  // The badge gives the reading position and the title the panel's own number: a panel with
  // sortOrder 2 that is read first shows badge 1 beside "Panel 3".
  for (const ComicPanelData& panel : sortedPanels(page))
    panels.push_back(orderRow(theme, QStringLiteral("comic-order-panel-") + panel.id, position++,
                              QStringLiteral("Panel %1").arg(panel.sortOrder + 1), {}));
  m_noPanels->setVisible(panels.empty());
  // Two parents up is the scroll area, which is hidden whole so that only the note remains.
  // Emptiness has to be tested before setRows, because the vector is moved into it.
  m_panels->parentWidget()->parentWidget()->setVisible(!panels.empty());
  m_panels->setRows(std::move(panels));
  std::vector<QWidget*> elements;
  position = 0;
  // The subtitle tells where an element lives, as the list mixes owners: "Panel 1" for one inside
  // the panel with sortOrder 0, "Page" for one outside the panels.
  for (const ElementRow& row : sortedElements(page))
    elements.push_back(orderRow(theme, QStringLiteral("comic-order-element-") + row.element.id, position++,
                                label(row.element),
                                row.panelSortOrder ? QStringLiteral("Panel %1").arg(*row.panelSortOrder + 1)
                                                   : QStringLiteral("Page")));
  m_noElements->setVisible(elements.empty());
  m_elements->parentWidget()->parentWidget()->setVisible(!elements.empty());
  m_elements->setRows(std::move(elements));
}

}  // namespace qv
