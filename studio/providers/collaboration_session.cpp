#include "studio/providers/collaboration_session.h"

#include "studio/providers/app_session.h"
#include "studio/providers/author_profile_provider.h"

namespace qv {

const state::Provider<state::AsyncValue<AuthorProfile>> sessionAuthorProvider(
    [](state::Ref& ref) { return ref.watch(authorProfileProvider); },
    {.name = QStringLiteral("sessionAuthorProvider")});

const state::Provider<std::function<std::optional<AuthorProfile>()>> appContextAuthorReaderProvider(
    [](state::Ref& ref) {
      // Weak: the reader is a value of this scope and must not keep it alive.
      std::weak_ptr<state::Ref> scope = ref.shared_from_this();
      return std::function<std::optional<AuthorProfile>()>([scope]() -> std::optional<AuthorProfile> {
        const auto live = scope.lock();
        return live ? currentProfile(*live) : std::nullopt;
      });
    },
    {.name = QStringLiteral("appContextAuthorReaderProvider")});

std::optional<AuthorProfile> appContextAuthor(state::Ref& ref) {
  const auto& reader = ref.read(appContextAuthorReaderProvider);
  return reader ? reader() : std::nullopt;
}

}  // namespace qv
