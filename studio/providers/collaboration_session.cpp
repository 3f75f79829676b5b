#include "studio/providers/collaboration_session.h"

#include "studio/app_session.h"
#include "studio/providers/author_profile_provider.h"

namespace qv {

const state::Provider<state::AsyncValue<AuthorProfile>> sessionAuthorProvider(
    [](state::Ref& ref) { return ref.watch(authorProfileProvider); },
    {.name = QStringLiteral("sessionAuthorProvider")});

const state::Provider<std::function<std::optional<AuthorProfile>()>> appContextAuthorReaderProvider(
    [](state::Ref& ref) {
      // The application context changes without notice, so it is read at each call.
      std::weak_ptr<AppSession> session = ref.watch(appSessionProvider);
      return std::function<std::optional<AuthorProfile>()>([session]() -> std::optional<AuthorProfile> {
        const auto s = session.lock();
        return s ? s->appContext.profile : std::nullopt;
      });
    },
    {.name = QStringLiteral("appContextAuthorReaderProvider")});

std::optional<AuthorProfile> appContextAuthor(state::Ref& ref) {
  const auto& reader = ref.read(appContextAuthorReaderProvider);
  return reader ? reader() : std::nullopt;
}

}  // namespace qv
