#include "client/protocol/definitions/manuscript_records.h"

#include "client/protocol/record_codec.h"

namespace qv {

std::vector<RegistryRow> manuscriptRegistryRows() { return codec::registryRows(ManuscriptRecords{}); }

}  // namespace qv
