/*
 * Draws a resolved layout: the axis with its marks, then each lane's box, name, row lines and
 * events, and last the hover ring. The geometry comes from the layout except for a dragged event,
 * whose rectangle _displayRect computes from dragRange, for paint and dragArea alike. When an
 * exposed area is given, the layout's box index picks the events to draw, and the dragged one is
 * added separately because its indexed box is that of its resting place. Title font, width limit
 * and placement must agree between paint and dragArea, or the reported area will not match what is
 * drawn.
 */
#include "studio/planning/timeline/timeline_painter.h"

#include "studio/theme/theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qv {

namespace timeline_painter {
namespace {

using namespace timeline_geometry;

constexpr double kAxisY = 34;
constexpr double kLabelTop = 46;
constexpr double kTextMax = 180;

// Replaces the colour's alpha instead of scaling it, so a lane colour stored with its own alpha
// loses it here.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(float(opacity));
  return color;
}

// The size is rounded and held to at least 1, since setPixelSize needs a positive value.
QFont textFont(int weight, double size) {
  QFont font;
  font.setPixelSize(std::max(1, int(std::lround(size))));
  font.setWeight(QFont::Weight(weight));
  return font;
}

// One line, cut with "…" beyond maxWidth.
void _paintText(QPainter& painter, const QString& text, QPointF offset, const QColor& color, int weight, double size,
                bool centered = false, double maxWidth = kTextMax) {
  const QFont font = textFont(weight, size);
  const QFontMetricsF metrics(font);
  // An infinite maxWidth turns the cutting off, for titles already known to fit. Centring below
  // uses the width of the text after cutting.
  const QString shown = std::isfinite(maxWidth) ? metrics.elidedText(text, Qt::ElideRight, maxWidth) : text;
  const double width = metrics.horizontalAdvance(shown);
  if (centered) offset.rx() -= width / 2;
  painter.setFont(font);
  painter.setPen(color);
  // drawText places the baseline, while offset is the top of the line, so the ascent is added.
  painter.drawText(QPointF(offset.x(), offset.y() + metrics.ascent()), shown);
}

// Marks are centred on the axis line: a major one runs from y 24 to 44 and a tick from 28 to 40,
// both clear of the labels at 46. The mark is drawn before the visibility check, so a tick whose
// label didn't fit still shows.
void _drawAxisIndicator(QPainter& painter, const Theme& theme, const TimelineAxisIndicator& indicator, bool major,
                        const QColor& accent) {
  const double h = major ? 20 : 12;
  QPen pen(major ? accent : withOpacity(theme.inkBlack, 0.35), major ? 2.5 : 1.5);
  painter.setPen(pen);
  painter.drawLine(QPointF(indicator.x, kAxisY - h / 2), QPointF(indicator.x, kAxisY + h / 2));
  if (!indicator.labelVisible) return;
  _paintText(painter, indicator.label, QPointF(indicator.x, kLabelTop), theme.inkBlack, major ? 700 : 500,
             major ? 12 : 10, true);
}

}  // namespace
}  // namespace timeline_painter

// Undoes the sRGB curve for each channel and weights the results, which sum to 1 for white and 0
// for black. Grey at 0.5 gives about 0.214. Alpha plays no part.
double timelineRelativeLuminance(const QColor& color) {
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// Near 0.179 black and white text contrast about equally with the background, so brighter fills
// take the dark ink: grey at 0.5, about 0.214, gets inkBlack.
QColor timelineContrastingTextColor(const Theme& theme, const QColor& background) {
  return timelineRelativeLuminance(background) > 0.179 ? theme.inkBlack : QColor(Qt::white);
}

// A dragged event moves along the axis but keeps its row, since centreY still comes from the
// layout's rowTop. Its mark is slightly larger than at rest, 18 against 14 for a point and 22
// against 20 for a bar's height. isDragged must hold only while dragRange has a value, because the
// range is read straight after.
QRectF TimelinePainter::_displayRect(const TimelineResolvedEvent& event) const {
  using namespace timeline_geometry;
  if (!isDragged(event)) return event.markRect;
  const TimelineScale& scale = layout->scale();
  const double xStart = kAxisLeft + scale.fractionFor(dragRange->start()) * layout->axisWidth();
  const double centreY = event.rowTop + kRowHeight / 2 + kAxisBand;
  if (dragRange->isPoint()) return QRectF(xStart - 9, centreY - 9, 18, 18);
  const double xEnd = kAxisLeft + scale.fractionFor(dragRange->end()) * layout->axisWidth();
  const double width = std::max(std::abs(xEnd - xStart), kMinBarWidth);
  return QRectF((xStart + xEnd) / 2 - width / 2, centreY - 11, width, 22);
}

// Returns nothing unless a layout, a dragged id and a range are set and the layout knows the
// event; the hasEvent test also keeps eventById from throwing.
std::optional<QRectF> TimelinePainter::dragArea() const {
  using namespace timeline_painter;
  if (!layout || !dragEventId || !dragRange || !layout->hasEvent(*dragEventId)) return std::nullopt;
  const TimelineResolvedEvent& event = layout->eventById(*dragEventId);
  const QRectF rect = _displayRect(event);
  // The title beside the mark goes where paint puts it for the dragged event.
  const QFontMetricsF metrics(textFont(700, 11));
  const double maxWidth = std::clamp(layout->axisWidth(), 1.0, 180.0);
  const QString shown = metrics.elidedText(event.event.title, Qt::ElideRight, maxWidth);
  const QRectF title = resolveTimelineAdjacentLabelRect(
      rect, QSizeF(metrics.horizontalAdvance(shown), metrics.height()), timeline_geometry::kAxisLeft + layout->axisWidth());
  // Includes the place below the mark even when the title fits inside the bar, so the area may be
  // larger than what is drawn. The 8 margin leaves room for outlines.
  return (rect | title).adjusted(-8, -8, 8, 8);
}

void TimelinePainter::paint(QPainter& painter, const Theme& theme, const QSizeF& size,
                            const std::optional<QRectF>& exposed) const {
  using namespace timeline_geometry;
  using namespace timeline_painter;
  // Leaves before save, so save and restore stay paired.
  if (!layout) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double axisRight = kAxisLeft + layout->axisWidth();

  // Axis.
  QPen axisPen(accentColor, 2.5);
  axisPen.setCapStyle(Qt::RoundCap);
  painter.setPen(axisPen);
  painter.drawLine(QPointF(kAxisLeft, kAxisY), QPointF(axisRight, kAxisY));
  _drawAxisIndicator(painter, theme, layout->startIndicator(), true, accentColor);
  for (const TimelineAxisIndicator& tick : layout->ticks()) _drawAxisIndicator(painter, theme, tick, false, accentColor);
  if (!(layout->scale().end() == layout->scale().start()))
    _drawAxisIndicator(painter, theme, layout->endIndicator(), true, accentColor);

  std::vector<int> shown;
  if (exposed) shown = layout->eventIndex().intersecting(*exposed);
  // Runs on across the lanes and is not reset for each one, which needs the keys in ascending
  // order. With lanes of 2, 0 and 3 events and keys 1, 2 and 4, the first lane takes 1, the empty
  // lane takes none, and the third turns 2 and 4 into its places 0 and 2.
  std::size_t nextShown = 0;
  const TimelineResolvedEvent* draggedEvent =
      dragRange && dragEventId && layout->hasEvent(*dragEventId) ? &layout->eventById(*dragEventId) : nullptr;
  for (std::size_t laneIndex = 0; laneIndex < layout->lanes().size(); ++laneIndex) {
    const TimelineResolvedLane& lane = layout->lanes()[laneIndex];
    const double laneTop = lane.top + kAxisBand;
    const QColor laneColor = parseTimelineLaneColor(lane.color, accentColor);
    QPainterPath box;
    box.addRoundedRect(QRectF(8, laneTop, size.width() - 16, lane.height), 12, 12);
    painter.fillPath(box, withOpacity(laneColor, 0.075));
    painter.setPen(QPen(withOpacity(laneColor, 0.18), 0));
    painter.drawPath(box);
    // The inner max keeps the upper limit from falling below 20, as std::clamp requires: a width
    // of 150 would otherwise give -50. With the default 180 text limit, the name ends at least 20
    // before the right edge when there is room.
    _paintText(painter, lane.name, QPointF(std::clamp(laneNameLeft, 20.0, std::max(20.0, size.width() - 200)), laneTop + 12),
               laneColor, 700, 11);
    painter.setPen(QPen(withOpacity(laneColor, 0.28), 1));
    if (lane.rowCount == 0) {
      const double y = laneTop + lane.height - 8;
      painter.drawLine(QPointF(kAxisLeft, y), QPointF(axisRight, y));
    }
    for (int row = 0; row < lane.rowCount; ++row) {
      // The same height as the centreY the layout gives its marks, so the line runs through their
      // middle.
      const double y = laneTop + kLaneHeader + row * kRowHeight + kRowHeight / 2;
      painter.drawLine(QPointF(kAxisLeft, y), QPointF(axisRight, y));
    }
    // The lane's events that reach into the exposed area (the mark and the title where the layout
    // put it, inside the bar when it has no label box), with the dragged one wherever it is now.
    std::vector<std::size_t> drawn;
    if (exposed) {
      const int first = layout->firstKeyOfLane(laneIndex);
      const int last = first + int(lane.events.size());
      for (; nextShown < shown.size() && shown[std::size_t(nextShown)] < last; ++nextShown)
        drawn.push_back(std::size_t(shown[std::size_t(nextShown)] - first));
      // Compares addresses, which works because laneOf and lanes() refer to the same stored lanes.
      // The pointer difference below relies on this too: draggedEvent must lie in this lane's
      // events.
      if (draggedEvent && &layout->laneOf(*dragEventId) == &lane) {
        const std::size_t at = std::size_t(draggedEvent - lane.events.data());
        const auto place = std::lower_bound(drawn.begin(), drawn.end(), at);
        // Inserts in order, so the dragged event keeps its place in the stacking and isn't drawn
        // twice: {0, 3} with 2 becomes {0, 2, 3}.
        if (place == drawn.end() || *place != at) drawn.insert(place, at);
      }
    } else {
      for (std::size_t i = 0; i < lane.events.size(); ++i) drawn.push_back(i);
    }
    for (const std::size_t i : drawn) {
      const TimelineResolvedEvent& event = lane.events[i];
      const bool dragged = isDragged(event);
      const QRectF rect = _displayRect(event);
      const QColor fill = dragged ? accentColor : laneColor;
      // Beside the mark: the layout's place, or for the dragged mark the place its new rectangle gives.
      auto adjacentTitle = [&] {
        const QFont font = textFont(700, 11);
        const QFontMetricsF metrics(font);
        const double maxWidth = std::clamp(layout->axisWidth(), 1.0, 180.0);
        const QString shown = metrics.elidedText(event.event.title, Qt::ElideRight, maxWidth);
        QRectF at;
        // The stored label box belongs to the resting place, so a dragged event, or one the layout
        // meant to title inside its bar, gets a fresh position from the current rectangle.
        if (!dragged && event.labelRect) {
          at = *event.labelRect;
        } else {
          at = resolveTimelineAdjacentLabelRect(rect, QSizeF(metrics.horizontalAdvance(shown), metrics.height()),
                                                axisRight);
        }
        _paintText(painter, event.event.title, at.topLeft(), theme.ink, 700, 11, false, maxWidth);
      };
      if (event.hasStoredEnd) {
        QPainterPath bar;
        bar.addRoundedRect(rect, 8, 8);
        painter.fillPath(bar, fill);
        painter.setPen(QPen(withOpacity(Qt::white, 0.72), 1.5));
        painter.drawPath(bar);
        const QFontMetricsF metrics(textFont(700, 11));
        const double titleWidth = metrics.horizontalAdvance(event.event.title);
        // Measured again instead of trusting labelRect, because dragging can change the bar's
        // width and move the title in or out.
        if (titleWidth + kLabelMargin > rect.width()) {
          adjacentTitle();
        } else {
          _paintText(painter, event.event.title,
                     QPointF(rect.center().x(), rect.center().y() - metrics.height() / 2),
                     timelineContrastingTextColor(theme, fill), 700, 11, true, INFINITY);
        }
      } else {
        // The rectangle is square, so half its width is the radius: 7 at rest, 9 while dragged as
        // a point.
        const double radius = rect.width() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect.center(), radius, radius);
        // Without this reset, later drawPath calls for bar and lane outlines would also fill their
        // shapes with this colour.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(rect.center(), radius, radius);
        adjacentTitle();
      }
    }
  }

  // The hover ring is held back during a drag.
  if (hoverPoint && !dragRange) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(accentColor, 0.16));
    painter.drawEllipse(*hoverPoint, 9, 9);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(accentColor, 0.7), 2));
    painter.drawEllipse(*hoverPoint, 9, 9);
  }
  painter.restore();
}

QString TimelinePainter::accessibilityLabel(const TimelineResolvedLayout& layout, const TimelineResolvedLane& lane,
                                            const TimelineResolvedEvent& event) {
  const TimelineScale& scale = layout.scale();
  if (!event.hasStoredEnd)
    return QStringLiteral("%1, at %2, %3").arg(event.event.title, scale.format(event.start), lane.name);
  // Passing all the values to one arg call fills the places in a single pass, so a title that
  // contains "%2" is kept as text.
  return QStringLiteral("%1, from %2 to %3, %4")
      .arg(event.event.title, scale.format(event.start), scale.format(event.end), lane.name);
}

}  // namespace qv
