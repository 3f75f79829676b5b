#pragma once

// Positions on a timeline (numbers or instants), the extent of one event, the axis of one timeline,
// and the mapping of older timeline records onto the current fields. Pure values, shared by the
// timeline store, the timeline editor and the manuscript's timeline tool.

#include "client/protocol/definitions/timeline.h"
#include "platform/core/errors.h"
#include "platform/core/timestamp.h"

#include <QString>

#include <variant>

namespace qv {

// A bad argument of the timeline values: the message is what a person reads; the argument's name and
// the offending value travel with it for the log and for tests.
class TimelineArgumentError : public ArgumentError {
 public:
  TimelineArgumentError(QString name, const QString& message, QString value = {})
      : ArgumentError(message), m_name(std::move(name)), m_value(std::move(value)) {}
  const QString& argumentName() const { return m_name; }
  const QString& invalidValue() const { return m_value; }

 private:
  QString m_name;
  QString m_value;
};

struct NumericCoordinate {
  double value = 0;
  bool operator==(const NumericCoordinate&) const = default;
};

struct TimestampCoordinate {
  Timestamp value;  // UTC, microseconds
  bool operator==(const TimestampCoordinate&) const = default;
};

// Equal only to a coordinate of the same kind with an equal value.
using TimelineCoordinate = std::variant<NumericCoordinate, TimestampCoordinate>;

inline bool isNumeric(const TimelineCoordinate& c) { return std::holds_alternative<NumericCoordinate>(c); }
// Negative, zero or positive; throws TimelineArgumentError ("other") across modes.
int compareCoordinates(const TimelineCoordinate& a, const TimelineCoordinate& b);
inline bool coordinateLess(const TimelineCoordinate& a, const TimelineCoordinate& b) {
  return compareCoordinates(a, b) < 0;
}
// "NumericCoordinate(2.5)", "TimestampCoordinate(2024-03-05T14:07:00.000Z)".
QString coordinateDebugText(const TimelineCoordinate& c);

class TimelineRange {
 public:
  // Throws when `start` is after `end` ("end") or the two are of different modes ("other").
  TimelineRange(TimelineCoordinate start, TimelineCoordinate end);
  // Both must be finite ("start", then "end").
  static TimelineRange numeric(double start, double end);
  static TimelineRange timestamp(Timestamp start, Timestamp end);

  const TimelineCoordinate& start() const { return m_start; }
  const TimelineCoordinate& end() const { return m_end; }
  bool isPoint() const { return m_start == m_end; }
  bool operator==(const TimelineRange&) const = default;
  QString debugText() const;

 private:
  TimelineCoordinate m_start;
  TimelineCoordinate m_end;
};

class TimelineScale {
 public:
  TimelineScale(TimelineCoordinate start, TimelineCoordinate end, QString prefix = {}, QString suffix = {});
  static TimelineScale numeric(double start, double end, QString prefix, QString suffix);
  static TimelineScale timestamp(Timestamp start, Timestamp end, QString suffix = {});

  const TimelineCoordinate& start() const { return m_start; }
  const TimelineCoordinate& end() const { return m_end; }
  const QString& prefix() const { return m_prefix; }
  const QString& suffix() const { return m_suffix; }
  bool isNumeric() const { return qv::isNumeric(m_start); }
  bool operator==(const TimelineScale&) const = default;

  // Not clamped: before the start is negative, after the end above 1; 0.5 on a zero span.
  double fractionFor(const TimelineCoordinate& coordinate) const;
  // Timestamps round to the nearest microsecond, halves away from zero. Not clamped.
  TimelineCoordinate coordinateForFraction(double fraction) const;
  // The range moved to begin at `start` (clamped so it stays inside the scale), same length.
  TimelineRange moveRangePreservingDuration(const TimelineRange& range, const TimelineCoordinate& start) const;
  // Trimmed prefix, value, trimmed suffix, joined by single blanks (empty parts left out).
  QString format(const TimelineCoordinate& coordinate) const;

  void _requireSameMode(const TimelineCoordinate& coordinate) const;

 private:
  TimelineCoordinate m_start;
  TimelineCoordinate m_end;
  QString m_prefix;
  QString m_suffix;
};

// The instant in local time, "MMM d, yyyy HH:mm" with English month names ("Mar 5, 2024 14:07").
QString formatTimelineTimestamp(const Timestamp& at);

// A duration as hours:minutes:seconds.microseconds ("48:00:00.000000"), the range message's form.
QString timelineDurationText(std::int64_t micros);

// The timeline in the current shape: bounds of its own mode only, legacy dates and single scenes of
// events moved onto the current fields.
Timeline normalizeTimelineForStudio(const Timeline& timeline);
TimelineEvent _normalizeEventForStudio(const TimelineEvent& event, bool timestampMode);

}  // namespace qv
