#include "studio/providers/screenplay_element_labels_notifier.h"

#include "platform/state/try_read.h"
#include "platform/core/errors.h"
#include "platform/prefs/preferences.h"
#include "studio/providers/preferences_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace screenplay_element_labels {
namespace {

Preferences* labelStore(state::Ref& ref) { return state::tryRead(ref, preferencesProvider).value_or(nullptr); }

}  // namespace
}  // namespace screenplay_element_labels

const QString ScreenplayElementLabelsNotifier::kPreferenceKey = QStringLiteral("show_screenplay_element_labels");

// The preference store answers at once, so the stored value is the first state and no later
// setEnabled can be overwritten by a slow read.
bool ScreenplayElementLabelsNotifier::build(state::Ref& ref) {
  if (Preferences* store = screenplay_element_labels::labelStore(ref)) return store->getBool(kPreferenceKey).value_or(true);
  return true;
}

QCoro::Task<void> ScreenplayElementLabelsNotifier::setEnabled(bool enabled) {
  setState(enabled);
  Preferences* store = screenplay_element_labels::labelStore(ref());
  if (!store) co_return;
  try {
    store->setBool(kPreferenceKey, enabled);
  } catch (const Error&) {
    // The state holds the choice for this run.
  }
  co_return;
}

const state::NotifierProvider<ScreenplayElementLabelsNotifier> showScreenplayElementLabelsProvider(
    [] { return std::make_unique<ScreenplayElementLabelsNotifier>(); },
    {.name = QStringLiteral("showScreenplayElementLabelsProvider")});

}  // namespace qv
