#pragma once

// One row of a server log query.

#include "client/protocol/record.h"

namespace qv {

struct LogRowDto {
  std::int64_t id;
  std::optional<Timestamp> time{};
  // Column name to value, in column order.
  StringMap values;
};

}  // namespace qv

QV_RECORD(qv::LogRowDto, "LogRowDto", QV_REQ(id), QV_OPT(time), QV_REQ(values));
