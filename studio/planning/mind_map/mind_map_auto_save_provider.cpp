/*
 * Defines the provider of the shared auto-save switch and gives its notifier the key of the stored
 * setting.
 */
#include "studio/planning/mind_map/mind_map_auto_save_provider.h"

namespace qv {

const state::NotifierProvider<MindMapAutoSaveNotifier> mindMapAutoSaveProvider(
    [] { return std::make_unique<MindMapAutoSaveNotifier>(QStringLiteral("mind_map_auto_save_enabled")); },
    {.name = QStringLiteral("mindMapAutoSaveProvider")});

}  // namespace qv
