#include "studio/planning/research_board/research_board_auto_save_notifier.h"

#include "platform/core/errors.h"
#include "platform/prefs/preferences.h"
#include "studio/providers/preferences_provider.h"

namespace qv {

namespace {

const QString kKey = QStringLiteral("research_board_auto_save_enabled");

Preferences* switchStore(state::Ref& ref) {
  try {
    return ref.read(preferencesProvider);
  } catch (const state::UnimplementedError&) {
    return nullptr;
  }
}

}  // namespace

// The preferences answer at once, so the stored choice is the first state.
bool ResearchBoardAutoSaveNotifier::build(state::Ref& ref) {
  if (Preferences* store = switchStore(ref)) return store->getBool(kKey).value_or(true);
  return true;
}

void ResearchBoardAutoSaveNotifier::setEnabled(bool enabled) {
  setState(enabled);
  if (Preferences* store = switchStore(ref())) {
    try {
      store->setBool(kKey, enabled);
    } catch (const Error&) {
      // The switch holds for this run.
    }
  }
}

const state::NotifierProvider<ResearchBoardAutoSaveNotifier> researchBoardAutoSaveProvider(
    [] { return std::make_unique<ResearchBoardAutoSaveNotifier>(); },
    {.name = QStringLiteral("researchBoardAutoSaveProvider")});

}  // namespace qv
