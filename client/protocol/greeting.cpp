/*
 * Instantiates the Greeting codec once and supplies the client area's registry rows.
 */
#include "client/protocol/greeting.h"

#include "client/protocol/record_codec.h"

QV_INSTANTIATE_RECORD(qv::Greeting);

namespace qv {

std::vector<RegistryRow> clientRegistryRows() { return codec::registryRows(TypeList<Greeting>{}); }

}  // namespace qv
