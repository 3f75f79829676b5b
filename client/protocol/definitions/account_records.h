#pragma once

// Records of accounts, teams, community and services. Every record and enumeration of this area is listed here once;
// account_records.cpp instantiates their record form and registry rows from this list.

#include "client/protocol/protocol.h"

namespace qv {

using AccountRecords = TypeList<>;

}  // namespace qv
