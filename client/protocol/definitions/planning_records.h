#pragma once

// Records of planning and world building. Every record and enumeration of this area is listed here once;
// planning_records.cpp instantiates their record form and registry rows from this list.

#include "client/protocol/protocol.h"

namespace qv {

using PlanningRecords = TypeList<>;

}  // namespace qv
