#pragma once

// The result of a server log query. The studio never builds or reads it.

#include "client/protocol/definitions/log_row_dto.h"
#include "client/protocol/record.h"

namespace qv {

struct LogRowDto;

struct LogQueryResult {
  std::vector<QString> columns;
  std::vector<LogRowDto> rows;
  std::int64_t totalCount;
};

}  // namespace qv

QV_RECORD(qv::LogQueryResult, "LogQueryResult", QV_REQ(columns), QV_REQ(rows), QV_REQ(totalCount));
