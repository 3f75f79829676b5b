#include "client/protocol/definitions/all_records.h"

#include "client/protocol/record_codec.h"

namespace qv {

std::vector<RegistryRow> accountRegistryRows() { return codec::registryRows(AccountRecords{}); }

}  // namespace qv
