#include "studio/providers/app_context_author.h"

#include "studio/providers/app_session.h"

namespace qv {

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
