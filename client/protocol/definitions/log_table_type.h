#pragma once

// The server log table a log query reads.

#include "client/protocol/record.h"

namespace qv {

enum class LogTableType { sessionLog, messageLog, queryLog, log };

}  // namespace qv

QV_ENUM(qv::LogTableType, "LogTableType", "sessionLog", "messageLog", "queryLog", "log");
