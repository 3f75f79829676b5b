#include "studio/providers/navigation_providers.h"

namespace qv {

const state::NotifierProvider<RequestedSectionNotifier> requestedSectionProvider(
    [] { return std::make_unique<RequestedSectionNotifier>(); }, {.name = QStringLiteral("requestedSectionProvider")});
const state::NotifierProvider<DistractionFreeModeNotifier> distractionFreeModeProvider(
    [] { return std::make_unique<DistractionFreeModeNotifier>(); },
    {.name = QStringLiteral("distractionFreeModeProvider")});
const state::NotifierProvider<WorldBuildingGuardNotifier> worldBuildingGuardProvider(
    [] { return std::make_unique<WorldBuildingGuardNotifier>(); },
    {.name = QStringLiteral("worldBuildingGuardProvider")});

QCoro::Task<void> WorldBuildingGuardNotifier::saveAndClear() {
  if (auto save = m_save) co_await save();  // kept on failure: the author may try again
  markClean();
}

}  // namespace qv
