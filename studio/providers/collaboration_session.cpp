#include "studio/providers/collaboration_session.h"

#include "studio/providers/author_profile_provider.h"

namespace qv {

const state::Provider<state::AsyncValue<AuthorProfile>> sessionAuthorProvider(
    [](state::Ref& ref) { return ref.watch(authorProfileProvider); },
    {.name = QStringLiteral("sessionAuthorProvider")});

std::optional<Uuid> watchSessionAuthorId(state::Ref& ref) {
  return ref.select(sessionAuthorProvider, [](const state::AsyncValue<AuthorProfile>& profile) {
    return profile.value ? std::optional<Uuid>(profile.value->id) : std::nullopt;
  });
}

}  // namespace qv
