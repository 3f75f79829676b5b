#include "client/protocol/definitions/all_records.h"

#include "client/protocol/record_codec.h"

namespace qv {

std::vector<RegistryRow> visualRegistryRows() { return codec::registryRows(VisualRecords{}); }

}  // namespace qv
