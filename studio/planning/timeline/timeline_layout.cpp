/*
 * Turns a timeline and a scale into fixed rectangles and axis marks that painting and hit testing
 * can read without computing them again. TimelineResolvedLayout::resolve checks its inputs, splits
 * the events by lane, stacks the lanes with a running y, then builds the lookup tables and the
 * axis ticks. Each lane goes through _resolveLane, which sorts its events, packs them into rows
 * and places marks and titles. Event keys and the id map hold positions in m_lanes, so they are
 * filled once the lanes are complete and rely on that order staying put. The box index is the one
 * part left for later, built when eventIndex is first called.
 */
#include "studio/planning/timeline/timeline_layout.h"

#include "platform/text/number_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qv {

namespace timeline_layout {
namespace {

using namespace timeline_geometry;

// Sort record for one event. It borrows the event, which must outlive it, and keeps the id as text
// so the comparator doesn't rebuild the string at each comparison.
struct _SortableEvent {
  const TimelineEvent* event;
  TimelineCoordinate start;
  TimelineCoordinate end;
  bool hasStoredEnd;
  QString idText;
};

struct _LabelBounds {
  double left;
  double right;
  // Strict comparisons let labels touch: 40–80 and 80–120 do not overlap, 40–80 and 79–120 do.
  bool overlaps(const _LabelBounds& other) const { return left < other.right && other.left < right; }
};

// Centres the caller's width estimate on the mark. A NaN or negative width is refused here because
// it would make the overlap tests meaningless.
_LabelBounds _labelBounds(const TimelineAxisIndicator& indicator, const TimelineLabelWidth& estimateLabelWidth) {
  const double width = estimateLabelWidth(indicator.label);
  if (!std::isfinite(width) || width < 0)
    throw TimelineArgumentError(QStringLiteral("estimateLabelWidth"), QStringLiteral("Must be finite and non-negative"),
                                formatDouble(width));
  return {indicator.x - width / 2, indicator.x + width / 2};
}

// Maps the scale's fraction onto the axis span: with axisWidth 500, fraction 0.5 gives x = 60 +
// 250 = 310. labelVisible keeps its default of true; the tick loop in resolve decides it for
// ticks.
TimelineAxisIndicator indicatorAt(const TimelineCoordinate& c, const TimelineScale& scale, double axisWidth) {
  TimelineAxisIndicator out;
  out.coordinate = c;
  out.fraction = scale.fractionFor(c);
  out.x = kAxisLeft + out.fraction * axisWidth;
  out.label = scale.format(c);
  return out;
}

// Reads the pair of fields that matches the scale's mode and throws when the start is missing.
// Without a stored end, the end copies the start so sorting and row packing need no special case;
// hasStoredEnd still tells a point from a bar whose end equals its start.
_SortableEvent sortable(const TimelineEvent& event, bool numeric) {
  if (numeric) {
    if (!event.startValue)
      throw TimelineArgumentError(QStringLiteral("event"), QStringLiteral("Numeric events require startValue"),
                                  event.id.toString());
    const NumericCoordinate start{*event.startValue};
    const bool hasEnd = event.endValue.has_value();
    return {&event, start, hasEnd ? TimelineCoordinate(NumericCoordinate{*event.endValue}) : start, hasEnd,
            event.id.toString()};
  }
  if (!event.startTimestamp)
    throw TimelineArgumentError(QStringLiteral("event"), QStringLiteral("Timestamp events require startTimestamp"),
                                event.id.toString());
  const TimestampCoordinate start{*event.startTimestamp};
  const bool hasEnd = event.endTimestamp.has_value();
  return {&event, start, hasEnd ? TimelineCoordinate(TimestampCoordinate{*event.endTimestamp}) : start, hasEnd,
          event.id.toString()};
}

TimelineResolvedLane _resolveLane(std::optional<Uuid> id, QString name, QString color,
                                  const std::vector<const TimelineEvent*>& events, double top,
                                  const TimelineScale& scale, double axisWidth,
                                  const TimelineLabelMeasure& measureEventLabel) {
  std::vector<_SortableEvent> sorted;
  sorted.reserve(events.size());
  for (const TimelineEvent* e : events) sorted.push_back(sortable(*e, scale.isNumeric()));
  // std::sort is not stable, so the id text settles ties. Without it, events with equal
  // coordinates could swap rows between two resolves.
  std::sort(sorted.begin(), sorted.end(), [](const _SortableEvent& a, const _SortableEvent& b) {
    if (const int c = compareCoordinates(a.start, b.start)) return c < 0;
    if (const int c = compareCoordinates(a.end, b.end)) return c < 0;
    return a.idText < b.idText;
  });

  // Greedy rows by coordinates alone: an event joins the first row whose last end is strictly before
  // its start, so touching events take two rows.
  std::vector<TimelineCoordinate> rowEnds;
  std::vector<int> rows(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    int row = -1;
    // Events 0–5, 5–8 and 6–7 show the packing: the first opens row 0, the second starts at 5, not
    // after it, and opens row 1, and the third returns to row 0 because 5 < 6. Working in start
    // order is what makes it enough to remember one end per row.
    for (std::size_t r = 0; r < rowEnds.size(); ++r) {
      if (compareCoordinates(rowEnds[r], sorted[i].start) < 0) {
        row = int(r);
        break;
      }
    }
    if (row < 0) {
      row = int(rowEnds.size());
      rowEnds.push_back(sorted[i].end);
    } else {
      rowEnds[std::size_t(row)] = sorted[i].end;
    }
    rows[i] = row;
  }

  TimelineResolvedLane lane;
  lane.id = id;
  lane.name = std::move(name);
  lane.color = std::move(color);
  lane.top = top;
  lane.rowCount = int(rowEnds.size());
  // Two rows give 2 * 52 + 40 = 144; a lane with no events keeps just its 40 header.
  lane.height = lane.rowCount * kRowHeight + kLaneHeader;
  lane.events.reserve(sorted.size());
  const double axisRight = axisWidth + kAxisLeft;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const _SortableEvent& s = sorted[i];
    TimelineResolvedEvent r;
    r.event = *s.event;
    r.start = s.start;
    r.end = s.end;
    r.hasStoredEnd = s.hasStoredEnd;
    r.row = rows[i];
    // rowTop is measured in the lane area, while the rectangles are in canvas units, hence the
    // added axis band. For a lane at top 0, row 1 has rowTop 40 + 52 = 92 and centreY 92 + 82 + 26
    // = 200.
    r.rowTop = top + kLaneHeader + rows[i] * kRowHeight;
    const double centreY = r.rowTop + kAxisBand + kRowHeight / 2;
    const double xStart = kAxisLeft + scale.fractionFor(s.start) * axisWidth;
    if (s.hasStoredEnd) {
      const double xEnd = kAxisLeft + scale.fractionFor(s.end) * axisWidth;
      // Short bars grow evenly around their middle: ends at 100 and 102 give a width of 8, from 97
      // to 105. The absolute value keeps the width positive whichever end lies further left.
      const double width = std::max(std::abs(xEnd - xStart), kMinBarWidth);
      const double centreX = (xStart + xEnd) / 2;
      r.markRect = QRectF(centreX - width / 2, centreY - kBarHeight / 2, width, kBarHeight);
    } else {
      r.markRect = QRectF(xStart - kDotSize / 2, centreY - kDotSize / 2, kDotSize, kDotSize);
    }
    const QSizeF labelSize = measureEventLabel(s.event->title);
    // A title stays inside the bar while 12 units are left over: a 100 wide bar holds a title of
    // 88, and one of 89 goes below. Points get a label box whatever the title's width.
    // TimelinePainter::paint applies the same test with its own font metrics, so change both
    // together.
    if (!s.hasStoredEnd || labelSize.width() + kLabelMargin > r.markRect.width())
      r.labelRect = resolveTimelineAdjacentLabelRect(r.markRect, labelSize, axisRight);
    const QRectF covered = r.labelRect ? r.markRect.united(*r.labelRect) : r.markRect;
    r.hitRect = covered.adjusted(-kHitMargin, -kHitMargin, kHitMargin, kHitMargin);
    lane.events.push_back(std::move(r));
  }
  return lane;
}

}  // namespace
}  // namespace timeline_layout

// Validates the width and mode before any geometry, since a zero width or a scale of the other
// mode would spoil each later step. The lane and event pointers used on the way borrow from the
// timeline, but the result holds its own copies of the events.
std::shared_ptr<const TimelineResolvedLayout> TimelineResolvedLayout::resolve(
    const Timeline& timeline, const TimelineScale& scale, double axisWidth, bool showEmptyMainRow,
    const QString& mainLaneColor, const TimelineLabelMeasure& measureEventLabel,
    const TimelineLabelWidth& estimateLabelWidth) {
  using namespace timeline_layout;
  using namespace timeline_geometry;
  if (!std::isfinite(axisWidth) || axisWidth <= 0)
    throw TimelineArgumentError(QStringLiteral("axisWidth"), QStringLiteral("Must be a positive finite value"),
                                formatDouble(axisWidth));
  const bool numeric = timeline.coordinateMode == TimelineCoordinateMode::numeric;
  if (scale.isNumeric() != numeric)
    throw TimelineArgumentError(QStringLiteral("scale"),
                                QStringLiteral("The scale mode must match the timeline coordinate mode"));

  std::vector<const TimelineLane*> lanes;
  if (timeline.lanes)
    for (const TimelineLane& lane : *timeline.lanes) lanes.push_back(&lane);
  // The id text breaks ties in sortOrder, so equal orders give the same stacking whatever order
  // the lanes arrive in.
  std::stable_sort(lanes.begin(), lanes.end(), [](const TimelineLane* a, const TimelineLane* b) {
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return a->id.toString() < b->id.toString();
  });

  std::vector<const TimelineEvent*> mainEvents;
  std::map<Uuid, std::vector<const TimelineEvent*>> laneEvents;
  // Creates an empty entry for each known lane before events are assigned. The lookup below
  // depends on it: an event whose laneId has no entry, or that has no laneId, falls to the Main
  // lane instead of vanishing.
  for (const TimelineLane* lane : lanes) laneEvents[lane->id];
  std::vector<const TimelineEvent*> allEvents;
  if (timeline.events) {
    for (const TimelineEvent& event : *timeline.events) {
      allEvents.push_back(&event);
      const auto it = event.laneId ? laneEvents.find(*event.laneId) : laneEvents.end();
      if (it == laneEvents.end()) {
        mainEvents.push_back(&event);
      } else {
        it->second.push_back(&event);
      }
    }
  }

  auto layout = std::make_shared<TimelineResolvedLayout>(scale, axisWidth);
  double y = 0;
  // Moves y past the lane and the gap: a lane at 0 with height 92 puts the next one at 104. y must
  // be updated before the lane is moved away.
  auto add = [&](TimelineResolvedLane lane) {
    y = lane.top + lane.height + kLaneGap;
    layout->m_lanes.push_back(std::move(lane));
  };
  // Main comes first, at the top. It is left out just when the caller doesn't ask for it, other
  // lanes exist and no event belongs to it.
  if (showEmptyMainRow || lanes.empty() || !mainEvents.empty())
    add(_resolveLane(std::nullopt, QStringLiteral("Main"), mainLaneColor, mainEvents, y, scale, axisWidth,
                     measureEventLabel));
  for (const TimelineLane* lane : lanes)
    add(_resolveLane(lane->id, lane->name, lane->color, laneEvents[lane->id], y, scale, axisWidth, measureEventLabel));
  for (std::size_t l = 0; l < layout->m_lanes.size(); ++l) {
    const auto& events = layout->m_lanes[l].events;
    // Recorded before the lane's own events are added, so an empty lane shares its first key with
    // the lane after it: lanes of 2, 0 and 3 events get 0, 2 and 2.
    layout->m_laneFirstKeys.push_back(int(layout->m_eventKeys.size()));
    for (std::size_t e = 0; e < events.size(); ++e) {
      layout->m_eventsById[events[e].event.id] = {l, e};
      layout->m_eventKeys.emplace_back(l, e);
    }
  }

  // The axis: the timeline's own bounds, the start read first.
  TimelineCoordinate boundStart, boundEnd;
  if (numeric) {
    if (!timeline.startValue)
      throw TimelineArgumentError(QStringLiteral("timeline"), QStringLiteral("Numeric timelines require startValue"));
    if (!timeline.endValue)
      throw TimelineArgumentError(QStringLiteral("timeline"), QStringLiteral("Numeric timelines require endValue"));
    boundStart = NumericCoordinate{*timeline.startValue};
    boundEnd = NumericCoordinate{*timeline.endValue};
  } else {
    if (!timeline.startTimestamp)
      throw TimelineArgumentError(QStringLiteral("timeline"),
                                  QStringLiteral("Timestamp timelines require startTimestamp"));
    if (!timeline.endTimestamp)
      throw TimelineArgumentError(QStringLiteral("timeline"), QStringLiteral("Timestamp timelines require endTimestamp"));
    boundStart = TimestampCoordinate{*timeline.startTimestamp};
    boundEnd = TimestampCoordinate{*timeline.endTimestamp};
  }
  std::vector<TimelineCoordinate> coordinates;
  coordinates.reserve(allEvents.size() * 2);
  for (const TimelineEvent* event : allEvents) {
    const _SortableEvent s = sortable(*event, numeric);
    coordinates.push_back(s.start);
    if (s.hasStoredEnd) coordinates.push_back(s.end);
  }
  std::sort(coordinates.begin(), coordinates.end(), coordinateLess);
  // unique removes neighbours only, so it needs the sort above. With bounds 0 and 100, events
  // 0–40, 40–70 and a point at 55 give 0, 40, 55, 70, and dropping the bound leaves ticks at 40,
  // 55 and 70.
  coordinates.erase(std::unique(coordinates.begin(), coordinates.end()), coordinates.end());
  std::erase_if(coordinates, [&](const TimelineCoordinate& c) { return c == boundStart || c == boundEnd; });

  layout->m_startIndicator = indicatorAt(scale.start(), scale, axisWidth);
  layout->m_endIndicator = indicatorAt(scale.end(), scale, axisWidth);
  // The end labels claim their space first, so a tick label gives way to them. When the scale
  // starts and ends at the same coordinate, one label is enough, and the painter skips the end
  // mark on the same condition.
  std::vector<_LabelBounds> occupied{_labelBounds(layout->m_startIndicator, estimateLabelWidth)};
  if (!(scale.end() == scale.start())) occupied.push_back(_labelBounds(layout->m_endIndicator, estimateLabelWidth));
  layout->m_ticks.reserve(coordinates.size());
  for (const TimelineCoordinate& c : coordinates) {
    TimelineAxisIndicator tick = indicatorAt(c, scale, axisWidth);
    // A label centred strictly inside a shown one overlaps it whatever its width: no need to measure.
    // Ticks come in ascending order, so the last shown label is the one to test first.
    const auto covers = [&](const _LabelBounds& o) { return o.left < tick.x && tick.x < o.right; };
    if (covers(occupied.back()) || std::any_of(occupied.begin(), occupied.end(), covers)) {
      tick.labelVisible = false;
    } else {
      const _LabelBounds bounds = _labelBounds(tick, estimateLabelWidth);
      tick.labelVisible = std::none_of(occupied.begin(), occupied.end(),
                                       [&](const _LabelBounds& o) { return o.overlaps(bounds); });
      if (tick.labelVisible) occupied.push_back(bounds);
    }
    // A tick with a hidden label is still stored, because its mark is drawn without the text.
    layout->m_ticks.push_back(std::move(tick));
  }
  // The bottom of the last lane, without a trailing gap and without the axis band.
  layout->m_contentHeight = layout->m_lanes.empty() ? 0 : layout->m_lanes.back().top + layout->m_lanes.back().height;
  return layout;
}

// The reference points into the layout and lasts as long as it does.
const TimelineResolvedEvent& TimelineResolvedLayout::eventById(const Uuid& id) const {
  const auto it = m_eventsById.find(id);
  if (it == m_eventsById.end()) throw Error(QStringLiteral("No resolved event for ") + id.toString());
  return m_lanes[it->second.first].events[it->second.second];
}

// Fills a mutable cache from a const method without a lock, so the first call must not run
// alongside another.
const CanvasBoxIndex& TimelineResolvedLayout::eventIndex() const {
  if (m_eventIndexBuilt) return m_eventIndex;
  for (std::size_t key = 0; key < m_eventKeys.size(); ++key) {
    const TimelineResolvedEvent& event = m_lanes[m_eventKeys[key].first].events[m_eventKeys[key].second];
    // Uniting with a null QRectF leaves the other rectangle as it is, so an event without a label
    // box doesn't stretch its area to the origin.
    const QRectF drawn = event.markRect | event.hitRect | event.labelRect.value_or(QRectF());
    m_eventIndex.insert(int(key), drawn.adjusted(-8, -8, 8, 8));
  }
  m_eventIndexBuilt = true;
  return m_eventIndex;
}

const TimelineResolvedLane& TimelineResolvedLayout::laneOf(const Uuid& eventId) const {
  const auto it = m_eventsById.find(eventId);
  if (it == m_eventsById.end()) throw Error(QStringLiteral("No resolved event for ") + eventId.toString());
  return m_lanes[it->second.first];
}

// The width is limited to the axis span first, so both edges can be kept. With axisRight 560, a
// 100 wide label under a mark centred at 550 would start at 500 and is pushed back to 460; under a
// mark at 62 it would start at 12 and moves to 60.
QRectF resolveTimelineAdjacentLabelRect(const QRectF& mark, const QSizeF& labelSize, double axisRight) {
  using namespace timeline_geometry;
  const double width = std::clamp(labelSize.width(), 0.0, std::max(0.0, axisRight - kAxisLeft));
  double left = mark.center().x() - width / 2;
  left = std::max(kAxisLeft, std::min(left, axisRight - width));
  return QRectF(left, mark.bottom() + kLabelGap, width, labelSize.height());
}

QColor parseTimelineLaneColor(const QString& text, const QColor& fallback) {
  QString hex = text.trimmed();
  if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
  // Six digits carry no alpha, so they are made opaque: "#6F8A7A" becomes "FF6F8A7A".
  if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
  if (hex.size() != 8) return fallback;
  // Keeps out eight-character texts that aren't pure hex, such as "+1234567". Characters beyond
  // ASCII are swapped for 'g', which fails the test and keeps the value passed to isxdigit in its
  // valid range.
  for (const QChar c : hex)
    if (!std::isxdigit(c.unicode() < 128 ? c.toLatin1() : 'g')) return fallback;
  bool ok = false;
  const uint argb = hex.toUInt(&ok, 16);
  if (!ok) return fallback;
  return QColor::fromRgba(argb);
}

QColor parseTimelineLaneColor(const QString& text) { return parseTimelineLaneColor(text, QColor::fromRgba(0xFF6F8A7A)); }

}  // namespace qv
