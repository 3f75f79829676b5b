#include "client/protocol/definitions/planning_records.h"

#include "client/protocol/record_codec.h"

namespace qv {

std::vector<RegistryRow> planningRegistryRows() { return codec::registryRows(PlanningRecords{}); }

}  // namespace qv
