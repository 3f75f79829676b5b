#include "studio/providers/collaboration_hub_provider.h"

#include "studio/providers/collaboration_session.h"
#include "studio/services/collaboration_calls.h"

namespace qv {

namespace {
template <class T>
QCoro::Task<std::vector<T>> nothing() {
  co_return std::vector<T>{};
}
}  // namespace

const state::FutureProvider<std::vector<BookCollaborator>> sharedWithMeProvider(
    [](state::Ref& ref) {
      const auto& profile = ref.watch(sessionAuthorProvider);
      if (!profile.hasData()) return nothing<BookCollaborator>();
      return calls::getSharedWithMe(&collaborationClient(ref), profile.value->id);
    },
    {.name = QStringLiteral("sharedWithMeProvider")});

const state::FutureProvider<std::vector<Book>> mySharedBooksProvider(
    [](state::Ref& ref) {
      const auto& profile = ref.watch(sessionAuthorProvider);
      if (!profile.hasData()) return nothing<Book>();
      return calls::getMyBooksWithCollaborators(&collaborationClient(ref), profile.value->id);
    },
    {.name = QStringLiteral("mySharedBooksProvider")});

}  // namespace qv
