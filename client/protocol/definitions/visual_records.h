#pragma once

// Records of visual books and screenplays. Every record and enumeration of this area is listed here once;
// visual_records.cpp instantiates their record form and registry rows from this list.

#include "client/protocol/protocol.h"

namespace qv {

using VisualRecords = TypeList<>;

}  // namespace qv
