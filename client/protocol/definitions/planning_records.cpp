#include "client/protocol/definitions/all_records.h"

#include "client/protocol/record_codec.h"

namespace qv {

std::vector<RegistryRow> planningRegistryRows() { return codec::registryRows(PlanningRecords{}); }

}  // namespace qv
