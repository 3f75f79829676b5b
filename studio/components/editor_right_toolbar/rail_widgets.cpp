/*
 * Provides the clipping area for a sliding panel and the painted column for rail buttons. The area
 * sizes its panel by a stored width and not its own, while the column nests a scrolling list
 * inside an outer layout.
 */
#include "studio/components/editor_right_toolbar/rail_widgets.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

void RailClipArea::place() {
  // With innerWidth 320 and an area 100 wide, the panel's left 100 pixels show and the rest is cut
  // off.
  if (inner) inner->setGeometry(0, 0, innerWidth, height());
}

void RailClipArea::resizeEvent(QResizeEvent*) { place(); }

RailColumn* RailColumn::fill(std::shared_ptr<state::Ref> ref, QWidget* railArea, const Spacing& spacing,
                             bool edgeLine) {
  // Installs the area's layout, so `railArea` must not have one yet.
  auto* clip = new QVBoxLayout(railArea);
  clip->setContentsMargins(0, 0, 0, 0);
  auto* column = new RailColumn(std::move(ref), spacing, edgeLine, railArea);
  clip->addWidget(column);
  return column;
}

RailColumn::RailColumn(std::shared_ptr<state::Ref> ref, const Spacing& spacing, bool edgeLine, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_edgeLine(edgeLine) {
  m_columnLayout = new QVBoxLayout(this);
  m_columnLayout->setContentsMargins(spacing.column);
  m_columnLayout->setSpacing(spacing.columnSpacing);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the list grow to the viewport's height, which a stretch among the buttons needs to have
  // any effect.
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* list = new QWidget(scroll);
  m_list = new QVBoxLayout(list);
  m_list->setContentsMargins(spacing.list);
  m_list->setSpacing(spacing.listSpacing);
  scroll->setWidget(list);
  // The scroll area takes all spare height, so widgets added to the column later sit below it.
  m_columnLayout->addWidget(scroll, 1);
}

void RailColumn::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, theme.interfaceBlue);
  gradient.setColorAt(1, theme.storm);
  p.fillRect(rect(), gradient);
  // Drawn after the gradient, which would otherwise cover it.
  if (m_edgeLine) p.fillRect(QRect(0, 0, 1, height()), theme.deepSlate);
}

}  // namespace qv
