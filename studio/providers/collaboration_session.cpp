#include "studio/providers/collaboration_session.h"

#include "studio/providers/clock_provider.h"

#include "studio/app_session.h"
#include "studio/providers/author_profile_provider.h"

namespace qv {

const state::Provider<Client*> collaborationClientProvider(
    [](state::Ref& ref) -> Client* {
      const auto& session = ref.watch(appSessionProvider);
      if (!session || !session->client) throw state::UnimplementedError(QStringLiteral("No server client yet"));
      return session->client.get();
    },
    {.name = QStringLiteral("collaborationClientProvider")});

const state::Provider<state::AsyncValue<AuthorProfile>> sessionAuthorProvider(
    [](state::Ref& ref) { return ref.watch(authorProfileProvider); },
    {.name = QStringLiteral("sessionAuthorProvider")});

const state::Provider<std::function<std::optional<AuthorProfile>()>> currentAuthorReaderProvider(
    [](state::Ref& ref) {
      // The application context changes without notice, so it is read at each call.
      std::weak_ptr<AppSession> session = ref.watch(appSessionProvider);
      return std::function<std::optional<AuthorProfile>()>([session]() -> std::optional<AuthorProfile> {
        const auto s = session.lock();
        return s ? s->appContext.profile : std::nullopt;
      });
    },
    {.name = QStringLiteral("currentAuthorReaderProvider")});

Client& collaborationClient(state::Ref& ref) { return *ref.read(collaborationClientProvider); }

Clock& collaborationClock(state::Ref& ref) { return *ref.read(clockProvider); }

std::optional<AuthorProfile> currentAuthor(state::Ref& ref) {
  const auto& reader = ref.read(currentAuthorReaderProvider);
  return reader ? reader() : std::nullopt;
}

}  // namespace qv
