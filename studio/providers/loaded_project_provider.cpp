/*
 * Defines a placeholder provider whose loader throws UnimplementedError, so reading it without an
 * override gives an error, not an empty project.
 */
#include "studio/providers/loaded_project_provider.h"

namespace qv {

const state::FutureProvider<std::optional<Project>> loadedProjectProvider(
    [](state::Ref&) -> QCoro::Task<std::optional<Project>> {
      throw state::UnimplementedError(QStringLiteral("loadedProjectProvider must be overridden"));
    },
    {.name = QStringLiteral("loadedProjectProvider")});

}  // namespace qv
