/*
 * Hands out the session's client as a bare pointer that the session keeps owning, and watches the
 * session so that a new one brings its own client.
 */
#include "studio/providers/server_client_provider.h"

#include "studio/providers/app_session.h"

namespace qv {

const state::Provider<Client*> serverClientProvider(
    [](state::Ref& ref) -> Client* {
      const std::shared_ptr<AppSession>& session = ref.watch(appSessionProvider);
      if (!session || !session->client) {
        throw state::UnimplementedError(QStringLiteral("serverClientProvider: no session has started"));
      }
      return session->client.get();
    },
    {.name = QStringLiteral("serverClientProvider")});

}  // namespace qv
