#pragma once

#include "platform/json/json_fwd.h"
#include "studio/local/op_type.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace qv {

class Clock;

// One queued offline write. Its JSON form is {"id", "type", "payload", "createdAt"} in that order,
// plus "userId" when the entry records who queued it.
struct OperationEntry {
  QString id;  // "<microseconds>_<suffix>"; identifies the entry for removal
  OpType type = OpType::saveSceneContent;
  std::shared_ptr<const Json> payload;  // a JSON object; shared, entries are never changed
  std::int64_t createdAt = 0;           // milliseconds since the epoch
  // The signed-in user who queued it, so a replay never sends it into another account.
  std::optional<QString> userId;

  const Json& payloadJson() const;
  Json toJson() const;
  // Throws TypeError for a missing or mistyped field, ArgumentError for an unknown type name.
  static OperationEntry fromJson(const Json& json);

  // A new entry of `type` stamped now: its id ends with the kind's suffix (or the written entity's
  // id), and ids stay unique even when two entries are made within one microsecond.
  static OperationEntry make(const Clock& clock, OpType type, Json payload,
                             std::optional<QString> userId = std::nullopt);
  // Whether a payload has the kind's keys, in order (optional ones may be left out).
  static bool payloadMatches(OpType type, const Json& payload);
};

}  // namespace qv
