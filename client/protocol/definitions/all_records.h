#pragma once

// Every record and enumeration of the protocol. Records refer to each other across areas, so the
// files that instantiate the record form see all of them.

#include "client/protocol/definitions/account_records.h"
#include "client/protocol/definitions/manuscript_records.h"
#include "client/protocol/definitions/planning_records.h"
#include "client/protocol/definitions/visual_records.h"
