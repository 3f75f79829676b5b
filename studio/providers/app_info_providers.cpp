/*
 * Supplies two asynchronous values: the version string fixed at build time, and the outcome of an
 * admin ping sent through the server client, where a thrown error counts as a refusal.
 */
#include "studio/providers/app_info_providers.h"

#include "build_info.h"
#include "client/protocol/client.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {
namespace {

QCoro::Task<QString> versionText() { co_return QStringLiteral(QV_APP_VERSION); }

QCoro::Task<bool> pingAdmin(Client* client) {
  try {
    const bool allowed = co_await client->admin.ping();
    co_return allowed;
  } catch (...) {
    co_return false;
  }
}

}  // namespace

const state::FutureProvider<QString> appVersionProvider([](state::Ref&) { return versionText(); },
                                                        {.name = QStringLiteral("appVersionProvider")});

// Marked as account data, so a change of account drops the answer along with a ping still in
// flight.
const state::FutureProvider<bool> isAdminProvider(
    [](state::Ref& ref) { return pingAdmin(ref.read(serverClientProvider)); },
    {.name = QStringLiteral("isAdminProvider"), .accountData = true});

}  // namespace qv
