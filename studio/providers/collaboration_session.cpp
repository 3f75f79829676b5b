#include "studio/providers/collaboration_session.h"

#include "studio/providers/clock_provider.h"

namespace qv {

const state::Provider<Client*> collaborationClientProvider(
    [](state::Ref&) -> Client* { throw state::UnimplementedError(QStringLiteral("No server client yet")); },
    {.name = QStringLiteral("collaborationClientProvider")});

const state::Provider<state::AsyncValue<AuthorProfile>> sessionAuthorProvider(
    [](state::Ref&) { return state::AsyncValue<AuthorProfile>::loading(); },
    {.name = QStringLiteral("sessionAuthorProvider")});

const state::Provider<std::function<std::optional<AuthorProfile>()>> currentAuthorReaderProvider(
    [](state::Ref&) { return std::function<std::optional<AuthorProfile>()>([] { return std::nullopt; }); },
    {.name = QStringLiteral("currentAuthorReaderProvider")});

Client& collaborationClient(state::Ref& ref) { return *ref.read(collaborationClientProvider); }

Clock& collaborationClock(state::Ref& ref) { return *ref.read(clockProvider); }

std::optional<AuthorProfile> currentAuthor(state::Ref& ref) {
  const auto& reader = ref.read(currentAuthorReaderProvider);
  return reader ? reader() : std::nullopt;
}

}  // namespace qv
