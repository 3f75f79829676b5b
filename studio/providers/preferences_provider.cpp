/*
 * Defines the preference store's provider, whose own builder only throws, so reading it needs an
 * override.
 */
#include "studio/providers/preferences_provider.h"

namespace qv {

const state::Provider<Preferences*> preferencesProvider(
    [](state::Ref&) -> Preferences* {
      throw state::UnimplementedError(QStringLiteral("preferencesProvider must be overridden"));
    },
    {.name = QStringLiteral("preferencesProvider")});

}  // namespace qv
