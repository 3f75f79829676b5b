/*
 * Passes the profile's state through one provider and derives two narrower views of it, so that
 * watchers follow only the changes they care about.
 */
#include "studio/providers/collaboration_session.h"

#include "studio/providers/author_profile_provider.h"

#include <memory>

namespace qv {

const state::Provider<state::AsyncValue<AuthorProfile>> sessionAuthorProvider(
    [](state::Ref& ref) { return ref.watch(authorProfileProvider); },
    {.name = QStringLiteral("sessionAuthorProvider")});

std::optional<Uuid> watchSessionAuthorId(state::Ref& ref) {
  return ref.select(sessionAuthorProvider, [](const state::AsyncValue<AuthorProfile>& profile) {
    return profile.value ? std::optional<Uuid>(profile.value->id) : std::nullopt;
  });
}

SettledAuthor watchSettledSessionAuthor(state::Ref& ref) {
  // The counter belongs to this one watch. A first successful load gives settles 1, the start of a
  // reload leaves it at 1 and compares equal, and its end gives 2, which differs even if the
  // profile is the same.
  auto settles = std::make_shared<int>(0);
  return ref.select(sessionAuthorProvider, [settles](const state::AsyncValue<AuthorProfile>& loaded) {
    // A reload keeps the profile it started from, so its start reads as the state before it.
    if (!loaded.isLoading()) ++*settles;
    SettledAuthor settled;
    settled.failed = loaded.hasError();
    if (!settled.failed) settled.profile = loaded.value;
    settled.settles = *settles;
    return settled;
  });
}

}  // namespace qv
