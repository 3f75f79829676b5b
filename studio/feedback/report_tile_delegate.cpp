/*
 * Paints report tiles with a fading mark and hover look. The look is kept per report id, not per
 * row, so it follows a report when the list is reordered. paint() itself detects changes: it
 * compares the index's mark and the hover state with the stored targets and calls glide() when
 * they differ. The animation's ticks then update the stored look and repaint the viewport, which
 * leads back into paint().
 */
#include "studio/feedback/report_tile_delegate.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace qv {

namespace {

QColor tileMix(const QColor& from, const QColor& to, double t) {
  auto mix = [t](float a, float b) { return float(a + (b - a) * t); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                          mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

QColor tileAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

}  // namespace

ReportTileDelegate::ReportTileDelegate(std::shared_ptr<state::Ref> ref, QAbstractItemView* view)
    : QStyledItemDelegate(view), m_ref(std::move(ref)), m_view(view) {
  // Mouse tracking and the hover attribute make the view notice the pointer without a pressed
  // button, which the hovered look in paint() depends on.
  view->setMouseTracking(true);
  view->viewport()->setAttribute(Qt::WA_Hover);
}

double ReportTileDelegate::markLook(const QString& reportId) const {
  const auto found = m_looks.constFind(reportId);
  // A result of -1 means the report has not been painted yet, as real looks lie between 0 and 1.
  return found == m_looks.constEnd() ? -1.0 : found->mark;
}

bool ReportTileDelegate::isAnimating() const {
  for (const TileLook& look : m_looks)
    if (look.animation && look.animation->state() == QAbstractAnimation::Running) return true;
  return false;
}

// Const because paint() calls it; the casts are needed to parent the animation to the delegate and
// to connect to it. Callers set the entry's targets first, as the ticks read them.
void ReportTileDelegate::glide(const QString& id) const {
  TileLook& look = m_looks[id];
  if (!look.animation) {
    auto* animation = new QVariantAnimation(const_cast<ReportTileDelegate*>(this));
    animation->setDuration(100);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    auto* self = const_cast<ReportTileDelegate*>(this);
    // Captures the id and looks the entry up on each tick: adding another report to the hash may
    // move its values, so a kept reference could dangle.
    connect(animation, &QVariantAnimation::valueChanged, self, [self, id](const QVariant& value) {
      TileLook& l = self->m_looks[id];
      const double t = value.toDouble();
      l.mark = t >= 1.0 ? double(l.toMark) : l.fromMark + (double(l.toMark) - l.fromMark) * t;
      l.hover = t >= 1.0 ? double(l.toHover) : l.fromHover + (double(l.toHover) - l.fromHover) * t;
      // Repaints all visible tiles, since the tick knows only the report's id and not its row.
      self->m_view->viewport()->update();
    });
    connect(animation, &QVariantAnimation::finished, self, [self, id] {
      TileLook& l = self->m_looks[id];
      l.mark = l.toMark ? 1.0 : 0.0;
      l.hover = l.toHover ? 1.0 : 0.0;
      self->m_view->viewport()->update();
    });
    look.animation = animation;
  }
  look.animation->stop();
  // A reversed fade continues from the look reached so far. From hover 0.5 towards 0, half the
  // time later it is 0.5 + (0 - 0.5) * 0.5 = 0.25.
  look.fromMark = look.mark;
  look.fromHover = look.hover;
  look.animation->start();
}

void ReportTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString id = index.data(kReportIdRole).toString();
  const bool marked = index.data(kMarkedRole).toBool();
  const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
  auto found = m_looks.find(id);
  if (found == m_looks.end()) {
    // A tile seen for the first time starts in its look.
    TileLook look;
    look.mark = look.fromMark = marked ? 1.0 : 0.0;
    look.hover = look.fromHover = hovered ? 1.0 : 0.0;
    look.toMark = marked;
    look.toHover = hovered;
    found = m_looks.insert(id, look);
  } else if (found->toMark != marked || found->toHover != hovered) {
    found->toMark = marked;
    found->toHover = hovered;
    // In a hidden view the look is set at once, so no fade is left to play when it is shown.
    if (m_view->isVisible()) {
      glide(id);
    } else {
      found->mark = marked ? 1.0 : 0.0;
      found->hover = hovered ? 1.0 : 0.0;
    }
    // Looked up again because glide() has accessed the hash in between.
    found = m_looks.find(id);
  }
  const double mark = found->mark;
  const double hover = found->hover;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QColor primary = themeOf(m_ref).accent;
  // Full hover gives an alpha of 10 out of 255, from 10.2 rounded.
  const QColor rest = QColor(0, 0, 0, int(std::lround(255 * 0.04 * hover)));
  // The insets leave 3 px between neighbouring tiles; the half pixels keep the 1 px border sharp.
  const QRectF box = QRectF(option.rect).adjusted(2.5, 1.5, -2.5, -1.5);
  painter->setBrush(tileMix(rest, tileAlpha(primary, 0.08), mark));
  // The border fades with the mark and is left out entirely at 0.
  painter->setPen(mark > 0 ? QPen(tileAlpha(primary, 0.20 * mark), 1) : QPen(Qt::NoPen));
  painter->drawRoundedRect(box, 8, 8);
  painter->restore();

  QStyleOptionViewItem plain(option);
  // Without these flags the style does not draw its own selection, hover or focus look over the
  // tile painted above.
  plain.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
  plain.font.setBold(mark >= 0.5);
  QColor ink = plain.palette.color(QPalette::Text);
  // Text opacity runs from 0.65 unmarked to 1.0 marked, so it is 0.825 halfway, where the label
  // also turns bold.
  ink.setAlphaF(float(0.65 + 0.35 * mark));
  plain.palette.setColor(QPalette::Text, ink);
  QStyledItemDelegate::paint(painter, plain, index);
}

}  // namespace qv
