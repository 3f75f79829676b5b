/*
 * Holds one on/off preference as notifier state. The value is read from the store when the state
 * is built, and a change goes to the state first and then to the store.
 */
#include "studio/providers/spell_underlines_notifier.h"

#include "platform/state/try_read.h"
#include "platform/prefs/preferences.h"
#include "studio/providers/preferences_provider.h"

namespace qv {

namespace spell_underlines_notifier {
namespace {
// Turns an empty result into a null pointer, so the callers need a single check.
Preferences* store(state::Ref& ref) { return state::tryRead(ref, preferencesProvider).value_or(nullptr); }
}  // namespace
}  // namespace spell_underlines_notifier

const char* const SpellUnderlinesNotifier::kKey = "spell_underlines_enabled";

bool SpellUnderlinesNotifier::build(state::Ref& ref) {
  // A missing store and a missing value both give true; a stored false wins over that.
  if (Preferences* prefs = spell_underlines_notifier::store(ref))
    return prefs->getBool(QString::fromLatin1(kKey)).value_or(true);
  return true;
}

void SpellUnderlinesNotifier::setEnabled(bool enabled) {
  setState(enabled);
  if (Preferences* prefs = spell_underlines_notifier::store(ref())) prefs->setBool(QString::fromLatin1(kKey), enabled);
}

const state::NotifierProvider<SpellUnderlinesNotifier> spellUnderlinesProvider(
    [] { return std::make_unique<SpellUnderlinesNotifier>(); }, {.name = QStringLiteral("spellUnderlinesProvider")});

}  // namespace qv
