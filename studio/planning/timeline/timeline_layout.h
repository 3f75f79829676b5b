#pragma once

// The geometry of one timeline for a given axis width: lanes stacked top to bottom, every event in a
// row of its lane where it overlaps no other event of that row, the rectangles of marks, titles and
// hit areas, and the axis marks with the labels that fit. Pure: the caller measures text.
//
// Canvas coordinates in logical pixels: the axis band is the top 82, the axis runs from x = 60
// (fraction 0) to 60 + axisWidth (fraction 1). Lane tops are measured from the top of the lane area.

#include "client/protocol/definitions/timeline.h"
#include "studio/components/canvas/canvas_box_index.h"
#include "studio/providers/timeline_scale.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace timeline_geometry {
constexpr double kAxisLeft = 60;
constexpr double kAxisBand = 82;
constexpr double kLaneHeader = 40;
constexpr double kRowHeight = 52;
constexpr double kLaneGap = 12;
constexpr double kBarHeight = 20;
constexpr double kMinBarWidth = 8;
constexpr double kDotSize = 14;
constexpr double kLabelGap = 4;
constexpr double kLabelMargin = 12;
constexpr double kHitMargin = 7;
}  // namespace timeline_geometry

struct TimelineResolvedEvent {
  TimelineEvent event;
  TimelineCoordinate start;
  TimelineCoordinate end;  // the stored end, or the start when none is stored
  bool hasStoredEnd = false;
  int row = 0;
  double rowTop = 0;  // from the top of the lane area
  double rowHeight = timeline_geometry::kRowHeight;
  QRectF markRect;
  std::optional<QRectF> labelRect;  // none when the title fits inside the bar
  QRectF hitRect;
};

struct TimelineResolvedLane {
  std::optional<Uuid> id;  // none for the Main lane
  QString name;
  QString color;
  double top = 0;
  double height = 0;
  int rowCount = 0;
  std::vector<TimelineResolvedEvent> events;  // sorted by start, end, id text
};

struct TimelineAxisIndicator {
  TimelineCoordinate coordinate;
  double fraction = 0;
  double x = 0;
  QString label;
  bool labelVisible = true;
};

using TimelineLabelMeasure = std::function<QSizeF(const QString& title)>;
using TimelineLabelWidth = std::function<double(const QString& label)>;

class TimelineResolvedLayout {
 public:
  // Throws TimelineArgumentError for a bad width, a scale of the other mode, missing bounds or starts.
  static std::shared_ptr<const TimelineResolvedLayout> resolve(const Timeline& timeline, const TimelineScale& scale,
                                                               double axisWidth, bool showEmptyMainRow,
                                                               const QString& mainLaneColor,
                                                               const TimelineLabelMeasure& measureEventLabel,
                                                               const TimelineLabelWidth& estimateLabelWidth);

  const TimelineScale& scale() const { return m_scale; }
  double axisLeft() const { return timeline_geometry::kAxisLeft; }
  double axisWidth() const { return m_axisWidth; }
  const std::vector<TimelineResolvedLane>& lanes() const { return m_lanes; }
  const TimelineAxisIndicator& startIndicator() const { return m_startIndicator; }
  const TimelineAxisIndicator& endIndicator() const { return m_endIndicator; }
  const std::vector<TimelineAxisIndicator>& ticks() const { return m_ticks; }
  double contentHeight() const { return m_contentHeight; }
  // Throws Error "No resolved event for <id>" when absent.
  const TimelineResolvedEvent& eventById(const Uuid& id) const;
  bool hasEvent(const Uuid& id) const { return m_eventsById.count(id) > 0; }
  // The lane holding the event (for its name).
  const TimelineResolvedLane& laneOf(const Uuid& eventId) const;
  // What each event draws (its mark, title and hit area, with room for the outline), in canvas
  // units; a key is the event's place counting through the lanes top to bottom, so a later event
  // lies above an earlier one. Built at the first use, on the thread that draws.
  const CanvasBoxIndex& eventIndex() const;
  // The lane and the place in it of the event with `key`.
  std::pair<std::size_t, std::size_t> eventOfKey(int key) const { return m_eventKeys[std::size_t(key)]; }
  // The first key of lane `lane`'s events.
  int firstKeyOfLane(std::size_t lane) const { return m_laneFirstKeys[lane]; }

  TimelineResolvedLayout(TimelineScale scale, double axisWidth) : m_scale(std::move(scale)), m_axisWidth(axisWidth) {}

 private:
  TimelineScale m_scale;
  double m_axisWidth;
  std::vector<TimelineResolvedLane> m_lanes;
  std::map<Uuid, std::pair<std::size_t, std::size_t>> m_eventsById;  // lane index, event index
  mutable CanvasBoxIndex m_eventIndex;
  mutable bool m_eventIndexBuilt = false;
  std::vector<std::pair<std::size_t, std::size_t>> m_eventKeys;  // lane index, event index
  std::vector<int> m_laneFirstKeys;
  TimelineAxisIndicator m_startIndicator;
  TimelineAxisIndicator m_endIndicator;
  std::vector<TimelineAxisIndicator> m_ticks;
  double m_contentHeight = 0;
};

// Where a title drawn below a mark goes: centred 4 below it, pushed back inside the axis span.
QRectF resolveTimelineAdjacentLabelRect(const QRectF& mark, const QSizeF& labelSize, double axisRight);

// A lane's stored colour text ("#RRGGBB" or "AARRGGBB", one "#" and blanks allowed); 0xFF6F8A7A when
// it cannot be read.
QColor parseTimelineLaneColor(const QString& text);
// The same reading with the caller's fallback.
QColor parseTimelineLaneColor(const QString& text, const QColor& fallback);

}  // namespace qv
