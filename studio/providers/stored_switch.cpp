/*
 * Backs a switch with the key and default given at construction, and goes on without storage when
 * no preference store can be read.
 */
#include "studio/providers/stored_switch.h"

#include "platform/state/try_read.h"
#include "platform/core/errors.h"
#include "platform/prefs/preferences.h"
#include "studio/providers/preferences_provider.h"

namespace qv {

namespace {

Preferences* switchStore(state::Ref& ref) { return state::tryRead(ref, preferencesProvider).value_or(nullptr); }

}  // namespace

bool StoredSwitchNotifier::build(state::Ref& ref) {
  // The default steps in only when the key holds nothing, so a stored false beats a default of
  // true.
  if (Preferences* store = switchStore(ref)) return store->getBool(m_key).value_or(m_default);
  return m_default;
}

void StoredSwitchNotifier::setEnabled(bool enabled) {
  setState(enabled);
  if (Preferences* store = switchStore(ref())) {
    try {
      store->setBool(m_key, enabled);
    } catch (const Error&) {
      // The switch holds for this run.
    }
  }
}

}  // namespace qv
