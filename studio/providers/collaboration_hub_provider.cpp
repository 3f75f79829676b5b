/*
 * Loads the two sharing lists from the server for whoever is signed in. Both watch the author's
 * profile, so a change of it runs them again with the new id.
 */
#include "studio/providers/collaboration_hub_provider.h"

#include "client/protocol/client.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace {
// An already finished result of the same task type as the server calls, so that both returns of a
// provider's lambda agree and a missing profile needs no call.
template <class T>
QCoro::Task<std::vector<T>> nothing() {
  co_return std::vector<T>{};
}
}  // namespace

const state::FutureProvider<std::vector<BookCollaborator>> sharedWithMeProvider(
    [](state::Ref& ref) {
      const auto& profile = ref.watch(sessionAuthorProvider);
      if (!profile.hasData()) return nothing<BookCollaborator>();
      return ref.read(serverClientProvider)->collaborator.getSharedWithMe(profile.value->id);
    },
    {.name = QStringLiteral("sharedWithMeProvider"), .accountData = true});

const state::FutureProvider<std::vector<Book>> mySharedBooksProvider(
    [](state::Ref& ref) {
      const auto& profile = ref.watch(sessionAuthorProvider);
      if (!profile.hasData()) return nothing<Book>();
      return ref.read(serverClientProvider)->collaborator.getMyBooksWithCollaborators(profile.value->id);
    },
    {.name = QStringLiteral("mySharedBooksProvider"), .accountData = true});

}  // namespace qv
