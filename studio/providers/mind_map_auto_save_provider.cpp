#include "studio/providers/mind_map_auto_save_provider.h"

#include "platform/core/errors.h"
#include "platform/prefs/preferences.h"
#include "studio/providers/preferences_provider.h"

namespace qv {

namespace {
const QString kKey = QStringLiteral("mind_map_auto_save_enabled");

Preferences* switchStore(state::Ref& ref) {
  try {
    return ref.read(preferencesProvider);
  } catch (const state::UnimplementedError&) {
    return nullptr;
  }
}
}  // namespace

// The store answers at once, so the stored value is the first state (no flash of the default).
bool MindMapAutoSaveNotifier::build(state::Ref& ref) {
  if (Preferences* store = switchStore(ref)) return store->getBool(kKey).value_or(true);
  return true;
}

void MindMapAutoSaveNotifier::setEnabled(bool value) {
  setState(value);
  Preferences* store = switchStore(ref());
  if (!store) return;
  try {
    store->setBool(kKey, value);
  } catch (const Error&) {
    // The state holds the value for this run.
  }
}

const state::NotifierProvider<MindMapAutoSaveNotifier> mindMapAutoSaveProvider(
    [] { return std::make_unique<MindMapAutoSaveNotifier>(); }, {.name = QStringLiteral("mindMapAutoSaveProvider")});

}  // namespace qv
