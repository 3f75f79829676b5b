/*
 * Draws the spreads as a strip of tiles and turns clicks, drops and the add button into callbacks.
 * setSpreads sorts what it is given into m_sorted, and the row indexes of later clicks and drops
 * refer to that copy. Tiles are rebuilt only when ids, order or page counts differ; otherwise only
 * the highlight moves, through one fade shared by the tiles. A drop leaves m_sorted as it was: the
 * reordered list goes out through onReorder, and a later setSpreads brings in the result.
 */
#include "studio/comic_book/comic_page_rail.h"

#include "client/protocol/definitions/comic_book_page.h"
#include "studio/comic_book/reorder_column.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/highlight_fade.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace comic_page_rail {
namespace {

// One spread: a page-shaped box with its page count, and "Spread N" below.
class SpreadTile : public QWidget {
 public:
  // The position counts from 0 and is also the row asked of the fade, while people read it from 1:
  // position 2 is named comic-spread-2 and announced as "Spread 3".
  SpreadTile(std::shared_ptr<state::Ref> ref, int position, int pages, HighlightFade* fade, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)), m_position(position), m_pages(pages), m_fade(fade) {
    setObjectName(QStringLiteral("comic-spread-%1").arg(position));
    setAccessibleName(QStringLiteral("Spread %1, %2 pages").arg(position + 1).arg(pages));
  }
  QSize sizeHint() const override { return {140, 112}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Strength runs the tile from plain (0) to selected (1). At 0.5 the red channel is halfway
    // between 243 and 220 and the border opacity is 0.625; the pen is still 1 wide, as it thickens
    // only above 0.5.
    const double strength = m_fade ? m_fade->strength(m_position) : 0.0;
    QColor fill = QColor(0xF3, 0xF4, 0xF8);
    const QColor on = QColor(0xDC, 0xE6, 0xFD);
    fill.setRedF(fill.redF() + (on.redF() - fill.redF()) * strength);
    fill.setGreenF(fill.greenF() + (on.greenF() - fill.greenF()) * strength);
    fill.setBlueF(fill.blueF() + (on.blueF() - fill.blueF()) * strength);
    QColor border = theme.interfaceBlue;
    border.setAlphaF(0.25 + 0.75 * strength);
    painter.setPen(QPen(border, strength > 0.5 ? 2 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    // The box is centred by half its width of 52: in a tile 140 wide it spans 44 to 96. It ends at
    // 78, which leaves room for the caption starting at 82.
    const QRectF page(width() / 2.0 - 26, 10, 52, 68);
    painter.setPen(QPen(QColor(0x8E, 0x90, 0x9C), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(page);
    painter.setPen(theme.inkBlack);
    painter.drawText(page, Qt::AlignCenter, QString::number(m_pages));
    painter.drawText(QRectF(0, 82, width(), 24), Qt::AlignCenter, QStringLiteral("Spread %1").arg(m_position + 1));
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
  int m_position;
  int m_pages;
  HighlightFade* m_fade;
};

}  // namespace
}  // namespace comic_page_rail

using namespace comic_page_rail;

ComicPageRail::ComicPageRail(std::shared_ptr<state::Ref> ref, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("comicPageRail"));
  m_fade = new HighlightFade(std::chrono::milliseconds(kHighlightMs), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  auto* heading = new QLabel(QStringLiteral("PAGES"), this);
  heading->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; letter-spacing: 1.2px; color: #5C5F6E;"));
  column->addWidget(heading);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_tiles = new ReorderColumn(8, scroll);
  scroll->setWidget(m_tiles);
  column->addWidget(scroll, 1);
  m_add = QuorvantaDialog::actionButton(QStringLiteral("Add spread"), [this] {
    if (m_callbacks.onAddSpread) m_callbacks.onAddSpread();
  });
  m_add->setParent(this);
  m_add->setIcon(materialIcon(QStringLiteral("add"), m_add->palette().color(QPalette::ButtonText), 18));
  column->addWidget(m_add);

  connect(m_tiles, &ReorderColumn::rowClicked, this, [this](int index) {
    if (index >= 0 && std::size_t(index) < m_sorted.size() && m_callbacks.onSelectSpread)
      m_callbacks.onSelectSpread(m_sorted[std::size_t(index)]);
  });
  connect(m_tiles, &ReorderColumn::rowMoved, this, [this](int from, int to) {
    if (m_callbacks.onReorder) m_callbacks.onReorder(reordered(m_sorted, from, to));
  });
  // Tiles read their strength only while painting, so each step of the fade must repaint them. All
  // rows are updated because the old selection fades out while the new one fades in.
  connect(m_fade, &HighlightFade::changed, m_tiles, [this] {
    for (int i = 0; i < m_tiles->rowCount(); ++i) m_tiles->row(i)->update();
  });
}

// The indexes count positions in sorted order, so the list is sorted here exactly as in setSpreads
// before the move. With orders A 5, B 0, C 9, the rows are B, A, C; moving row 2 to 0 gives C 0, B
// 1, A 2.
std::vector<ComicBookSpread> ComicPageRail::reordered(const std::vector<ComicBookSpread>& spreads, int from, int to) {
  std::vector<ComicBookSpread> sorted = spreads;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ComicBookSpread& a, const ComicBookSpread& b) { return a.sortOrder < b.sortOrder; });
  sorted = ReorderColumn::moved(std::move(sorted), from, to);
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i].sortOrder = std::int64_t(i);
  return sorted;
}

void ComicPageRail::setSpreads(const std::vector<ComicBookSpread>& spreads, std::optional<Uuid> selectedSpreadId) {
  // The call is dropped whole, so m_sorted still matches the row indexes the drop will report.
  if (m_tiles->dragging()) return;  // a drag in progress keeps its rows until it drops
  std::vector<ComicBookSpread> sorted = spreads;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ComicBookSpread& a, const ComicBookSpread& b) { return a.sortOrder < b.sortOrder; });
  // The tiles are made again only when what they show changed; a new selection only fades.
  QString key;
  // Joining in sorted order makes the key change on a reorder as well as on a new id or page
  // count. A missing page list counts as 0 pages.
  for (const ComicBookSpread& spread : sorted)
    key += spread.id.toString() + QString::number(spread.pages ? spread.pages->size() : 0) + QLatin1Char('|');
  // Replaced even when the tiles stay, so that callbacks hand out the spreads as last given,
  // including edits the key does not cover.
  m_sorted = std::move(sorted);
  m_highlighted.reset();
  for (std::size_t i = 0; i < m_sorted.size(); ++i)
    if (selectedSpreadId && m_sorted[i].id == *selectedSpreadId) m_highlighted = int(i);
  // An id that matched no spread leaves m_highlighted empty, which goes to the fade as row -1.
  if (key == m_key && m_tiles->rowCount() == int(m_sorted.size())) {
    m_fade->setHighlightedRow(m_highlighted.value_or(-1), int(m_sorted.size()));
    return;
  }
  m_key = key;
  std::vector<QWidget*> rows;
  for (std::size_t i = 0; i < m_sorted.size(); ++i) {
    const ComicBookSpread& spread = m_sorted[i];
    rows.push_back(new SpreadTile(m_ref, int(i), spread.pages ? int(spread.pages->size()) : 0, m_fade, m_tiles));
  }
  m_tiles->setRows(std::move(rows));
  m_fade->setHighlightedRow(m_highlighted.value_or(-1), int(m_sorted.size()));
}

}  // namespace qv
