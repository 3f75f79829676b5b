#pragma once

// Records of projects and their manuscripts. Every record and enumeration of this area is listed here once;
// manuscript_records.cpp instantiates their record form and registry rows from this list.

#include "client/protocol/protocol.h"

namespace qv {

using ManuscriptRecords = TypeList<>;

}  // namespace qv
