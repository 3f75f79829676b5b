/*
 * Maps numbers and instants onto a timeline axis and back, and rewrites older timeline records
 * into the current fields. A coordinate is one of two kinds, and the code that combines
 * coordinates checks that their kinds match before it unpacks a value. TimelineRange and
 * TimelineScale check their bounds once, on construction, so the scale's arithmetic can rely on a
 * start that does not come after its end. The normalising functions stand apart from the scale:
 * the timeline's coordinate mode decides which bounds survive, and that mode is passed down to its
 * events.
 */
#include "studio/providers/timeline_scale.h"

#include "platform/text/number_text.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

const QString kModesCompared = QStringLiteral("Timeline coordinates from different modes cannot be compared");
const QString kModesMixed = QStringLiteral("Timeline coordinates from different modes cannot be mixed");

// The order check in the constructors cannot catch NaN: comparisons with it are false, so
// compareCoordinates returns 0. Callers that take raw doubles test them here first.
void _requireFinite(const QString& name, double value) {
  if (!std::isfinite(value)) throw TimelineArgumentError(name, QStringLiteral("Must be finite"), formatDouble(value));
}

// The lower bound wins when the bounds cross: min 10 and max 8 give 10 for whatever value.
Timestamp _clampTimestamp(Timestamp value, Timestamp min, Timestamp max) {
  if (max < min || value < min) return min;
  if (value > max) return max;
  return value;
}

// In moveRangePreservingDuration the upper bound is a rounded difference that may land just below
// min; testing for crossed bounds first then yields min, not a start before the scale.
double clampNumber(double value, double min, double max) {
  if (max < min || value < min) return min;
  if (value > max) return max;
  return value;
}

Timestamp _storageTimestamp(const Timestamp& at) { return at; }  // instants are kept in UTC already

// std::get throws std::bad_variant_access for the other kind, so the mode must be settled before
// micros or number is called.
std::int64_t micros(const TimelineCoordinate& c) { return std::get<TimestampCoordinate>(c).value.micros(); }
double number(const TimelineCoordinate& c) { return std::get<NumericCoordinate>(c).value; }

}  // namespace

// The variant index is compared first, so a number is never measured against an instant. The error
// carries `b` as the offending value.
int compareCoordinates(const TimelineCoordinate& a, const TimelineCoordinate& b) {
  if (a.index() != b.index()) throw TimelineArgumentError(QStringLiteral("other"), kModesCompared, coordinateDebugText(b));
  if (isNumeric(a)) {
    const double x = number(a), y = number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const std::int64_t x = micros(a), y = micros(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

QString coordinateDebugText(const TimelineCoordinate& c) {
  if (isNumeric(c)) return QStringLiteral("NumericCoordinate(%1)").arg(formatDouble(number(c)));
  return QStringLiteral("TimestampCoordinate(%1)").arg(std::get<TimestampCoordinate>(c).value.toIso());
}

// The check reads the members because the parameters have already been moved from. Equal bounds
// pass and make a point; mixed kinds throw from compareCoordinates before the order is known.
TimelineRange::TimelineRange(TimelineCoordinate start, TimelineCoordinate end)
    : m_start(std::move(start)), m_end(std::move(end)) {
  if (compareCoordinates(m_start, m_end) > 0)
    throw TimelineArgumentError(QStringLiteral("end"), QStringLiteral("A timeline range end cannot precede its start"),
                                coordinateDebugText(m_end));
}

TimelineRange TimelineRange::numeric(double start, double end) {
  _requireFinite(QStringLiteral("start"), start);
  _requireFinite(QStringLiteral("end"), end);
  return TimelineRange(NumericCoordinate{start}, NumericCoordinate{end});
}

// Needs no finiteness test, since instants are whole microseconds.
TimelineRange TimelineRange::timestamp(Timestamp start, Timestamp end) {
  return TimelineRange(TimestampCoordinate{start}, TimestampCoordinate{end});
}

QString TimelineRange::debugText() const {
  return QStringLiteral("TimelineRange(start: %1, end: %2)").arg(coordinateDebugText(m_start), coordinateDebugText(m_end));
}

// A zero span is accepted here, which is why fractionFor has to handle it.
TimelineScale::TimelineScale(TimelineCoordinate start, TimelineCoordinate end, QString prefix, QString suffix)
    : m_start(std::move(start)), m_end(std::move(end)), m_prefix(std::move(prefix)), m_suffix(std::move(suffix)) {
  if (compareCoordinates(m_start, m_end) > 0)
    throw TimelineArgumentError(QStringLiteral("end"), QStringLiteral("A timeline scale end cannot precede its start"),
                                coordinateDebugText(m_end));
}

TimelineScale TimelineScale::numeric(double start, double end, QString prefix, QString suffix) {
  _requireFinite(QStringLiteral("start"), start);
  _requireFinite(QStringLiteral("end"), end);
  return TimelineScale(NumericCoordinate{start}, NumericCoordinate{end}, std::move(prefix), std::move(suffix));
}

TimelineScale TimelineScale::timestamp(Timestamp start, Timestamp end, QString suffix) {
  return TimelineScale(TimestampCoordinate{start}, TimestampCoordinate{end}, QString(), std::move(suffix));
}

// Testing against the start is enough: the constructor rejects bounds of different kinds.
void TimelineScale::_requireSameMode(const TimelineCoordinate& coordinate) const {
  if (coordinate.index() != m_start.index())
    throw TimelineArgumentError(QStringLiteral("coordinate"), kModesMixed, coordinateDebugText(coordinate));
}

double TimelineScale::fractionFor(const TimelineCoordinate& coordinate) const {
  _requireSameMode(coordinate);
  // Without this a zero span would divide by zero. The answer is 0.5 even for a coordinate that
  // lies off that single point.
  if (m_start == m_end) return 0.5;
  if (isNumeric()) return (number(coordinate) - number(m_start)) / (number(m_end) - number(m_start));
  // The subtraction is done on integers, so only the differences are converted to double.
  return double(micros(coordinate) - micros(m_start)) / double(micros(m_end) - micros(m_start));
}

// Undoes fractionFor except on a zero span, where the start comes back for each fraction. On a
// scale from 10 to 20, 0.25 gives 12.5.
TimelineCoordinate TimelineScale::coordinateForFraction(double fraction) const {
  _requireFinite(QStringLiteral("fraction"), fraction);
  if (isNumeric()) return NumericCoordinate{number(m_start) + (number(m_end) - number(m_start)) * fraction};
  // On a span of 5 microseconds, 0.5 gives an offset of 2.5, which rounds to 3, and -0.5 gives -3.
  const double offset = double(micros(m_end) - micros(m_start)) * fraction;
  // std::round rounds halves away from zero.
  return TimestampCoordinate{Timestamp::fromMicros(micros(m_start) + std::int64_t(std::round(offset)))};
}

// Only the length of `range` matters for the result; its old position is used just to measure that
// length. A range longer than the scale throws, because no start could keep it inside.
TimelineRange TimelineScale::moveRangePreservingDuration(const TimelineRange& range,
                                                         const TimelineCoordinate& start) const {
  _requireSameMode(range.start());
  _requireSameMode(range.end());
  _requireSameMode(start);
  if (isNumeric()) {
    const double duration = number(range.end()) - number(range.start());
    const double span = number(m_end) - number(m_start);
    if (duration > span)
      throw TimelineArgumentError(QStringLiteral("range"),
                                  QStringLiteral("Range duration (%1) exceeds scale span (%2)")
                                      .arg(formatDouble(duration), formatDouble(span)),
                                  range.debugText());
    // The latest allowed start is the scale's end less the duration. On a scale from 0 to 10,
    // moving 2..5 to 9 gives duration 3 and limit 7, so the result is 7..10.
    const double newStart = clampNumber(number(start), number(m_start), number(m_end) - duration);
    return TimelineRange(NumericCoordinate{newStart}, NumericCoordinate{newStart + duration});
  }
  const std::int64_t duration = micros(range.end()) - micros(range.start());
  const std::int64_t span = micros(m_end) - micros(m_start);
  if (duration > span)
    throw TimelineArgumentError(QStringLiteral("range"),
                                QStringLiteral("Range duration (%1) exceeds scale span (%2)")
                                    .arg(timelineDurationText(duration), timelineDurationText(span)),
                                range.debugText());
  // The same clamp in whole microseconds, so the length is kept exactly. The span check above
  // ensures that the upper limit is not before the scale's start.
  const Timestamp newStart =
      _clampTimestamp(Timestamp::fromMicros(micros(start)), Timestamp::fromMicros(micros(m_start)),
                      Timestamp::fromMicros(micros(m_end) - duration));
  return TimelineRange::timestamp(newStart, Timestamp::fromMicros(newStart.micros() + duration));
}

// Blank affixes are dropped before joining, so a prefix of spaces adds no leading blank to the
// label.
QString TimelineScale::format(const TimelineCoordinate& coordinate) const {
  _requireSameMode(coordinate);
  const QString value = isNumeric() ? numericLabel(number(coordinate))
                                    : formatTimelineTimestamp(std::get<TimestampCoordinate>(coordinate).value);
  QStringList parts;
  if (const QString p = m_prefix.trimmed(); !p.isEmpty()) parts << p;
  parts << value;
  if (const QString s = m_suffix.trimmed(); !s.isEmpty()) parts << s;
  return parts.join(QLatin1Char(' '));
}

// The locale is fixed, so month names do not follow the system language, but the hour and even the
// day depend on the machine's time zone.
QString formatTimelineTimestamp(const Timestamp& at) {
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  return english.toString(at.toDateTime().toLocalTime(), QStringLiteral("MMM d, yyyy HH:mm"));
}

QString timelineDurationText(std::int64_t micros) {
  const bool negative = micros < 0;
  // The magnitude as unsigned, so the most negative value does not overflow.
  const std::uint64_t m = negative ? std::uint64_t(0) - std::uint64_t(micros) : std::uint64_t(micros);
  // Hours are not wrapped into days, while minutes and seconds wrap at 60: 90061000001
  // microseconds gives "25:01:01.000001", and -1500000 gives "-0:00:01.500000".
  const std::uint64_t hours = m / 3600000000ULL;
  const std::uint64_t minutes = m / 60000000ULL % 60;
  const std::uint64_t seconds = m / 1000000ULL % 60;
  const std::uint64_t fraction = m % 1000000ULL;
  return QStringLiteral("%1%2:%3:%4.%5")
      .arg(negative ? QStringLiteral("-") : QString())
      .arg(hours)
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds, 2, 10, QLatin1Char('0'))
      .arg(fraction, 6, 10, QLatin1Char('0'));
}

// The mode comes from the timeline that owns the event. A second pass over the result changes
// nothing more, since the legacy fields it reads are cleared by then.
TimelineEvent _normalizeEventForStudio(const TimelineEvent& event, bool timestampMode) {
  TimelineEvent out = event;
  std::vector<TimelineEventSceneLink> links = event.sceneLinks.value_or(std::vector<TimelineEventSceneLink>{});
  // The single legacy scene becomes a link only when there are no links yet; existing links win
  // and the legacy scene is dropped. The link id is minted, so normalising the same old record
  // twice gives two different ids.
  if (links.empty() && event.sceneId) {
    TimelineEventSceneLink link{};
    link.id = Uuid::mint();
    link.eventId = event.id;
    link.sceneId = *event.sceneId;
    link.scene = event.scene;
    link.createdAt = event.createdAt;
    links.push_back(std::move(link));
  }
  if (timestampMode) {
    // The legacy date only fills in for a missing start, yet its presence also removes the end: a
    // date of March 5 with an end of March 7 becomes a point on March 5.
    const std::optional<Timestamp> start = event.startTimestamp ? event.startTimestamp : event.date;
    out.startTimestamp = start ? std::optional(_storageTimestamp(*start)) : std::nullopt;
    // An event that still carries a legacy date is a point.
    out.endTimestamp = !event.date && event.endTimestamp ? std::optional(_storageTimestamp(*event.endTimestamp))
                                                         : std::nullopt;
    out.startValue.reset();
    out.endValue.reset();
  } else {
    // In the other mode a legacy date is not converted; it is cleared below along with the
    // timestamps, and the numeric values stay as they were.
    out.startTimestamp.reset();
    out.endTimestamp.reset();
  }
  out.date.reset();
  out.sceneId.reset();
  out.scene = {};
  // Set even when there are no links, so readers get an empty list, not an absent one.
  out.sceneLinks = std::move(links);
  return out;
}

Timeline normalizeTimelineForStudio(const Timeline& timeline) {
  Timeline out = timeline;
  const bool timestampMode = timeline.coordinateMode == TimelineCoordinateMode::timestamp;
  if (timestampMode) {
    // Each bound falls back on its own, so a current start can be paired with a legacy end. With
    // neither field present the bound stays empty.
    const auto start = timeline.startTimestamp ? timeline.startTimestamp : timeline.startDate;
    const auto end = timeline.endTimestamp ? timeline.endTimestamp : timeline.endDate;
    out.startTimestamp = start ? std::optional(_storageTimestamp(*start)) : std::nullopt;
    out.endTimestamp = end ? std::optional(_storageTimestamp(*end)) : std::nullopt;
    out.startValue.reset();
    out.endValue.reset();
  } else {
    out.startTimestamp.reset();
    out.endTimestamp.reset();
  }
  out.startDate.reset();
  out.endDate.reset();
  // An absent event list comes out as an empty one, and the order of events is kept.
  std::vector<TimelineEvent> events;
  if (timeline.events) {
    events.reserve(timeline.events->size());
    for (const TimelineEvent& event : *timeline.events) events.push_back(_normalizeEventForStudio(event, timestampMode));
  }
  out.events = std::move(events);
  return out;
}

}  // namespace qv
