#include "studio/providers/server_client_provider.h"

namespace qv {

const state::Provider<Client*> serverClientProvider(
    [](state::Ref&) -> Client* {
      throw state::UnimplementedError(QStringLiteral("serverClientProvider must be overridden"));
    },
    {.name = QStringLiteral("serverClientProvider")});

}  // namespace qv
