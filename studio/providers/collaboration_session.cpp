#include "studio/providers/collaboration_session.h"

namespace qv {

const state::Provider<state::AsyncValue<AuthorProfile>> sessionAuthorProvider(
    [](state::Ref&) { return state::AsyncValue<AuthorProfile>::loading(); },
    {.name = QStringLiteral("sessionAuthorProvider")});

const state::Provider<std::function<std::optional<AuthorProfile>()>> appContextAuthorReaderProvider(
    [](state::Ref&) { return std::function<std::optional<AuthorProfile>()>([] { return std::nullopt; }); },
    {.name = QStringLiteral("appContextAuthorReaderProvider")});

std::optional<AuthorProfile> appContextAuthor(state::Ref& ref) {
  const auto& reader = ref.read(appContextAuthorReaderProvider);
  return reader ? reader() : std::nullopt;
}

}  // namespace qv
