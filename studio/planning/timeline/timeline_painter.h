#pragma once

// Draws a resolved timeline: the axis with its marks and labels, each lane as a tinted box with its
// name and row guides, every event as a bar or a dot with its title, the dragged event at its new
// place, and the hover dot where a click would add an event. All geometry but the dragged event's
// comes from the layout.

#include "studio/planning/timeline/timeline_layout.h"

#include <QColor>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace qv {

struct Theme;

struct TimelinePainter {
  std::shared_ptr<const TimelineResolvedLayout> layout;
  QColor accentColor;
  std::optional<QPointF> hoverPoint;
  std::optional<Uuid> dragEventId;
  std::optional<TimelineRange> dragRange;
  // Where the lane names start, in canvas units: the view keeps them at its left edge while the
  // timeline pans under them.
  double laneNameLeft = 20;

  // Paints the timeline in `theme`'s inks; with `exposed` (canvas units) only the events that reach into it.
  void paint(QPainter& painter, const Theme& theme, const QSizeF& size,
             const std::optional<QRectF>& exposed = std::nullopt) const;

  bool isDragged(const TimelineResolvedEvent& event) const {
    return dragRange && dragEventId && *dragEventId == event.event.id;
  }
  // The mark as drawn: the layout's, or for the dragged event its place from dragRange (an 18 square
  // for a point, a 22-high bar otherwise).
  QRectF _displayRect(const TimelineResolvedEvent& event) const;
  // What the dragged event covers as drawn (its mark with room for a title on either side), in
  // canvas units; none without a drag.
  std::optional<QRectF> dragArea() const;

  // What a screen reader announces for an event: "<title>, at <start>, <lane>" or
  // "<title>, from <start> to <end>, <lane>".
  static QString accessibilityLabel(const TimelineResolvedLayout& layout, const TimelineResolvedLane& lane,
                                    const TimelineResolvedEvent& event);
};

// WCAG 2 relative luminance of an sRGB colour.
double timelineRelativeLuminance(const QColor& color);
// The theme's ink black on colours lighter than 0.179, white on darker ones.
QColor timelineContrastingTextColor(const Theme& theme, const QColor& background);

}  // namespace qv
